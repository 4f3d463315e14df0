#include "tools/artgen/Artwork.h"

#include <QPainterPath>

namespace artgen {

namespace {

// Main window geometry: the button column on the left, the patient panel strip
// over the screen area.
constexpr int kWindowWidth = 1024;
constexpr int kWindowHeight = 768;
constexpr int kColumnWidth = 190;
constexpr int kPatientStrip = 80;

void drawColumn(QPainter &p)
{
    const QRectF column(0, 0, kColumnWidth, kWindowHeight);
    fillVertical(p, column, QColor(0xe8, 0xee, 0xf4), QColor(0xd6, 0xdf, 0xe9));
    // A pale light edge and a darker rule separate the column from the rest.
    p.setPen(QPen(QColor(255, 255, 255, 170), 1));
    p.drawLine(QPointF(kColumnWidth - 2.5, 0), QPointF(kColumnWidth - 2.5, kWindowHeight));
    p.setPen(QPen(colour::rule, 1));
    p.drawLine(QPointF(kColumnWidth - 1.5, 0), QPointF(kColumnWidth - 1.5, kWindowHeight));
    p.setPen(QPen(colour::accent, 1));
    p.drawLine(QPointF(kColumnWidth - 0.5, 0), QPointF(kColumnWidth - 0.5, kWindowHeight));

    // Brand at the top of the column, level with the patient panel.
    drawGlyph(p, Glyph::Drop, QRectF(16, 22, 36, 36), colour::accent);
    p.setPen(colour::ink);
    p.setFont(font(19, true));
    p.drawText(QRectF(58, 22, kColumnWidth - 62, 24), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Orvex VEV"));
    // The tagline under the brand is the program's, in the user's language.
    p.setPen(QPen(colour::rule, 1));
    p.drawLine(QPointF(16, kPatientStrip - 0.5), QPointF(kColumnWidth - 16, kPatientStrip - 0.5));
}

// A soft glucose curve along the bottom of the welcome area: two pale waves and
// a dotted day trace, kept faint so it reads as texture, not as data.
void drawWaves(QPainter &p, const QRectF &area)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipRect(area);
    const qreal w = area.width();
    const qreal x0 = area.left();
    const qreal bottom = area.bottom();

    QPainterPath back;
    back.moveTo(x0, bottom - 150);
    back.cubicTo(x0 + w * 0.25, bottom - 210, x0 + w * 0.45, bottom - 90, x0 + w * 0.7, bottom - 150);
    back.cubicTo(x0 + w * 0.85, bottom - 185, x0 + w * 0.95, bottom - 170, x0 + w, bottom - 160);
    back.lineTo(x0 + w, bottom);
    back.lineTo(x0, bottom);
    back.closeSubpath();
    QLinearGradient g1(0, bottom - 210, 0, bottom);
    g1.setColorAt(0, QColor(0xd4, 0xe3, 0xf1));
    g1.setColorAt(1, QColor(0xc4, 0xd7, 0xea));
    p.fillPath(back, g1);

    QPainterPath front;
    front.moveTo(x0, bottom - 80);
    front.cubicTo(x0 + w * 0.3, bottom - 40, x0 + w * 0.55, bottom - 130, x0 + w * 0.8, bottom - 85);
    front.cubicTo(x0 + w * 0.9, bottom - 70, x0 + w * 0.96, bottom - 75, x0 + w, bottom - 85);
    front.lineTo(x0 + w, bottom);
    front.lineTo(x0, bottom);
    front.closeSubpath();
    QLinearGradient g2(0, bottom - 130, 0, bottom);
    g2.setColorAt(0, QColor(0xb6, 0xcd, 0xe4));
    g2.setColorAt(1, QColor(0xa3, 0xbf, 0xdc));
    p.fillPath(front, g2);

    // The day trace: a smooth line with reading dots above the waves.
    const QPointF points[] = {{0.06, 268}, {0.16, 236}, {0.27, 252}, {0.38, 214}, {0.5, 238},
                              {0.61, 226}, {0.72, 250}, {0.83, 220}, {0.94, 234}};
    QPainterPath trace;
    for (size_t i = 0; i < std::size(points); ++i) {
        const QPointF pt(x0 + points[i].x() * w, bottom - points[i].y());
        if (i == 0) {
            trace.moveTo(pt);
        } else {
            const QPointF prev(x0 + points[i - 1].x() * w, bottom - points[i - 1].y());
            const qreal dx = (pt.x() - prev.x()) / 2;
            trace.cubicTo(prev + QPointF(dx, 0), pt - QPointF(dx, 0), pt);
        }
    }
    p.setPen(QPen(QColor(0x7f, 0xa8, 0xcf), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(trace);
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(QColor(0x6b, 0x9a, 0xc7));
    for (const QPointF &pt : points)
        p.drawEllipse(QPointF(x0 + pt.x() * w, bottom - pt.y()), 4.5, 4.5);
    p.restore();
}

void drawWelcome(QPainter &p)
{
    const QRectF area(kColumnWidth, 0, kWindowWidth - kColumnWidth, kWindowHeight);
    // A faint light pool behind the title.
    QRadialGradient glow(area.center() - QPointF(0, 90), 420);
    glow.setColorAt(0, QColor(255, 255, 255, 230));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(area, glow);

    drawWaves(p, area);

    const qreal cx = area.center().x();
    drawGlyph(p, Glyph::Drop, QRectF(cx - 44, 150, 88, 88), colour::accent);

    p.setPen(colour::ink);
    p.setFont(font(66, true));
    p.drawText(QRectF(area.left(), 250, area.width(), 84), Qt::AlignCenter, QStringLiteral("Orvex VEV"));
    p.setPen(QPen(colour::accent, 2));
    p.drawLine(QPointF(cx - 60, 346), QPointF(cx + 60, 346));
    // The subtitle below the rule is the program's, in the user's language.

    p.setPen(QColor(255, 255, 255, 230));
    p.setFont(font(13));
    p.drawText(QRectF(area.left(), kWindowHeight - 34, area.width() - 20, 20),
               Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Version 1.3"));
}

void drawPatientStrip(QPainter &p)
{
    const QRectF strip(kColumnWidth, 0, kWindowWidth - kColumnWidth, kPatientStrip);
    fillVertical(p, strip, QColor(0xfd, 0xfe, 0xff), QColor(0xec, 0xf1, 0xf6));
    p.setPen(QPen(colour::rule, 1));
    p.drawLine(QPointF(strip.left(), strip.bottom() - 0.5), QPointF(strip.right(), strip.bottom() - 0.5));
    // A thin accent under the labels' row keeps the strip from looking empty
    // while no patient is chosen.
    QLinearGradient accent(strip.left(), 0, strip.right(), 0);
    accent.setColorAt(0, colour::accent);
    accent.setColorAt(0.6, colour::accentPale);
    accent.setColorAt(1, QColor(0xec, 0xf1, 0xf6));
    p.fillRect(QRectF(strip.left(), strip.bottom() - 4, strip.width(), 3), accent);
}

} // namespace

QImage drawMainWindow(bool welcome)
{
    QImage image = blankImage(QSize(kWindowWidth, kWindowHeight));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    fillVertical(p, QRectF(0, 0, kWindowWidth, kWindowHeight), colour::pageTop, colour::pageBottom);
    if (welcome)
        drawWelcome(p);
    else
        drawPatientStrip(p);
    drawColumn(p);
    return image;
}

QImage drawScreen(Glyph glyph, QSize size)
{
    QImage image = blankImage(size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const qreal w = size.width();
    const qreal h = size.height();
    fillVertical(p, QRectF(QPointF(0, 0), size), QColor(0xf3, 0xf6, 0xf9), QColor(0xe6, 0xec, 0xf2));

    // Header band for the screen's title.
    constexpr qreal band = 36;
    fillVertical(p, QRectF(0, 0, w, band), Qt::white, QColor(0xee, 0xf3, 0xf8));
    p.setPen(QPen(colour::rule, 1));
    p.drawLine(QPointF(0, band - 0.5), QPointF(w, band - 0.5));
    QLinearGradient underline(0, 0, w, 0);
    underline.setColorAt(0, colour::accent);
    underline.setColorAt(0.45, colour::accentPale);
    underline.setColorAt(1, QColor(0xee, 0xf3, 0xf8));
    p.fillRect(QRectF(0, band - 3, w, 2), underline);
    // The screen writes its title beside the glyph, in the user's language.
    drawGlyph(p, glyph, QRectF(14, 8, 20, 20), colour::accent);

    // One quiet panel where the controls sit, with the screen's glyph as a
    // watermark low in its corner.
    const QRectF panel(10, band + 10, w - 20, h - band - 20);
    drawPanel(p, panel);
    p.setOpacity(0.05);
    drawGlyph(p, glyph, QRectF(panel.right() - 250, panel.bottom() - 250, 220, 220), colour::accent);
    p.setOpacity(1);
    return image;
}

} // namespace artgen
