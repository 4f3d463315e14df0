#pragma once

#include "report/ui/PageGeometry.h"
#include "report/ui/PageText.h"

#include <QColor>
#include <QFont>
#include <QSize>

class QImage;

namespace glucalog {

struct ReportInput;

namespace PageColour {
inline const QColor HeaderText(128, 130, 133);
inline const QColor Panel(238, 243, 250);
inline const QColor TitleBar(29, 158, 208);
inline const QColor Separator(184, 185, 187);
inline const QColor Frame(200, 200, 200);
inline const QColor RowRule(128, 128, 128);
} // namespace PageColour

// The report's face at a size in points.
inline QFont pageFont(qreal points)
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(points);
    return font;
}

// One page being drawn: the painter with its text kit, the surface of W x H
// device pixels and the values the page shows. Each part of a page draws on it.
class PageCanvas : public PageText
{
public:
    PageCanvas(QPainter &painter, QSize surface, const ReportInput &input);

protected:
    // Fractions of W and H (below base), truncated toward zero.
    int x(double fraction) const;
    int y(double fraction, int base = 0) const;
    // Left, top, right, bottom as fractions; right and bottom are exclusive.
    QRect rect(double left, double top, double right, double bottom, int base = 0) const;
    // The black rule across the page at a height.
    void rule(int top);
    void stretch(const QImage &image, const QRect &target);
    // A glucose value (mg/dL) in the display unit and the report's number format.
    QString glucose(double mgdl) const;
    QString unitText() const;

    int m_w;
    int m_h;
    const ReportInput &m_input;
};

} // namespace glucalog
