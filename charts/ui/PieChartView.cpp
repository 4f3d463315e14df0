/*
 * Holds one pie's data and schedules a repaint when it changes.
 */
#include "charts/ui/PieChartView.h"

namespace glucalog {

PieChartView::PieChartView(QWidget *parent) : QWidget(parent)
{
    // Qt then skips erasing the background, which works because renderPie fills the whole
    // rectangle first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PieChartView::setData(const PieChartData &data)
{
    m_data = data;
    update();
}

void PieChartView::clearSeries()
{
    m_data.slices = {};
    update();
}

void PieChartView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    renderPie(painter, rect(), m_data);
}

} // namespace glucalog
