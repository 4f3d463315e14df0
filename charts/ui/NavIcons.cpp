#include "charts/ui/NavIcons.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace glucalog {

namespace {
const QColor kInk(0x1d, 0x3b, 0x57);
} // namespace

QIcon navIcon(NavGlyph glyph)
{
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kInk, 2));
    switch (glyph) {
    case NavGlyph::Trend: {
        p.drawLine(4, 28, 28, 28);
        p.drawLine(4, 4, 4, 28);
        QPainterPath path(QPointF(6, 22));
        path.lineTo(12, 14);
        path.lineTo(18, 19);
        path.lineTo(27, 7);
        p.drawPath(path);
        break;
    }
    case NavGlyph::Pie:
        p.setBrush(QColor(0x11, 0x8D, 0xF6));
        p.drawEllipse(QRect(4, 4, 24, 24));
        p.setBrush(QColor(0xFF, 0xD2, 0x1D));
        p.drawPie(QRect(4, 4, 24, 24), 90 * 16, -110 * 16);
        p.setBrush(QColor(0xD3, 0x0B, 0x0B));
        p.drawPie(QRect(4, 4, 24, 24), -20 * 16, -50 * 16);
        break;
    case NavGlyph::Dots:
        p.drawLine(4, 28, 28, 28);
        p.drawLine(4, 4, 4, 28);
        p.setBrush(kInk);
        for (const QPoint &dot : {QPoint(9, 20), QPoint(14, 12), QPoint(19, 17), QPoint(24, 8), QPoint(22, 22)})
            p.drawEllipse(dot, 2, 2);
        break;
    case NavGlyph::List:
        for (int y = 7; y <= 25; y += 6) {
            p.drawLine(5, y, 8, y);
            p.drawLine(12, y, 27, y);
        }
        break;
    case NavGlyph::Patients:
        p.drawEllipse(QRect(11, 4, 10, 10));
        p.drawArc(QRect(6, 16, 20, 20), 0, 180 * 16);
        break;
    case NavGlyph::Save:
        p.drawRoundedRect(QRect(5, 5, 22, 22), 2, 2);
        p.drawRect(QRect(10, 5, 12, 7));
        p.drawRect(QRect(9, 17, 14, 10));
        break;
    }
    return QIcon(QPixmap::fromImage(image));
}

} // namespace glucalog
