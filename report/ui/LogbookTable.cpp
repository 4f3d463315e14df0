/*
 * Draws one logbook page: the stretched bar image with the column headings on it, then a ruled row
 * for each reading from firstReading on. The column edges are worked out once and serve both the
 * headings and the cells, so the two line up. The cell texts come from logbookTableCells().
 */
#include "report/ui/LogbookTable.h"

#include "report/ui/ReportPainter.h"
#include "store/TextTable.h"

#include <QFontMetrics>
#include <QPainter>

namespace glucalog {

void LogbookTable::draw(int firstReading, int top)
{
    // The same constants describe the room of the planned logbook pages; a different number here
    // would skip or repeat readings between pages.
    const int rows = firstReading == 0 ? kFirstLogbookRows : kLogbookRows;
    const QRect bar = rect(PageGeometry::TableLeft, 0, PageGeometry::TableRight, PageGeometry::TableBarHeight, top);
    stretch(m_input.logHeader, bar);

    m_painter.setBrush(Qt::NoBrush);
    m_painter.setBackgroundMode(Qt::TransparentMode);

    constexpr int columns = PageGeometry::TableColumnCount;
    int edges[columns + 1];
    // The sum stays a double and is truncated only when stored. On a width of 1653 the second edge
    // is 313 (117.999 + 195.996); adding truncated widths would give 312.
    double edge = PageGeometry::TableColumnsLeft * m_w;
    edges[0] = static_cast<int>(edge);
    for (int c = 0; c < columns; ++c) {
        edge += PageGeometry::TableColumns[c] * m_w;
        edges[c + 1] = static_cast<int>(edge);
    }

    // The column headings on the bar, each in its cell: smaller where a language's
    // word is long, then on two lines.
    m_painter.setPen(QColor(0x4a, 0x4f, 0x57));
    for (int c = 0; c < columns; ++c) {
        // The glucose heading states the unit its cells are in.
        const QString heading = c == 3 ? m_input.text(TextLine::LogbookHeadings[c]) + QLatin1Char(' ') + unitText()
                                       : m_input.text(TextLine::LogbookHeadings[c]);
        // The columns add up to slightly more than the bar's width, so the last heading is limited
        // to the bar.
        const QRect cell(QPoint(edges[c] + 2, bar.top()), QPoint(std::min(edges[c + 1], bar.right()) - 2, bar.bottom()));
        QFont font = pageFont(10);
        font.setBold(true);
        m_painter.setFont(font);
        fitFont(heading, cell.width(), 10, 7);
        const QFontMetrics metrics = m_painter.fontMetrics();
        // One line if the heading fits, or if the bar is too low for two; in the latter case
        // textIn() shortens it.
        if (metrics.horizontalAdvance(heading) <= cell.width() || metrics.lineSpacing() * 2 > cell.height()) {
            textIn(cell, Qt::AlignCenter, heading);
        } else {
            const int lines = std::min<int>(2, int(wrapLines(heading, cell.width()).size()));
            const int height = metrics.lineSpacing() * (lines - 1) + metrics.height();
            wrapped(QRect(cell.left(), cell.top() + (cell.height() - height) / 2, cell.width(), height), heading,
                    Qt::AlignHCenter);
        }
    }
    // fitFont() may have left a smaller font from the last heading.
    m_painter.setFont(pageFont(10));

    const int y0 = y(PageGeometry::TableRowsTop, top);
    const double rowHeight = PageGeometry::TableRowHeight * m_h;
    const Readings shown = m_input.shown();
    const int count = int(shown.size());
    for (int i = 0; i < rows && firstReading + i < count; ++i) {
        const int p = firstReading + i;
        // Computed from i, so fractions do not pile up: on a height of 2352 the rows end 49, 99
        // and 149 pixels below y0. Each bottom is the next row's top.
        const int rowTop = static_cast<int>(y0 + i * rowHeight);
        const int rowBottom = static_cast<int>(y0 + (i + 1) * rowHeight);
        const std::array<QString, columns> cells =
            logbookTableCells(shown[size_t(p)], p, m_input.datePattern, m_input.timePattern,
                              m_input.displayUnit, m_input.texts);
        m_painter.setPen(Qt::black);
        for (int c = 0; c < columns; ++c) {
            // A date cell beside an empty time ("no valid date") takes both cells.
            const int right = c == 1 && cells[2].isEmpty() ? edges[3] : edges[c + 1];
            textIn(QRect(QPoint(edges[c] + 2, rowTop), QPoint(right - 2, rowBottom - 1)), Qt::AlignHCenter,
                   cells[size_t(c)]);
        }
        m_painter.setPen(QPen(PageColour::RowRule, 1));
        m_painter.drawLine(edges[0], rowBottom, edges[columns], rowBottom);
    }
}

} // namespace glucalog
