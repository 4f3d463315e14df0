/*
 * Hosts a chart in a widget and turns mouse drags into zooming. A left press starts the rubber
 * band, moves stretch it, and the release hands both corners to dragZoom, which rewrites the axis
 * ranges or calls undoZoom. Painting goes through render, which calls the draw callback set by the
 * owner.
 */
#include "charts/ui/ChartFrame.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>

#include <cmath>

namespace glucalog {

namespace {

constexpr int kZoomDrag = 16;

} // namespace

ChartFrame::ChartFrame(QWidget *parent) : QWidget(parent)
{
    // Qt then does not clear the background before painting, so the draw callback has to cover the
    // whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ChartFrame::dragZoom(const QPoint &from, const QPoint &to)
{
    const int dx = to.x() - from.x();
    const int dy = to.y() - from.y();
    // Both directions must exceed the limit, so a long but flat drag does nothing.
    if (std::abs(dx) <= kZoomDrag || std::abs(dy) <= kZoomDrag)
        return;
    if (dx < 0 || dy < 0) {
        undoZoom();
        return;
    }
    // The geometry is a copy taken before the axes change; all four conversions below need the old
    // scale.
    const ChartGeometry g = geometry();
    // Only the first zoom saves the ranges, so one undo after several zooms returns to the full
    // view.
    if (!m_zoomed) {
        m_savedLeft = leftAxis;
        m_savedBottom = bottomAxis;
    }
    m_zoomed = true;
    bottomAxis.minimum = g.xValue(from.x());
    bottomAxis.maximum = g.xValue(to.x());
    // Pixel rows grow downwards, so the lower end of the drag gives the axis minimum.
    leftAxis.minimum = g.yValue(to.y());
    leftAxis.maximum = g.yValue(from.y());
    if (onZoom)
        onZoom();
    update();
}

void ChartFrame::undoZoom()
{
    if (m_zoomed) {
        // Only the ranges are put back; other axis settings changed during the zoom survive.
        leftAxis.minimum = m_savedLeft.minimum;
        leftAxis.maximum = m_savedLeft.maximum;
        bottomAxis.minimum = m_savedBottom.minimum;
        bottomAxis.maximum = m_savedBottom.maximum;
        m_zoomed = false;
    }
    // The callback runs even when nothing was zoomed.
    if (onUndoZoom)
        onUndoZoom();
    update();
}

void ChartFrame::render(QPainter &painter, const QRect &target) const
{
    if (!draw)
        return;
    painter.save();
    if (target.topLeft() != QPoint())
        painter.translate(target.topLeft());
    draw(painter, target.size());
    painter.restore();
}

void ChartFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    render(painter, rect());
}

void ChartFrame::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragStart = event->position().toPoint();
    m_dragging = true;
    if (!m_band)
        m_band = new QRubberBand(QRubberBand::Rectangle, this);
    m_band->setGeometry(QRect(m_dragStart, QSize()));
    m_band->show();
}

void ChartFrame::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging && m_band)
        m_band->setGeometry(QRect(m_dragStart, event->position().toPoint()).normalized());
}

void ChartFrame::mouseReleaseEvent(QMouseEvent *event)
{
    // Qt sends a second release after a double click; m_dragging is false by then, so no drag is
    // evaluated.
    if (!m_dragging || event->button() != Qt::LeftButton)
        return;
    m_dragging = false;
    if (m_band)
        m_band->hide();
    dragZoom(m_dragStart, event->position().toPoint());
}

void ChartFrame::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && onDoubleClick)
        onDoubleClick();
}

} // namespace glucalog
