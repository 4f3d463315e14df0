#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QString>

// Drawing of the image library's pictures. Everything is painted with QPainter
// from code, so the artwork lives in git as source and the build makes the JPEGs.
namespace artgen {

namespace colour {
inline const QColor ink(0x2e, 0x3d, 0x4f);        // titles
inline const QColor inkSoft(0x5f, 0x6f, 0x82);    // secondary text
inline const QColor accent(0x2f, 0x78, 0xb7);     // calm clinical blue
inline const QColor accentDeep(0x24, 0x5b, 0x8c);
inline const QColor accentPale(0xdc, 0xe8, 0xf4);
inline const QColor teal(0x3a, 0x9c, 0x9a);
inline const QColor warm(0xd9, 0x8b, 0x3a);       // sparing highlight
inline const QColor alert(0xb5, 0x48, 0x3b);      // exit
inline const QColor pageTop(0xf5, 0xf8, 0xfb);
inline const QColor pageBottom(0xe4, 0xea, 0xf1);
inline const QColor rule(0xc9, 0xd4, 0xe0);
inline const QColor panelBorder(0xd6, 0xde, 0xe8);
// Backgrounds of the small pictures: JPEG has no transparency, so each sits on
// the colour of the place it is shown.
inline const QColor buttonFace(0xf5, 0xf8, 0xfb);
inline const QColor paper(Qt::white);
} // namespace colour

QFont font(int pixelSize, bool bold = false);

// Every picture is drawn in its own (logical) pixels on an image `scale` times as
// large: 2 gives the sharp twin for screens at 150 % and 200 %.
void setScale(int scale);
// A blank picture of the logical size at the current scale.
QImage blankImage(QSize size, QImage::Format format = QImage::Format_RGB32);

// Soft white panel with rounded corners and a faint drop shadow.
void drawPanel(QPainter &p, const QRectF &rect, qreal radius = 10);
void fillVertical(QPainter &p, const QRectF &rect, const QColor &top, const QColor &bottom);

// Glyphs, drawn into any square; their design box is 48 x 48.
enum class Glyph {
    Drop, Download, DataView, Report, Setting, Exit,
    Person, IdCard, Logbook, Trend, Pie, Dots,
};
void drawGlyph(QPainter &p, Glyph glyph, const QRectF &box, const QColor &colour);

// The main window pictures (1024 x 768) and the screen backgrounds (834 x 688).
QImage drawMainWindow(bool welcome);
QImage drawScreen(Glyph glyph, QSize size);

// The small pictures; null for a name this generator does not know.
QImage drawSmallPicture(const QString &name, QSize size);

// The program's menu icon, size x size pixels.
QImage drawAppIcon(int size);

// The picture of the given catalogue name; null for an unknown name.
QImage drawPicture(const QString &name, QSize size);

} // namespace artgen
