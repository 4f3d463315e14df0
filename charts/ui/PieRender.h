#pragma once

#include "charts/PieCounts.h"

#include <QColor>
#include <QPainter>
#include <QRect>
#include <QString>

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

    std::int32_t total() const;
};

// The four counters of a meal window pie, or the four totals.
PieChartData pieOfWindow(const PieCounts &counts, MealWindow window);
PieChartData pieOfTotals(const PieCounts &counts);

// A legend line: the slice label (the count) and its share of the pie,
// "(#0%)" rounded half up; an empty pie gives 0%.
QString pieLegendText(std::int32_t count, std::int32_t pieTotal);

// "N = %3d ( %3d%% )" with the share truncated, or "0" when n is 0.
QString pieCountLabelText(std::int32_t count, std::int32_t n);
// "N = %3d".
QString pieTotalLabelText(std::int32_t n);

QColor pieCategoryColour(RangeCategory category);

// The circle a pie occupies inside `rect` with the layout renderPie uses.
QRect pieCircleRect(const QRect &rect, const PieChartData &pie);

// Paints the whole pie (background, caption, slices, legend) into `rect` of any
// paint device: the screen's widgets, a QImage, or a QPicture for the report.
// Slices run clockwise from twelve o'clock in category order.
void renderPie(QPainter &painter, const QRect &rect, const PieChartData &pie);

} // namespace glucalog
