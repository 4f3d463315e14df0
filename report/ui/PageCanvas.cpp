/*
 * Turns fractions of the page into device pixels and glucose values into display text, for the
 * page parts that derive from it.
 */
#include "report/ui/PageCanvas.h"

#include "report/ui/ReportPainter.h"
#include "store/GlucoseUnit.h"

#include <QPainter>

namespace glucalog {

PageCanvas::PageCanvas(QPainter &painter, QSize surface, const ReportInput &input)
    : PageText(painter), m_w(surface.width()), m_h(surface.height()), m_input(input)
{
}

int PageCanvas::x(double fraction) const
{
    return static_cast<int>(fraction * m_w);
}

int PageCanvas::y(double fraction, int base) const
{
    return static_cast<int>(base + fraction * m_h);
}

QRect PageCanvas::rect(double left, double top, double right, double bottom, int base) const
{
    // A QRect's right and bottom are inclusive, hence the -1: fractions 0 to 0.5 of a width of
    // 1000 cover pixels 0 to 499.
    return QRect(QPoint(x(left), y(top, base)), QPoint(x(right), y(bottom, base))).adjusted(0, 0, -1, -1);
}

void PageCanvas::rule(int top)
{
    m_painter.setPen(QPen(Qt::black, 1));
    m_painter.drawLine(x(PageGeometry::Left), top, x(PageGeometry::Right), top);
}

void PageCanvas::stretch(const QImage &image, const QRect &target)
{
    if (!image.isNull())
        m_painter.drawImage(target, image);
}

QString PageCanvas::glucose(double mgdl) const
{
    return formatReportNumber(toUnitDividing(mgdl, glucoseUnit(m_input.displayUnit)), m_input.displayUnit);
}

QString PageCanvas::unitText() const
{
    // Qualified because the member of the same name hides the free function.
    return glucalog::unitText(glucoseUnit(m_input.displayUnit));
}

} // namespace glucalog
