#pragma once

#include <QColor>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QVector>
#include <QWidget>

#include <functional>

class QPainter;
class QRubberBand;

namespace glucalog {

// One axis of the chart frame.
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

// Our chart component: two axes, a grid, margins in percent of the chart size,
// three paint stages for the screens' own drawing and a one-level zoom by a
// rubber band. Everything is painted by render(), onto the widget or any other
// paint device at any size.
class ChartFrame : public QWidget
{
    Q_OBJECT

public:
    using PaintStage = std::function<void(QPainter &, const ChartGeometry &)>;

    explicit ChartFrame(QWidget *parent = nullptr);

    ChartAxis leftAxis;
    ChartAxis bottomAxis;
    ChartSeries series;

    // Percent of the chart's height (top, bottom) or width (left, right), beside
    // the room the axis labels and titles take.
    int marginTop = 5;
    int marginBottom = 10;
    int marginLeft = 2;
    int marginRight = 18;

    PaintStage beforeDrawAxes;   // the backdrop
    PaintStage beforeDrawSeries; // reference lines
    PaintStage afterDraw;        // markers and captions
    // After a zoom rectangle was applied to the axes, and after a zoom was undone.
    std::function<void()> onZoom;
    std::function<void()> onUndoZoom;
    std::function<void()> onDoubleClick;

    // Paints the whole chart into `target` of the painter's device.
    void render(QPainter &painter, const QRect &target) const;
    using QWidget::render;
    // The geometry render() uses for a chart of `target`.
    ChartGeometry geometryFor(const QRect &target) const;
    // The geometry of the widget as it is now.
    ChartGeometry geometry() const { return geometryFor(rect()); }

    // Zoom to the pixel rectangle dragged from `from` to `to` on the widget: more
    // than 16 pixels right and down zooms, any other drag of that size undoes.
    // Smaller drags do nothing.
    void dragZoom(const QPoint &from, const QPoint &to);
    void undoZoom();
    bool isZoomed() const { return m_zoomed; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void drawAxes(QPainter &painter, const ChartGeometry &geometry) const;
    void drawSeries(QPainter &painter, const ChartGeometry &geometry) const;

    bool m_zoomed = false;
    ChartAxis m_savedLeft;
    ChartAxis m_savedBottom;
    QPoint m_dragStart;
    bool m_dragging = false;
    QRubberBand *m_band = nullptr;
};

} // namespace glucalog
