#pragma once

#include "charts/PieCounts.h"

#include <QColor>
#include <QPainter>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <array>

namespace glucalog {

// What one pie shows: the four category slices in slice order, its background
// and, for the meal window pies, a caption and a legend.
struct PieChartData
{
    std::array<std::int32_t, kRangeCategoryCount> slices{};
    QColor background = Qt::white;
    QString caption;          // drawn along the top; none when empty
    bool legend = false;      // the four slices listed beside the pie
    QString emptyText;        // shown inside the outline of a pie without readings
    bool highContrast = false; // the slices in their high-contrast shades

    std::int32_t total() const;
};

// A legend line: the slice label (the count) and its share of the pie,
// "(#0%)" rounded half up; an empty pie gives 0%.
QString pieLegendText(std::int32_t count, std::int32_t pieTotal);

// "N = %3d ( %3d%% )" with the share truncated, or "0" when n is 0.
QString pieCountLabelText(std::int32_t count, std::int32_t n);
// "N = %3d".
QString pieTotalLabelText(std::int32_t n);
// The period labels, year first: empty when no reading was counted, so no
// made-up 1899-12-30 and nothing of a set before.
QString piePeriodLabelText(const PieCounts &counts, DateTime day);

QColor pieCategoryColour(RangeCategory category, bool highContrast = false);

// The circle a pie occupies inside `rect` with the layout renderPie uses.
QRect pieCircleRect(const QRect &rect, const PieChartData &pie);

// Paints the whole pie (background, caption, slices, legend) into `rect` of any
// paint device: the screen's widgets, a QImage, or a QPicture for the report.
// Slices run clockwise from twelve o'clock in category order.
void renderPie(QPainter &painter, const QRect &rect, const PieChartData &pie);

// The pie area of the pie screen, which the report takes as its pie picture: the
// large pie with its total, category counts and dates on the left, the seven
// meal window pies in two columns on the right. Members are named like the
// screen's parts they stand for.
struct PieAreaData
{
    PieAreaData();

    PieChartData chtTotalResult;
    PieChartData chtBfBreakfast;
    PieChartData chtAfBreakfast;
    PieChartData chtBfLunch;
    PieChartData chtAfLunch;
    PieChartData chtBfDinner;
    PieChartData chtAfDinner;
    PieChartData chtMidnight;

    // The design texts stand until the first computation.
    QString lTotal = QStringLiteral("N = 000");
    QString lAboveTarget = QStringLiteral("N = 00  ( 00 % )");
    QString lBelowTarget = QStringLiteral("N = 00  ( 00 % )");
    QString lWithinTarget = QStringLiteral("N = 00  ( 00 % )");
    QString lHypoglycemic = QStringLiteral("N = 00  ( 00 % )");
    QString lPeriodCaption;
    // The categories' names in slice order, from the text table.
    std::array<QString, kRangeCategoryCount> categoryCaptions = {
        QStringLiteral("Above Target"), QStringLiteral("Below Target"), QStringLiteral("Within Target"),
        QStringLiteral("Hypoglycemia")};
    QString lFirstPeriod; // no date before a count: never a made-up one
    QString lLastPeriod;

    PieChartData &meal(MealWindow window);
    const PieChartData &meal(MealWindow window) const;
};

// The area's texts from the text table: the period caption, the categories'
// names, the meal windows' captions and the text of a pie without readings.
void setPieAreaTexts(PieAreaData &area, const QStringList &texts);
// The slices and labels of the counts.
void setPieAreaCounts(PieAreaData &area, const PieCounts &counts);
// A whole area, as the pie screen shows it after a count.
PieAreaData pieAreaData(const PieCounts &counts, const QStringList &texts);

// The area's size, and where the screen shows it.
inline constexpr QSize kPieAreaSize(832, 437);
inline constexpr QPoint kPieAreaOrigin(15, 192);

// Where the large pie and each meal window pie lie inside the area.
QRect pieAreaTotalRect();
QRect pieAreaMealRect(MealWindow window);

// Paints the whole area with its top-left corner at the painter's origin. Between
// the pies it paints nothing: the screen's panel or the page shows through.
void renderPieArea(QPainter &painter, const PieAreaData &area);

} // namespace glucalog
