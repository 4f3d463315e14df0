/*
 * Measures, shortens, wraps and draws text with the painter's current font, so callers set the
 * font first. Single lines, wrapped blocks and whole texts all end in textOut(), which does the
 * drawing and tells m_probe, if set, what was drawn and where. cut() and wrapLines() only measure.
 */
#include "report/ui/PageText.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace glucalog {

QString PageText::cut(const QString &text, int width) const
{
    const QFontMetrics metrics = m_painter.fontMetrics();
    return metrics.horizontalAdvance(text) <= width ? text : metrics.elidedText(text, Qt::ElideRight, width);
}

// drawText() takes a baseline, so the ascent is added to the top. The room runs from left to the
// bounds' right edge: left 100 and right 299 leave 200 pixels. If nothing remains to draw, the
// result is an empty rectangle and the probe is not called.
QRect PageText::textOut(int left, int top, const QString &text, const QRect &bounds)
{
    const QFontMetrics metrics = m_painter.fontMetrics();
    const QString shown = cut(text, bounds.right() + 1 - left);
    if (shown.isEmpty())
        return QRect(left, top, 0, 0);
    m_painter.drawText(QPoint(left, top + metrics.ascent()), shown);
    const QRect taken(left, top, metrics.horizontalAdvance(shown), metrics.height());
    if (m_probe)
        m_probe({shown, taken, bounds});
    return taken;
}

QRect PageText::textIn(const QRect &box, int align, const QString &text)
{
    const QFontMetrics metrics = m_painter.fontMetrics();
    // Cut before measuring, so that centring and right alignment use the width that is really
    // drawn.
    const QString shown = cut(text, box.width());
    const int width = metrics.horizontalAdvance(shown);
    int left = box.left();
    if (align & Qt::AlignHCenter)
        left += (box.width() - width) / 2;
    else if (align & Qt::AlignRight)
        left = box.right() + 1 - width;
    const int top = align & Qt::AlignVCenter ? box.top() + (box.height() - metrics.height()) / 2 : box.top();
    return textOut(left, top, shown, box);
}

QStringList PageText::wrapLines(const QString &text, int width) const
{
    QStringList lines;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        // Given the painter's font and device, so that lines break by the same metrics the text is
        // drawn with.
        QTextLayout layout(paragraph, m_painter.font(), m_painter.device());
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width has to be set before the line's start and length are read, since it
            // decides how much text the line takes.
            line.setLineWidth(width);
            lines << paragraph.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        if (paragraph.isEmpty())
            lines << QString();
    }
    return lines;
}

int PageText::wrapped(const QRect &box, const QString &text, int align)
{
    const QFontMetrics metrics = m_painter.fontMetrics();
    const QStringList lines = wrapLines(text, box.width());
    // Counts whole line spacings: a box 100 high with a spacing of 18 has room for 5 lines. The
    // inner max prevents a division by zero.
    const int room = std::max(0, box.height() / std::max(1, metrics.lineSpacing()));
    int top = box.top();
    for (int i = 0; i < lines.size() && i < room; ++i) {
        QString line = lines[i];
        if (i == room - 1 && i + 1 < lines.size()) // more follows that has no room
            line = cut(line + QStringLiteral(" \u2026"), box.width());
        line = cut(line, box.width());
        const int width = metrics.horizontalAdvance(line);
        const int left = align & Qt::AlignHCenter ? box.left() + (box.width() - width) / 2
                         : align & Qt::AlignRight ? box.right() + 1 - width
                                                  : box.left();
        textOut(left, top, line, box);
        top += metrics.lineSpacing();
    }
    // The bottom of the last line drawn, without the gap after it: from 200, two lines of spacing
    // 20 and height 18 end at 238. With no line drawn it is the box's top.
    return top == box.top() ? top : top - metrics.lineSpacing() + metrics.height();
}

// Leaves the chosen font set on the painter. If even the smallest size tried is too wide, that
// size stays and the caller has to cut or wrap.
void PageText::fitFont(const QString &text, int width, qreal points, qreal minPoints)
{
    QFont font = m_painter.font();
    for (qreal size = points; size >= minPoints; size -= 0.5) {
        font.setPointSizeF(size);
        m_painter.setFont(font);
        if (m_painter.fontMetrics().horizontalAdvance(text) <= width)
            return;
    }
}

QRect PageText::wholeText(const QRect &box, const QString &text, const QString &tail, qreal points,
                               qreal minPoints, int align)
{
    QFont font = m_painter.font();
    QStringList lines;
    // Besides answering, this sets the painter's font and fills lines, and the drawing below uses
    // what the last call left.
    const auto fits = [&](const QString &shown, qreal size) {
        font.setPointSizeF(size);
        m_painter.setFont(font);
        lines = wrapLines(shown, box.width());
        const QFontMetrics metrics = m_painter.fontMetrics();
        return int(lines.size() - 1) * metrics.lineSpacing() + metrics.height() <= box.height();
    };
    bool whole = false;
    for (qreal size = points; size >= minPoints && !whole; size -= 0.5)
        whole = fits(text, size);
    // Assumes that text ends with tail.
    if (!whole) {
        // The longest start of the text that fits with the ellipsis and the tail.
        const QString head = text.left(text.size() - tail.size());
        const auto cutAt = [&](int n) { return head.left(n).trimmed() + QStringLiteral("…") + tail; };
        int lo = 0;
        int hi = int(head.size());
        while (lo < hi) {
            // Rounded up so that the search ends: with lo 3 and hi 4, rounding down would try 3
            // again and again.
            const int mid = (lo + hi + 1) / 2;
            if (fits(cutAt(mid), minPoints))
                lo = mid;
            else
                hi = mid - 1;
        }
        // Repeated for the final length, because the last length tried may have been one that did
        // not fit.
        fits(cutAt(lo), minPoints);
    }
    const QFontMetrics metrics = m_painter.fontMetrics();
    const int height = int(lines.size() - 1) * metrics.lineSpacing() + metrics.height();
    int top = align & Qt::AlignBottom ? box.bottom() + 1 - height : box.top();
    QRect taken;
    for (const QString &line : lines) {
        taken |= textIn(QRect(box.left(), top, box.width(), metrics.height()), align & Qt::AlignHorizontal_Mask, line);
        top += metrics.lineSpacing();
    }
    return taken;
}

} // namespace glucalog
