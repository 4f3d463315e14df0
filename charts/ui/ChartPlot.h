#pragma once

#include <QColor>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QVector>

#include <functional>

class QPainter;

namespace glucalog {

// One axis of a chart.
struct ChartAxis
{
    double minimum = 0;
    double maximum = 1;
    double increment = 1; // between labels (and grid lines); widened when labels would overlap
    bool labelsVisible = true;
    bool gridVisible = false;
    QString title;
    // The label of an axis value; the plain number when not set.
    std::function<QString(double value)> label;

    QString labelText(double value) const;
};

// Where the plot area lies in one rendering and how axis values map onto it.
// Handed to every paint stage.
class ChartGeometry
{
public:
    ChartGeometry() = default;
    ChartGeometry(const QRect &chart, const QRectF &plot, const ChartAxis &bottom, const ChartAxis &left);

    QRect chart;  // the whole chart
    QRectF plot;  // inside the axes

    double x(double value) const;
    double y(double value) const;
    double xValue(double pixel) const;
    double yValue(double pixel) const;

private:
    double m_xMin = 0, m_xMax = 1, m_yMin = 0, m_yMax = 1;
};

// The line series of a chart: points kept in ascending x, equal x in order of arrival.
struct ChartSeries
{
    QVector<QPointF> points;
    bool lineVisible = false;
    QColor lineColour = QColor(0x2B, 0x53, 0x76);

    void add(double x, double y);
    void clear() { points.clear(); }
};

// A chart's frame as values: two axes, a grid, a line series and margins in
// percent of the chart size, beside the room the axis labels and titles take.
struct ChartPlot
{
    ChartAxis leftAxis;
    ChartAxis bottomAxis;
    ChartSeries series;

    int marginTop = 5;
    int marginBottom = 10;
    int marginLeft = 2;
    int marginRight = 18;

    // Where the plot area of a chart drawn into `target` lies.
    ChartGeometry geometryFor(const QRect &target) const;
};

// The drawing between and after the frame's own parts.
struct ChartStages
{
    using Stage = std::function<void(QPainter &, const ChartGeometry &)>;
    Stage beforeAxes;   // the backdrop
    Stage beforeSeries; // reference lines
    Stage after;        // markers and captions
};

// Paints the whole chart into `target` of any paint device: white ground, the
// stages, the axes and the series.
void drawChartPlot(QPainter &painter, const QRect &target, const ChartPlot &plot, const ChartStages &stages);

} // namespace glucalog
