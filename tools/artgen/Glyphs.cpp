/*
 * Draws the shapes that the pictures share: panels, vertical gradients and a set of icons, all
 * through QPainter in logical units. One file-wide scale decides how many device pixels a unit
 * gets; blankImage reads it when it creates an image, so setScale has to come before the images of
 * a pass are made. drawGlyph lays each icon out on a 48 x 48 grid, stretches that grid onto the
 * given box and leaves the painter's state as it found it.
 */
#include "tools/artgen/Artwork.h"

#include <QPainterPath>
#include <QtMath>

namespace artgen {

namespace {
int g_scale = 1;
} // namespace

// Affects only images that blankImage creates afterwards; those already made keep the pixel ratio
// they were given.
void setScale(int scale)
{
    g_scale = scale;
}

// A 20 x 10 picture at scale 2 gets 40 x 20 pixels and a device pixel ratio of 2, so callers go on
// drawing in 20 x 10 units. The pixels start out uninitialised: the caller has to cover all of
// them.
QImage blankImage(QSize size, QImage::Format format)
{
    QImage image(size * g_scale, format);
    image.setDevicePixelRatio(g_scale);
    return image;
}

QFont font(int pixelSize, bool bold)
{
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

void fillVertical(QPainter &p, const QRectF &rect, const QColor &top, const QColor &bottom)
{
    QLinearGradient g(rect.topLeft(), rect.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(rect, g);
}

void drawPanel(QPainter &p, const QRectF &rect, qreal radius)
{
    p.save();
    p.setPen(Qt::NoPen);
    // Four faint layers make the shadow, widest first: i = 4 reaches 2 units out at the sides and
    // 4 below, i = 1 half a unit and 1. They overlap near the panel, so the shadow is densest
    // there and fades outwards.
    for (int i = 4; i >= 1; --i) {
        p.setBrush(QColor(0x40, 0x55, 0x70, 7));
        p.drawRoundedRect(rect.adjusted(-i * 0.5, i * 0.5, i * 0.5, i * 1.0), radius + i, radius + i);
    }
    p.setBrush(Qt::white);
    p.setPen(QPen(colour::panelBorder, 1));
    p.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    p.restore();
}

namespace {

QPen strokePen(const QColor &c, qreal width)
{
    return QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

QPainterPath dropPath()
{
    QPainterPath path;
    path.moveTo(24, 3);
    path.cubicTo(30, 13, 39, 22, 39, 31);
    path.cubicTo(39, 39.5, 32, 46, 24, 46);
    path.cubicTo(16, 46, 9, 39.5, 9, 31);
    path.cubicTo(9, 22, 18, 13, 24, 3);
    return path;
}

QPainterPath gearPath()
{
    QPainterPath body;
    body.addEllipse(QPointF(24, 24), 14.5, 14.5);
    for (int i = 0; i < 8; ++i) {
        QPainterPath tooth;
        // The tooth points up from the origin, from radius 21 down to 11, so it runs 3.5 units
        // into the disc of radius 14.5 and the union leaves no gap.
        tooth.addRoundedRect(QRectF(-4, -21, 8, 10), 1.5, 1.5);
        QTransform t;
        t.translate(24, 24);
        // Qt applies the call made last first: the tooth turns about the origin, then moves to the
        // centre. With i = 2 its tip goes from (0, -21) to (21, 0) and ends at (45, 24).
        t.rotate(i * 45.0);
        body = body.united(t.map(tooth));
    }
    QPainterPath hole;
    hole.addEllipse(QPointF(24, 24), 6, 6);
    return body.subtracted(hole);
}

} // namespace

void drawGlyph(QPainter &p, Glyph glyph, const QRectF &box, const QColor &c)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(box.topLeft());
    // Pen widths scale along with the shapes, and a box that is not square distorts the icon.
    p.scale(box.width() / 48.0, box.height() / 48.0);
    p.setBrush(Qt::NoBrush);

    switch (glyph) {
    case Glyph::Drop: {
        QLinearGradient g(0, 3, 0, 46);
        g.setColorAt(0, c.lighter(135));
        g.setColorAt(1, c);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawPath(dropPath());
        p.setPen(strokePen(QColor(255, 255, 255, 170), 2.4));
        p.setBrush(Qt::NoBrush);
        // Arc angles are in sixteenths of a degree, counter-clockwise from three o'clock: this one
        // runs from 192 to 250 degrees, at the lower left.
        p.drawArc(QRectF(14, 25, 19, 15), 192 * 16, 58 * 16);
        break;
    }
    case Glyph::Download:
        p.setPen(strokePen(c, 4.5));
        p.drawLine(QPointF(24, 6), QPointF(24, 30));
        p.drawPolyline(QPolygonF({{14, 21}, {24, 31}, {34, 21}}));
        p.drawPolyline(QPolygonF({{8, 30}, {8, 41}, {40, 41}, {40, 30}}));
        break;
    case Glyph::DataView:
        p.setPen(strokePen(c, 3.2));
        p.drawRoundedRect(QRectF(6, 7, 36, 34), 4, 4);
        p.setPen(strokePen(c.lighter(150), 2));
        p.drawLine(QPointF(11, 35), QPointF(37, 35));
        p.setPen(strokePen(colour::teal, 3.4));
        p.drawPolyline(QPolygonF({{11, 30}, {18, 21}, {25, 26}, {36, 13}}));
        p.setPen(Qt::NoPen);
        p.setBrush(colour::teal);
        for (const QPointF &pt : {QPointF(18, 21), QPointF(25, 26), QPointF(36, 13)})
            p.drawEllipse(pt, 2.8, 2.8);
        break;
    case Glyph::Report: {
        QPainterPath sheet;
        sheet.moveTo(10, 4);
        sheet.lineTo(29, 4);
        sheet.lineTo(38, 13);
        sheet.lineTo(38, 44);
        sheet.lineTo(10, 44);
        sheet.closeSubpath();
        p.setPen(strokePen(c, 3.2));
        p.setBrush(Qt::white);
        p.drawPath(sheet);
        p.drawPolyline(QPolygonF({{29, 4}, {29, 13}, {38, 13}}));
        p.setPen(strokePen(c.lighter(140), 2.6));
        for (qreal y : {20.0, 26.0, 32.0})
            p.drawLine(QPointF(16, y), QPointF(32, y));
        p.drawLine(QPointF(16, 38), QPointF(25, 38));
        break;
    }
    case Glyph::Setting:
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawPath(gearPath());
        break;
    case Glyph::Exit:
        p.setPen(strokePen(c, 4.5));
        // From 125 degrees the arc sweeps 290 to 415, that is 55, which leaves a 70-degree gap
        // centred on the top for the vertical stroke.
        p.drawArc(QRectF(9, 11, 30, 30), 125 * 16, 290 * 16);
        p.drawLine(QPointF(24, 6), QPointF(24, 24));
        break;
    case Glyph::Person:
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(QPointF(24, 15), 8.5, 8.5);
        p.drawPie(QRectF(8, 27, 32, 30), 0, 180 * 16);
        break;
    case Glyph::IdCard:
        p.setPen(strokePen(c, 3));
        p.drawRoundedRect(QRectF(4, 10, 40, 28), 4, 4);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(QPointF(15.5, 21), 4.2, 4.2);
        p.drawPie(QRectF(8.5, 26, 14, 12), 0, 180 * 16);
        p.setPen(strokePen(c, 2.6));
        p.drawLine(QPointF(27, 20), QPointF(38, 20));
        p.drawLine(QPointF(27, 26), QPointF(38, 26));
        p.drawLine(QPointF(27, 32), QPointF(34, 32));
        break;
    case Glyph::Logbook:
        p.setPen(strokePen(c, 3));
        p.drawRoundedRect(QRectF(6, 6, 36, 36), 4, 4);
        p.drawLine(QPointF(6, 15), QPointF(42, 15));
        p.setPen(strokePen(c.lighter(140), 2.4));
        for (qreal y : {22.0, 29.0, 36.0}) {
            p.drawLine(QPointF(11, y), QPointF(16, y));
            p.drawLine(QPointF(21, y), QPointF(37, y));
        }
        break;
    case Glyph::Trend:
        p.setPen(strokePen(c.lighter(150), 2.4));
        p.drawPolyline(QPolygonF({{6, 6}, {6, 42}, {43, 42}}));
        p.setPen(strokePen(c, 2.2));
        for (const QPointF &pt : {QPointF(13, 30), QPointF(23, 22), QPointF(33, 27), QPointF(41, 14)})
            p.drawLine(pt + QPointF(0, -6), pt + QPointF(0, 6));
        p.setPen(strokePen(c, 3.4));
        p.drawPolyline(QPolygonF({{13, 30}, {23, 22}, {33, 27}, {41, 14}}));
        break;
    case Glyph::Pie:
        p.setPen(QPen(Qt::white, 1.5));
        p.setBrush(c);
        // The slices meet without overlap: 90 to 290, 290 to 400 (that is 40) and 40 to 90, 360
        // degrees in all. Changing one span means moving its neighbour's start.
        p.drawPie(QRectF(6, 6, 36, 36), 90 * 16, 200 * 16);
        p.setBrush(colour::teal);
        p.drawPie(QRectF(6, 6, 36, 36), 290 * 16, 110 * 16);
        p.setBrush(colour::warm);
        p.drawPie(QRectF(6, 6, 36, 36), 40 * 16, 50 * 16);
        break;
    case Glyph::Dots:
        p.setPen(strokePen(c.lighter(150), 2.4));
        p.drawPolyline(QPolygonF({{6, 6}, {6, 42}, {43, 42}}));
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        for (const QPointF &pt : {QPointF(12, 30), QPointF(16, 24), QPointF(21, 33), QPointF(25, 19),
                                  QPointF(29, 27), QPointF(33, 15), QPointF(37, 23), QPointF(40, 11)})
            p.drawEllipse(pt, 2.7, 2.7);
        break;
    }
    p.restore();
}

} // namespace artgen
