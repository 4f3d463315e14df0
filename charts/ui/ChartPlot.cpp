/*
 * Lays out and paints a chart: axes with ticks and labels, one line series, and the caller's own
 * drawing between them. geometryFor reserves room for margins, labels and titles and returns a
 * ChartGeometry, which converts between axis values and pixels. drawChartPlot builds that geometry
 * once and gives it to the axes, the series and each stage, so that they all line up. Measuring
 * and drawing share the same fonts and tick length, so a change to either must stay common to
 * both.
 */
#include "charts/ui/ChartPlot.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace glucalog {

namespace {

constexpr double kTick = 4;

QFont labelFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(11);
    return font;
}

QFont titleFont()
{
    QFont font = labelFont();
    font.setBold(true);
    return font;
}

// The axis values at which labels (and grid lines) stand: multiples of the
// increment inside the range, thinned out so that neighbours do not overlap.
QVector<double> tickValues(const ChartAxis &axis, double pixelsPerUnit, double labelExtent)
{
    QVector<double> values;
    // Written as negated comparisons so that a NaN in the increment or the range also ends here,
    // with no ticks.
    if (!(axis.increment > 0) || !(axis.maximum > axis.minimum))
        return values;
    double step = axis.increment;
    if (pixelsPerUnit > 0)
        while (step * pixelsPerUnit < labelExtent && step < (axis.maximum - axis.minimum))
            step += axis.increment;
    const double span = axis.maximum - axis.minimum;
    // A tiny increment on a wide range would give a flood of ticks; above this limit the axis gets
    // none.
    if (span / step > 2000)
        return values;
    const double epsilon = step * 1e-9;
    // The tolerance keeps a tick at either end of the range that rounding would push just outside.
    // Values that should be zero are set to exactly 0, so that no label shows a tiny remainder.
    for (double v = std::ceil((axis.minimum - epsilon) / step) * step; v <= axis.maximum + epsilon; v += step)
        values.append(std::abs(v) < epsilon ? 0.0 : v);
    return values;
}

void drawAxes(QPainter &painter, const ChartGeometry &g, const ChartPlot &frame)
{
    painter.save();
    const QFontMetricsF metrics(labelFont());
    const QRectF &plot = g.plot;

    // The lower bound on the range avoids dividing by zero when the maximum does not exceed the
    // minimum; tickValues then returns nothing anyway.
    const double yPerUnit = plot.height() / std::max(1e-9, frame.leftAxis.maximum - frame.leftAxis.minimum);
    const QVector<double> leftTicks = tickValues(frame.leftAxis, yPerUnit, metrics.height());
    // The grid goes first so that the plot's border and the tick marks lie over it.
    if (frame.leftAxis.gridVisible) {
        painter.setPen(QPen(QColor(0xC0, 0xC0, 0xC0), 1, Qt::DashDotDotLine));
        for (double v : leftTicks)
            painter.drawLine(QPointF(plot.left(), g.y(v)), QPointF(plot.right(), g.y(v)));
    }
    painter.setPen(QPen(QColor(0x80, 0x80, 0x80), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(plot);
    painter.setPen(QPen(Qt::black, 1));
    painter.setFont(labelFont());
    for (double v : leftTicks) {
        const double y = g.y(v);
        painter.drawLine(QPointF(plot.left() - kTick, y), QPointF(plot.left(), y));
        if (frame.leftAxis.labelsVisible) {
            const QRectF box(g.chart.left(), y - metrics.height() / 2, plot.left() - kTick - 3 - g.chart.left(),
                             metrics.height());
            painter.drawText(box, Qt::AlignRight | Qt::AlignVCenter, frame.leftAxis.labelText(v));
        }
    }

    const double xPerUnit = plot.width() / std::max(1e-9, frame.bottomAxis.maximum - frame.bottomAxis.minimum);
    double widest = 0;
    // The widest label is found over the unthinned ticks; with 8 pixels of gap added, it becomes
    // the spacing the drawn ticks must keep.
    if (frame.bottomAxis.labelsVisible)
        for (double v : tickValues(frame.bottomAxis, 0, 0))
            widest = std::max(widest, metrics.horizontalAdvance(frame.bottomAxis.labelText(v)));
    for (double v : tickValues(frame.bottomAxis, xPerUnit, widest + 8)) {
        const double x = g.x(v);
        painter.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + kTick));
        if (frame.bottomAxis.labelsVisible) {
            const QRectF box(x - 60, plot.bottom() + kTick + 1, 120, metrics.height());
            painter.drawText(box, Qt::AlignHCenter | Qt::AlignTop, frame.bottomAxis.labelText(v));
        }
    }

    // The title comes last because its shift and rotation stay on the painter until the restore
    // below. After the turn by -90 degrees the text's x direction runs up the axis, so the
    // rectangle's width is the plot's height.
    if (!frame.leftAxis.title.isEmpty()) {
        painter.setFont(titleFont());
        const QFontMetricsF titleMetrics(titleFont());
        // Whole pixels: rotated text replayed from a picture lands on the same pixels.
        painter.translate(std::round(g.chart.left() + g.chart.width() * frame.marginLeft / 100.0 + titleMetrics.ascent()),
                          std::round(plot.center().y()));
        painter.rotate(-90);
        const int height = int(std::ceil(titleMetrics.height()));
        painter.drawText(QRect(-int(plot.height()) / 2, -int(std::round(titleMetrics.ascent())), int(plot.height()), height),
                         Qt::AlignCenter, frame.leftAxis.title);
    }
    painter.restore();
}

void drawSeries(QPainter &painter, const ChartGeometry &g, const ChartSeries &series)
{
    if (!series.lineVisible || series.points.size() < 2)
        return;
    painter.save();
    // Zoomed axes leave points outside the plot; clipping keeps the line off the labels while its
    // segments still run to the plot's edge.
    painter.setClipRect(g.plot);
    painter.setPen(QPen(series.lineColour, 1));
    QVector<QPointF> pixels;
    pixels.reserve(series.points.size());
    for (const QPointF &p : series.points)
        pixels.append(QPointF(g.x(p.x()), g.y(p.y())));
    painter.drawPolyline(pixels.constData(), int(pixels.size()));
    painter.restore();
}

} // namespace

QString ChartAxis::labelText(double value) const
{
    if (label)
        return label(value);
    return QString::number(value, 'g', 10);
}

ChartGeometry::ChartGeometry(const QRect &chartRect, const QRectF &plotRect, const ChartAxis &bottom,
                             const ChartAxis &left)
    : chart(chartRect), plot(plotRect), m_xMin(bottom.minimum), m_xMax(bottom.maximum), m_yMin(left.minimum),
      m_yMax(left.maximum)
{
}

double ChartGeometry::x(double value) const
{
    const double span = m_xMax - m_xMin;
    // With an axis from 0 to 24 on a plot starting at 50 and 480 wide, the value 6 lands at 50 + 6
    // * 480 / 24 = 170. A range of zero width maps everything to the left edge instead of dividing
    // by zero.
    return span == 0 ? plot.left() : plot.left() + (value - m_xMin) * plot.width() / span;
}

double ChartGeometry::y(double value) const
{
    const double span = m_yMax - m_yMin;
    // Subtracted from the bottom because pixel rows grow downwards while values grow upwards.
    return span == 0 ? plot.bottom() : plot.bottom() - (value - m_yMin) * plot.height() / span;
}

double ChartGeometry::xValue(double pixel) const
{
    // The inverse of x(): in the same example pixel 170 gives back 6. Pixels outside the plot are
    // not clamped and give values beyond the axis range.
    return plot.width() == 0 ? m_xMin : m_xMin + (pixel - plot.left()) * (m_xMax - m_xMin) / plot.width();
}

double ChartGeometry::yValue(double pixel) const
{
    return plot.height() == 0 ? m_yMin : m_yMin + (plot.bottom() - pixel) * (m_yMax - m_yMin) / plot.height();
}

void ChartSeries::add(double x, double y)
{
    // The binary search relies on points already being sorted by x, so code that fills them
    // directly must keep that order. Points with equal x stay in the order they were added.
    auto at = std::upper_bound(points.begin(), points.end(), x,
                               [](double value, const QPointF &p) { return value < p.x(); });
    points.insert(at, QPointF(x, y));
}

ChartGeometry ChartPlot::geometryFor(const QRect &target) const
{
    const QFontMetricsF labels(labelFont());
    const QFontMetricsF titles(titleFont());
    // Margins are percentages of the target; the room for labels and titles is added in pixels on
    // top.
    double leftRoom = target.width() * marginLeft / 100.0;
    if (leftAxis.labelsVisible) {
        double widest = 0;
        // The ticks are measured unthinned because the plot's height, which thinning depends on,
        // is not known yet. The room may thus fit a label that is later left out.
        for (double v : tickValues(leftAxis, 0, 0))
            widest = std::max(widest, labels.horizontalAdvance(leftAxis.labelText(v)));
        leftRoom += widest + kTick + 3;
    }
    if (!leftAxis.title.isEmpty())
        leftRoom += titles.height() + 4;
    double bottomRoom = target.height() * marginBottom / 100.0;
    if (bottomAxis.labelsVisible)
        bottomRoom += labels.height() + kTick + 2;
    // Half a label height is kept free because the topmost label is centred on its tick and would
    // otherwise be cut off.
    const double top = target.top() + target.height() * marginTop / 100.0 + labels.height() / 2;
    const double right = target.left() + target.width() * (100 - marginRight) / 100.0;
    QRectF plot(QPointF(target.left() + leftRoom, top), QPointF(right, target.top() + target.height() - bottomRoom));
    // On a very small target the reserved room can exceed the space; a plot of at least one pixel
    // keeps its size positive for the conversions.
    if (plot.width() < 1)
        plot.setWidth(1);
    if (plot.height() < 1)
        plot.setHeight(1);
    return ChartGeometry(target, plot, bottomAxis, leftAxis);
}

void drawChartPlot(QPainter &painter, const QRect &target, const ChartPlot &plot, const ChartStages &stages)
{
    painter.save();
    painter.setClipRect(target);
    painter.fillRect(target, Qt::white);
    const ChartGeometry g = plot.geometryFor(target);
    painter.setFont(labelFont());
    painter.setPen(Qt::black);
    // Each stage runs between its own save and restore, so a pen, clip or shift it sets does not
    // reach the next step. A stage that is not set is skipped.
    const auto stage = [&](const ChartStages::Stage &draw) {
        if (!draw)
            return;
        painter.save();
        draw(painter, g);
        painter.restore();
    };
    // The order decides what covers what: this stage lies under the grid and axes, the next one
    // over them but under the series line, and the last on top of everything.
    stage(stages.beforeAxes);
    drawAxes(painter, g, plot);
    stage(stages.beforeSeries);
    drawSeries(painter, g, plot.series);
    stage(stages.after);
    painter.restore();
}

} // namespace glucalog
