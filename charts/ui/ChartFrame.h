#pragma once

#include "charts/ui/ChartPlot.h"

#include <QWidget>

#include <functional>

class QPainter;
class QRubberBand;

namespace glucalog {

// Our chart component on a screen: the frame's values (axes, series, margins),
// a one-level zoom by a rubber band and a double click. The screen that holds
// it draws the chart, from values, onto the widget or any other paint device.
class ChartFrame : public QWidget, public ChartPlot
{
    Q_OBJECT

public:
    explicit ChartFrame(QWidget *parent = nullptr);

    // Draws the whole chart at the size given, its top-left corner at the origin.
    std::function<void(QPainter &, QSize)> draw;
    // After a zoom rectangle was applied to the axes, and after a zoom was undone.
    std::function<void()> onZoom;
    std::function<void()> onUndoZoom;
    std::function<void()> onDoubleClick;

    // Paints the whole chart into `target` of the painter's device.
    void render(QPainter &painter, const QRect &target) const;
    using QWidget::render;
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
    bool m_zoomed = false;
    ChartAxis m_savedLeft;
    ChartAxis m_savedBottom;
    QPoint m_dragStart;
    bool m_dragging = false;
    QRubberBand *m_band = nullptr;
};

} // namespace glucalog
