#include "tools/artgen/Artwork.h"

#include <QLinearGradient>

namespace artgen {

// A white drop on a rounded blue tile: the menu icon. Transparent corners, so
// unlike the library's pictures it is written as PNG.
QImage drawAppIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 48.0, size / 48.0);

    const QRectF tile(2, 2, 44, 44);
    QLinearGradient g(0, tile.top(), 0, tile.bottom());
    g.setColorAt(0, colour::accent);
    g.setColorAt(1, colour::accentDeep);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(tile, 9, 9);

    drawGlyph(p, Glyph::Drop, QRectF(9, 8, 30, 30), colour::accentPale);
    p.setBrush(colour::teal);
    p.drawEllipse(QRectF(31, 31, 10, 10));
    return image;
}

} // namespace artgen
