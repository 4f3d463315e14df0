/*
 * Maps a picture name to a drawing. drawPicture tries the main window names, then a table of
 * screens with their icons, and leaves the rest to drawSmallPicture, which picks a painter for
 * markers, badges and button icons; a name that matches nothing comes back as a null image. The
 * painters here get their image from blankImage, at whatever scale was set last, and draw in
 * logical units. Except for the log header they first fill it with a plain background colour,
 * since the JPEG files these pictures become carry no transparency.
 */
#include "tools/artgen/Artwork.h"

#include <QPainterPath>
#include <QtMath>
#include <functional>

namespace artgen {

namespace {

QImage canvas(QSize size, const QColor &background)
{
    QImage image = blankImage(size);
    image.fill(background);
    return image;
}

void begin(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
}

// Meal marker: a slate pill with a notch pointing up at the meal time and a
// fork and knife; it sits under the chart's plot on white.
QImage mealMarker(QSize size)
{
    QImage image = canvas(size, colour::paper);
    QPainter p(&image);
    begin(p);
    const qreal w = size.width();
    const QColor slate(0x5e, 0x82, 0xa8);
    QPainterPath pill;
    pill.addRoundedRect(QRectF(1, 3.5, w - 2, 12), 6, 6);
    QPainterPath notch;
    notch.addPolygon(QPolygonF({{w / 2 - 3.5, 4}, {w / 2, 0.5}, {w / 2 + 3.5, 4}}));
    // The notch's base at y = 4 lies half a unit inside the pill, which starts at 3.5, so the
    // union is one outline and the gradient shows no seam.
    pill = pill.united(notch);
    QLinearGradient g(0, 0, 0, 16);
    g.setColorAt(0, slate.lighter(118));
    g.setColorAt(1, slate);
    p.fillPath(pill, g);

    const qreal cx = w / 2;
    const QPen pen(Qt::white, 1.3, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    // fork
    p.drawLine(QPointF(cx - 3, 6), QPointF(cx - 3, 13.5));
    p.drawLine(QPointF(cx - 4.6, 6), QPointF(cx - 4.6, 8.6));
    p.drawLine(QPointF(cx - 1.4, 6), QPointF(cx - 1.4, 8.6));
    p.drawLine(QPointF(cx - 4.6, 8.8), QPointF(cx - 1.4, 8.8));
    // knife
    p.drawLine(QPointF(cx + 3, 6), QPointF(cx + 3, 13.5));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(cx + 2.4, 5.5, 2.4, 4.5), 1.2, 1.2);
    return image;
}

// Year marker: a dark tab that the chart writes the year on in white.
QImage yearMarker(QSize size)
{
    QImage image = canvas(size, colour::paper);
    QPainter p(&image);
    begin(p);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, colour::accentDeep.lighter(115));
    g.setColorAt(1, colour::accentDeep);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1), 3, 3);
    return image;
}

QPen line(const QColor &c, qreal width)
{
    return QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void calendarSheet(QPainter &p, const QRectF &r, const QColor &head)
{
    p.setPen(line(colour::inkSoft, 1.4));
    p.setBrush(Qt::white);
    p.drawRoundedRect(r, 3, 3);
    QPainterPath top;
    top.addRoundedRect(QRectF(r.left(), r.top(), r.width(), 9), 3, 3);
    top.addRect(QRectF(r.left(), r.top() + 5, r.width(), 4));
    p.setPen(Qt::NoPen);
    p.fillPath(top.simplified(), head);
    p.setPen(line(colour::ink, 1.8));
    p.drawLine(QPointF(r.left() + r.width() * 0.3, r.top() - 2.5), QPointF(r.left() + r.width() * 0.3, r.top() + 3));
    p.drawLine(QPointF(r.left() + r.width() * 0.7, r.top() - 2.5), QPointF(r.left() + r.width() * 0.7, r.top() + 3));
}

// The grid cells of a calendar sheet: columns x rows, with highlighted cells.
void calendarCells(QPainter &p, const QRectF &r, int columns, int rows,
                   const std::function<bool(int, int)> &marked)
{
    // The cells keep 3 units from either side, 12 from the top, which clears the 9-unit head, and
    // 2 from the bottom. A 36 x 36 sheet with 7 x 4 cells gives steps of 30 / 7, about 4.29, by 22
    // / 4 = 5.5; columns and rows must not be zero.
    const qreal cw = (r.width() - 6) / columns;
    const qreal ch = (r.height() - 14) / rows;
    p.setPen(Qt::NoPen);
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < columns; ++col) {
            p.setBrush(marked(col, row) ? colour::teal : QColor(0xc9, 0xd3, 0xde));
            p.drawRect(QRectF(r.left() + 3 + col * cw + 0.6, r.top() + 12 + row * ch + 0.6, cw - 1.2, ch - 1.2));
        }
}

void house(QPainter &p, const QRectF &r, const QColor &c)
{
    // r is the whole house including the roof.
    const qreal roof = r.height() * 0.42;
    QPainterPath roofPath;
    // The eaves stick out 2 units past r on both sides, so callers leave room there. At 28 x 36
    // the roof takes 0.42 * 36 = 15.12 units and the wall the other 20.88.
    roofPath.addPolygon(QPolygonF({{r.left() - 2, r.top() + roof}, {r.center().x(), r.top()},
                                   {r.right() + 2, r.top() + roof}}));
    roofPath.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(c.darker(115));
    p.drawPath(roofPath);
    p.setBrush(c);
    p.drawRect(QRectF(r.left() + 1.5, r.top() + roof, r.width() - 3, r.height() - roof));
    p.setBrush(Qt::white);
    // Door right of centre, a window to its left, both on the wall.
    const qreal wall = r.height() - roof;
    const qreal door = r.width() * 0.24;
    p.drawRect(QRectF(r.left() + r.width() * 0.6 - door / 2, r.bottom() - wall * 0.58, door, wall * 0.58));
    const qreal window = r.width() * 0.2;
    p.drawRect(QRectF(r.left() + r.width() * 0.28 - window / 2, r.top() + roof + wall * 0.22, window, window));
}

void office(QPainter &p, const QRectF &r, const QColor &c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRect(r);
    p.setBrush(QColor(0xe3, 0xee, 0xf8));
    const int columns = r.width() > 16 ? 3 : 2;
    // At 38 units high, 38 / 6.5 truncates to 5 and one row is taken off, so 4 rows end at 3 + 3 *
    // 6.5 + 3.5 = 26 and leave a bare ground floor. Below 13 units no windows are drawn.
    const int rows = int(r.height() / 6.5) - 1;
    const qreal cw = r.width() / columns;
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < columns; ++col)
            p.drawRect(QRectF(r.left() + col * cw + cw * 0.25, r.top() + 3 + row * 6.5, cw * 0.5, 3.5));
}

// Shapes sit at fixed coordinates and do not follow size; a much smaller picture would cut them
// off. drawSmallPicture admits only 1 to 7, and any other index would give an empty background.
QImage badge(int index, QSize size)
{
    QImage image = canvas(size, colour::paper);
    QPainter p(&image);
    begin(p);
    switch (index) {
    case 1: { // clock face; the report writes the view's name beside it
        const QPointF c(32, 23);
        p.setPen(line(colour::accent, 2.4));
        p.setBrush(Qt::white);
        p.drawEllipse(c, 13, 13);
        p.setPen(line(colour::inkSoft, 1.2));
        for (int i = 0; i < 12; ++i) {
            // Angles run clockwise from twelve, hence the sine for x and the negated cosine for y,
            // which grows downwards. i = 3 gives 90 degrees and a tick to the right, from radius
            // 8.5 to 11; ticks off the quarters start at 10.
            const qreal a = qDegreesToRadians(i * 30.0);
            const qreal inner = i % 3 == 0 ? 8.5 : 10;
            p.drawLine(c + QPointF(qSin(a) * inner, -qCos(a) * inner),
                       c + QPointF(qSin(a) * 11, -qCos(a) * 11));
        }
        p.setPen(line(colour::ink, 2));
        p.drawLine(c, c + QPointF(-5.5, -3));
        p.setPen(line(colour::ink, 1.5));
        p.drawLine(c, c + QPointF(4.2, -7.6));
        break;
    }
    case 2: { // calendar sheet, one week marked
        const QRectF r(14, 6, 36, 36);
        calendarSheet(p, r, colour::accent);
        calendarCells(p, r, 7, 4, [](int, int row) { return row == 1; });
        break;
    }
    case 3: { // a second calendar sheet, a period marked across weeks
        // Drawn first, because the front sheet's white fill has to cover it; a strip at the top
        // and right stays visible.
        calendarSheet(p, QRectF(20, 3, 34, 34), QColor(0x9c, 0xb8, 0xd6));
        const QRectF r(10, 9, 36, 34);
        calendarSheet(p, r, colour::accentDeep);
        calendarCells(p, r, 7, 4, [](int col, int row) {
            // Days count from 0 along the rows, so 4 to 19 marks 16 cells: the last 3 of the first
            // row, all 7 of the second and the first 6 of the third.
            const int day = row * 7 + col;
            return day >= 4 && day <= 19;
        });
        break;
    }
    case 4: { // note sheet with pencil
        p.setPen(line(colour::inkSoft, 1.4));
        p.setBrush(QColor(0xff, 0xfb, 0xea));
        p.drawRoundedRect(QRectF(12, 4, 30, 38), 2.5, 2.5);
        p.setPen(line(QColor(0xb9, 0xc4, 0xd0), 1.4));
        for (qreal y : {13.0, 19.0, 25.0, 31.0})
            p.drawLine(QPointF(16, y), QPointF(y < 30 ? 38 : 29, y));
        p.save();
        // The pencil is drawn upright with its tip at (0, 13); turned 40 degrees clockwise about
        // (44, 26), the tip lands near (35.6, 36), on the sheet below the last line.
        p.translate(44, 26);
        p.rotate(40);
        p.setPen(Qt::NoPen);
        p.setBrush(colour::warm);
        p.drawRect(QRectF(-3, -16, 6, 22));
        p.setBrush(QColor(0xf3, 0xd9, 0xb0));
        p.drawPolygon(QPolygonF({{-3, 6}, {3, 6}, {0, 13}}));
        p.setBrush(colour::ink);
        p.drawPolygon(QPolygonF({{-1.1, 10.4}, {1.1, 10.4}, {0, 13}}));
        p.setBrush(QColor(0xe7, 0x9a, 0xa0));
        p.drawRect(QRectF(-3, -19, 6, 3));
        p.restore();
        break;
    }
    case 5: // house: non-working days
        house(p, QRectF(18, 5, 28, 36), colour::teal);
        break;
    case 6: // office building: working days
        office(p, QRectF(21, 4, 22, 38), colour::accent);
        break;
    case 7: // office building and house: all days
        office(p, QRectF(10, 4, 20, 38), colour::accent);
        house(p, QRectF(35, 16, 20, 26), colour::teal);
        break;
    }
    return image;
}

// The report's logbook header bar: light grey, thin frame.
QImage logHeader(QSize size)
{
    QImage image = blankImage(size);
    QPainter p(&image);
    begin(p);
    const QRectF r(QPointF(0, 0), size);
    fillVertical(p, r, QColor(0xf0, 0xf2, 0xf4), QColor(0xdc, 0xe0, 0xe5));
    // Without antialiasing a 1-unit pen fills whole pixels. An outlined rectangle covers one unit
    // more than its width, hence the - 1: for a width of 10 it is drawn 9 wide and covers 0 to 9.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(QColor(0x9a, 0xa2, 0xac), 1));
    p.drawRect(QRect(0, 0, size.width() - 1, size.height() - 1));
    p.setPen(QPen(QColor(255, 255, 255, 200), 1));
    p.drawLine(1, 1, size.width() - 2, 1);
    // The column headings are the report's text lines, written over the bar.
    return image;
}

// Fold marker of the patient list, drawn pixel-exact: a box with "+" or "-".
QImage foldMarker(QSize size, bool open)
{
    QImage image = canvas(size, colour::paper);
    // begin is not called here: antialiasing would blur the one-unit edges.
    QPainter p(&image);
    QLinearGradient g(0, 3, 0, 13);
    g.setColorAt(0, Qt::white);
    g.setColorAt(1, QColor(0xdd, 0xe5, 0xee));
    p.fillRect(QRect(3, 3, 10, 10), g);
    p.setPen(QPen(QColor(0x7a, 0x8b, 0x9f), 1));
    // The pen covers 2 to 13, so the frame closes round the 10 x 10 face filled before it.
    p.drawRect(QRect(2, 2, 11, 11));
    p.fillRect(QRect(5, 7, 6, 2), colour::accentDeep);
    // The upright turns the minus into a plus. Both bars centre on (8, 8), the middle of the box.
    if (!open)
        p.fillRect(QRect(7, 5, 2, 6), colour::accentDeep);
    return image;
}

// Identifier mark: a small blue "ID" card on the patient panel.
QImage identifierMark(QSize size)
{
    QImage image = canvas(size, colour::buttonFace);
    QPainter p(&image);
    begin(p);
    QLinearGradient g(0, 3, 0, 21);
    g.setColorAt(0, colour::accent.lighter(115));
    g.setColorAt(1, colour::accentDeep);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(1, 4, 22, 16), 3, 3);
    // drawText paints with the pen, so NoPen has to be replaced here or the letters would not
    // appear.
    p.setPen(Qt::white);
    p.setFont(font(11, true));
    p.drawText(QRectF(1, 4, 22, 16), Qt::AlignCenter, QStringLiteral("ID"));
    return image;
}

QImage buttonIcon(Glyph glyph, const QColor &c, QSize size)
{
    QImage image = canvas(size, colour::buttonFace);
    QPainter p(&image);
    begin(p);
    drawGlyph(p, glyph, QRectF(2, 2, size.width() - 4, size.height() - 4), c);
    return image;
}

} // namespace

QImage drawSmallPicture(const QString &name, QSize size)
{
    // A prefix is enough here, so all names that begin with MEAL share one drawing, differing only
    // in size.
    if (name.startsWith(QLatin1String("MEAL")))
        return mealMarker(size);
    if (name == QLatin1String("YEAR33"))
        return yearMarker(size);
    if (name.startsWith(QLatin1String("BADGE"))) {
        // toInt gives 0 for text that is no number, so BADGE alone or BADGEX fails the range test
        // just as BADGE8 does and yields a null image.
        const int index = name.mid(5).toInt();
        return index >= 1 && index <= 7 ? badge(index, size) : QImage();
    }
    if (name == QLatin1String("LOGHEADER"))
        return logHeader(size);
    if (name == QLatin1String("FOLDOPEN") || name == QLatin1String("FOLDCLOSED"))
        return foldMarker(size, name == QLatin1String("FOLDOPEN"));
    if (name == QLatin1String("HASID"))
        return identifierMark(size);
    if (name == QLatin1String("BTNDOWNLOAD"))
        return buttonIcon(Glyph::Download, colour::accent, size);
    if (name == QLatin1String("BTNDATAVIEW"))
        return buttonIcon(Glyph::DataView, colour::accent, size);
    if (name == QLatin1String("BTNREPORT"))
        return buttonIcon(Glyph::Report, colour::accent, size);
    if (name == QLatin1String("BTNSETTING"))
        return buttonIcon(Glyph::Setting, colour::accentDeep, size);
    if (name == QLatin1String("BTNEXIT"))
        return buttonIcon(Glyph::Exit, colour::alert, size);
    return {};
}

QImage drawPicture(const QString &name, QSize size)
{
    // The size argument is not passed on for the main window; main compares the result with the
    // catalogue's size afterwards.
    if (name == QLatin1String("MAIN"))
        return drawMainWindow(true);
    if (name == QLatin1String("MAINBACK"))
        return drawMainWindow(false);

    struct Screen
    {
        const char *name;
        Glyph glyph;
    };
    static const Screen screens[] = {
        {"DOWNLOAD", Glyph::Download}, {"DATALIST", Glyph::Logbook}, {"DATAVIEW", Glyph::Person},
        {"NEWUSER", Glyph::IdCard},    {"GRAPHDEV", Glyph::Trend},   {"GRAPHPIE", Glyph::Pie},
        {"GRAPHAVG", Glyph::Dots},     {"SETUP", Glyph::Setting},    {"REPORT", Glyph::Report},
    };
    // Names are compared whole, so REPORT finds a screen while BTNREPORT goes on to the small
    // pictures.
    for (const Screen &screen : screens)
        if (name == QLatin1String(screen.name))
            return drawScreen(screen.glyph, size);
    return drawSmallPicture(name, size);
}

} // namespace artgen
