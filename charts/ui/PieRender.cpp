/*
 * Turns counted readings into the pie area and paints it, for the screen and the report alike. The
 * data side comes first: setPieAreaTexts and setPieAreaCounts fill a PieAreaData with captions,
 * slices and finished label strings, and neither undoes the other's work. The paint side only
 * reads that data: renderPieArea places the large pie, the meal pies and the labels at fixed
 * positions and has renderPie draw each pie. Slices, captions, colours and count labels are
 * matched by position, so the category order must be the same throughout, and the meal cell table
 * must follow the order of MealWindow.
 */
#include "charts/ui/PieRender.h"

#include "store/DateTime.h"
#include "store/TextTable.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>

#include <algorithm>
#include <cmath>

namespace glucalog {

namespace {

constexpr int kMargin = 6;
constexpr int kCaptionHeight = 22;
constexpr int kLegendLineHeight = 20;
constexpr int kLegendSquare = 12;
constexpr int kLegendWidth = 110;
const QColor kSliceEdge(0x40, 0x40, 0x40);
const QColor kEmptyOutline(0xB4, 0xB4, 0xB4);

QFont legendFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(15);
    return font;
}

QRect plotArea(const QRect &rect, const PieChartData &pie)
{
    QRect area = rect.adjusted(kMargin, kMargin, -kMargin, -kMargin);
    // setTop moves the upper edge alone, so the caption's strip comes off the height.
    if (!pie.caption.isEmpty())
        area.setTop(area.top() + kCaptionHeight);
    return area;
}

} // namespace

std::int32_t PieChartData::total() const
{
    std::int32_t sum = 0;
    for (const std::int32_t s : slices)
        sum += s;
    return sum;
}

// Adding 0.5 before floor rounds halves up: 1 of 8 is 12.5 and shows as 13%. Each line is rounded
// by itself, so the lines of a pie need not add up to 100; 1 and 7 of 8 give 13% and 88%. The test
// for 0 avoids a division by zero.
QString pieLegendText(std::int32_t count, std::int32_t pieTotal)
{
    const double share = pieTotal == 0 ? 0.0 : count * 100.0 / pieTotal;
    return QStringLiteral("%1 (%2%)").arg(count).arg(static_cast<long long>(std::floor(share + 0.5)));
}

// Counts and shares are padded to three places so that the labels line up below each other: a
// count of 5 begins "N =   5 (".
QString pieCountLabelText(std::int32_t count, std::int32_t n)
{
    if (n == 0)
        return QStringLiteral("0");
    return QString::asprintf("N = %3d ( %3d%% )", count, sharePercent(count, n));
}

QString pieTotalLabelText(std::int32_t n)
{
    return QString::asprintf("N = %3d", n);
}

// Tests counts.last and not the day passed in, so the first and last labels are blank together
// when nothing was counted.
QString piePeriodLabelText(const PieCounts &counts, DateTime day)
{
    if (counts.last == 0.0)
        return QString();
    return dt::format(day, QStringLiteral("yyyy-mm-dd"));
}

QColor pieCategoryColour(RangeCategory category, bool highContrast)
{
    return QColor::fromRgb(rangeCategoryRgb(category, highContrast));
}

// The largest circle that fits the height and the width left beside the legend, which takes at
// most half the width. With a legend the circle sits at the left, otherwise in the middle. The
// large pie's 270 by 222 leaves 258 by 210 inside the margins, so a circle of 210, moved in by 24.
// A captioned meal cell of 258 by 109 leaves 246 by 75, so a circle of 75.
QRect pieCircleRect(const QRect &rect, const PieChartData &pie)
{
    const QRect area = plotArea(rect, pie);
    const int legendWidth = pie.legend ? std::min(kLegendWidth, area.width() / 2) : 0;
    const int diameter = std::max(0, std::min(area.width() - legendWidth, area.height()));
    const int left = pie.legend ? area.left() : area.left() + (area.width() - diameter) / 2;
    return QRect(left, area.top() + (area.height() - diameter) / 2, diameter, diameter);
}

void renderPie(QPainter &painter, const QRect &rect, const PieChartData &pie)
{
    // Pen, brush, font and hints change below; the matching restore hands the painter back to the
    // caller as it was.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(rect, pie.background);

    if (!pie.caption.isEmpty()) {
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(14);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(QColor(0x1d, 0x3b, 0x57));
        painter.drawText(QRect(rect.left() + kMargin, rect.top() + kMargin, rect.width() - 2 * kMargin, kCaptionHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, pie.caption);
    }

    const QRect circle = pieCircleRect(rect, pie);
    const std::int32_t total = pie.total();
    if (total <= 0) {
        painter.setPen(QPen(kEmptyOutline, 1, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(circle);
        if (!pie.emptyText.isEmpty()) {
            QFont font = legendFont();
            // The text follows the circle within limits: a circle of 75 gives 9, raised to 10, and
            // one of 210 gives 26, cut to 15.
            font.setPixelSize(std::clamp(circle.height() / 8, 10, 15));
            painter.setFont(font);
            painter.setPen(QColor(0x80, 0x80, 0x80));
            painter.drawText(circle, Qt::AlignCenter, pie.emptyText);
        }
    } else {
        painter.setPen(QPen(kSliceEdge, 1));
        constexpr int kFullCircle = 360 * 16;
        constexpr int kTwelveOClock = 90 * 16;
        // Edges from the running sum, so the slices always close the circle.
        std::int64_t before = 0;
        for (int c = 0; c < kRangeCategoryCount; ++c) {
            const std::int32_t value = pie.slices[size_t(c)];
            if (value <= 0)
                continue;
            // Slices of 1, 1, 1 and 8 end at 524, 1047, 1571 and 5760 sixteenths of a degree.
            // Rounding each span by itself would give 5761 and overlap the start.
            const int from = int(std::llround(double(before) * kFullCircle / total));
            before += value;
            const int to = int(std::llround(double(before) * kFullCircle / total));
            painter.setBrush(pieCategoryColour(static_cast<RangeCategory>(c), pie.highContrast));
            // A single category holding all readings is drawn as an ellipse, since drawPie would
            // add a radius line at twelve o'clock.
            if (to - from >= kFullCircle)
                painter.drawEllipse(circle);
            else
                painter.drawPie(circle, kTwelveOClock - from, -(to - from));
        }
    }

    if (pie.legend) {
        painter.setFont(legendFont());
        const int left = circle.right() + 1 + 12;
        const int height = kRangeCategoryCount * kLegendLineHeight;
        // Centred on the circle, not on the cell. Four lines take 80 pixels, so beside a circle of
        // 75 the legend starts slightly above it.
        int top = circle.center().y() - height / 2;
        for (int c = 0; c < kRangeCategoryCount; ++c, top += kLegendLineHeight) {
            const int squareTop = top + (kLegendLineHeight - kLegendSquare) / 2;
            painter.setPen(QPen(kSliceEdge, 1));
            painter.setBrush(pieCategoryColour(static_cast<RangeCategory>(c), pie.highContrast));
            painter.drawRect(QRect(left, squareTop, kLegendSquare, kLegendSquare));
            painter.setPen(Qt::black);
            painter.drawText(QRect(left + kLegendSquare + 6, top, rect.right() - left - kLegendSquare - 6, kLegendLineHeight),
                             Qt::AlignLeft | Qt::AlignVCenter, pieLegendText(pie.slices[size_t(c)], total));
        }
    }
    painter.restore();
}

namespace {

// The meal window pies in two columns, four rows. Nothing right of 804: on the
// screen the area runs past the panel's edge.
constexpr int kGridLeft = 288;
constexpr int kCellWidth = 258;
constexpr int kCellHeight = 109;
const QColor kGreyCell(0xEB, 0xEB, 0xEB);

// Ties a meal window to its member of PieAreaData and its place in the grid. The constructor, both
// meal() functions and pieAreaMealRect read the one table, so a pie's data, shade and position
// cannot drift apart.
struct MealCell
{
    PieChartData PieAreaData::*pie;
    int row;
    int column;
    bool grey;
};
// In window order.
constexpr MealCell kMealCells[kMealWindowCount] = {
    {&PieAreaData::chtBfBreakfast, 0, 0, true}, {&PieAreaData::chtAfBreakfast, 0, 1, false},
    {&PieAreaData::chtBfLunch, 1, 0, false},    {&PieAreaData::chtAfLunch, 1, 1, true},
    {&PieAreaData::chtBfDinner, 2, 0, true},    {&PieAreaData::chtAfDinner, 2, 1, false},
    {&PieAreaData::chtMidnight, 3, 0, false},
};

QFont countFont(int pixels, bool bold)
{
    // Fixed width keeps the counts in columns.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QFont captionFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    font.setBold(true);
    return font;
}

} // namespace

PieAreaData::PieAreaData()
{
    // The large pie is not in the table and keeps the defaults: white, without a legend.
    for (const MealCell &cell : kMealCells) {
        PieChartData &pie = this->*cell.pie;
        pie.background = cell.grey ? kGreyCell : QColor(Qt::white);
        pie.legend = true;
    }
}

// The window is used directly as an index into the table, unchecked, so it must be below
// kMealWindowCount.
PieChartData &PieAreaData::meal(MealWindow window)
{
    return this->*kMealCells[size_t(window)].pie;
}

const PieChartData &PieAreaData::meal(MealWindow window) const
{
    return this->*kMealCells[size_t(window)].pie;
}

void setPieAreaTexts(PieAreaData &area, const QStringList &texts)
{
    const auto text = [&texts](int line) { return TextTable::text(texts, line); };
    area.lPeriodCaption = text(TextLine::DataPeriod);
    // Must stay in slice order, because renderPieArea pairs these captions with colours and counts
    // by index.
    const int categoryLines[kRangeCategoryCount] = {TextLine::PieAbove, TextLine::PieBelow, TextLine::PieWithin,
                                                    TextLine::PieHypo};
    for (int c = 0; c < kRangeCategoryCount; ++c)
        area.categoryCaptions[size_t(c)] = text(categoryLines[c]);
    const QString noData = text(TextLine::NoData);
    for (int w = 0; w < kMealWindowCount; ++w) {
        PieChartData &pie = area.meal(MealWindow(w));
        pie.caption = text(TextLine::MealTimes[size_t(w)]);
        pie.emptyText = noData;
    }
    area.chtTotalResult.emptyText = noData;
}

// Replaces all slices and count labels, so a later count leaves nothing of the one before;
// captions and the highContrast flags are not touched.
void setPieAreaCounts(PieAreaData &area, const PieCounts &counts)
{
    area.chtTotalResult.slices = counts.totals;
    for (int w = 0; w < kMealWindowCount; ++w)
        area.meal(MealWindow(w)).slices = counts.windows[size_t(w)];
    const std::int32_t n = counts.n();
    area.lTotal = pieTotalLabelText(n);
    area.lAboveTarget = pieCountLabelText(counts.total(RangeCategory::Above), n);
    area.lBelowTarget = pieCountLabelText(counts.total(RangeCategory::Below), n);
    area.lWithinTarget = pieCountLabelText(counts.total(RangeCategory::Within), n);
    area.lHypoglycemic = pieCountLabelText(counts.total(RangeCategory::Hypo), n);
    // Year first whatever the display format, like the labels' design texts.
    area.lFirstPeriod = piePeriodLabelText(counts, counts.first);
    area.lLastPeriod = piePeriodLabelText(counts, counts.last);
}

PieAreaData pieAreaData(const PieCounts &counts, const QStringList &texts)
{
    PieAreaData area;
    setPieAreaTexts(area, texts);
    setPieAreaCounts(area, counts);
    return area;
}

QRect pieAreaTotalRect()
{
    return QRect(8, 6, 270, 222);
}

// Row and column come from the table: chtAfLunch in row 1, column 1 gives x 288 + 258 = 546 and y
// 109.
QRect pieAreaMealRect(MealWindow window)
{
    const MealCell &cell = kMealCells[size_t(window)];
    return QRect(kGridLeft + cell.column * kCellWidth, cell.row * kCellHeight, kCellWidth, kCellHeight);
}

void renderPieArea(QPainter &painter, const PieAreaData &area)
{
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing);
    renderPie(painter, pieAreaTotalRect(), area.chtTotalResult);
    for (int w = 0; w < kMealWindowCount; ++w)
        renderPie(painter, pieAreaMealRect(MealWindow(w)), area.meal(MealWindow(w)));

    // renderPie restored the painter, so pen and font have to be set here for the labels.
    painter.setPen(Qt::black);
    painter.setFont(countFont(16, true));
    painter.drawText(QRect(8, 232, 270, 24), Qt::AlignCenter, area.lTotal);

    // The same order as RangeCategory, since the loop uses c for the colour, the caption and the
    // count.
    const QString *const counts[kRangeCategoryCount] = {&area.lAboveTarget, &area.lBelowTarget,
                                                        &area.lWithinTarget, &area.lHypoglycemic};
    // The rows start at 262, 288, 314 and 340; the last ends at 364, just above the period caption
    // at 370.
    int top = 262;
    for (int c = 0; c < kRangeCategoryCount; ++c, top += 26) {
        painter.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
        painter.setBrush(pieCategoryColour(RangeCategory(c), area.chtTotalResult.highContrast));
        painter.drawRect(QRect(12, top + 5, 13, 13));
        painter.setPen(Qt::black);
        // A language's longer name takes a smaller face, then an ellipsis, never
        // the counts' place.
        const QRect captionRect(34, top, 114, 24);
        const QString caption = area.categoryCaptions[size_t(c)] + QStringLiteral(" : ");
        QFont font = captionFont();
        // Shrinks from 13 pixels down to 9 at the least; what is still too wide then is cut by
        // elidedText.
        while (QFontMetrics(font).horizontalAdvance(caption) > captionRect.width() && font.pixelSize() > 9)
            font.setPixelSize(font.pixelSize() - 1);
        painter.setFont(font);
        painter.drawText(captionRect, Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(caption, Qt::ElideRight, captionRect.width()));
        painter.setFont(countFont(13, false));
        painter.drawText(QRect(150, top, 136, 24), Qt::AlignLeft | Qt::AlignVCenter, *counts[c]);
    }

    painter.setFont(captionFont());
    painter.drawText(QRect(8, 370, 276, 22), Qt::AlignLeft | Qt::AlignVCenter, area.lPeriodCaption);
    painter.setFont(countFont(13, false));
    // The first date is aligned right and the last one left, so both stay close to the tilde
    // between them.
    painter.drawText(QRect(8, 394, 112, 24), Qt::AlignRight | Qt::AlignVCenter, area.lFirstPeriod);
    painter.drawText(QRect(120, 394, 20, 24), Qt::AlignCenter, QStringLiteral("~"));
    painter.drawText(QRect(140, 394, 112, 24), Qt::AlignLeft | Qt::AlignVCenter, area.lLastPeriod);
    painter.restore();
}

} // namespace glucalog
