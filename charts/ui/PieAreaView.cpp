/*
 * Keeps a copy of the pie area's data and repaints the area through renderPieArea after each
 * change.
 */
#include "charts/ui/PieAreaView.h"

namespace glucalog {

PieAreaView::PieAreaView(QWidget *parent) : QWidget(parent)
{
    resize(kPieAreaSize);
}

void PieAreaView::setData(const PieAreaData &data)
{
    m_data = data;
    update();
}

void PieAreaView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    renderPieArea(painter, m_data);
}

} // namespace glucalog
