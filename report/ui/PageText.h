#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>

class QPainter;

namespace glucalog {

// What the painter wrote where: the rectangle a text takes and the cell or block
// it has to stay inside. Tests listen; drawing never depends on it.
struct DrawnText
{
    QString text;
    QRect rect;
    QRect bounds;
};
using TextProbe = std::function<void(const DrawnText &)>;

// Texts on a page in the painter's current font and pen, each kept inside the
// place it is given: a language's longer words wrap, take smaller type or are
// cut short with an ellipsis, never run into a neighbour.
class PageText
{
public:
    explicit PageText(QPainter &painter) : m_painter(painter) {}

    void setTextProbe(TextProbe probe) { m_probe = std::move(probe); }

protected:
    // Text with its top-left corner at the point, on one line inside bounds
    // (cut short with an ellipsis where it would leave them).
    QRect textOut(int left, int top, const QString &text, const QRect &bounds);
    // The text, or as much of it as fits width with an ellipsis.
    QString cut(const QString &text, int width) const;
    // One line aligned inside the box (left, centre or right; top or middle).
    QRect textIn(const QRect &box, int align, const QString &text);
    // Wrapped at word boundaries, or anywhere where a word is too long, inside the
    // box; lines below its bottom are left off, the last one shown ends in an
    // ellipsis. Returns the bottom of the last line (the box's top when none).
    int wrapped(const QRect &box, const QString &text, int align = Qt::AlignLeft);
    QStringList wrapLines(const QString &text, int width) const;
    // The largest size up to points at which text fits width in the painter's
    // face, not below minPoints.
    void fitFont(const QString &text, int width, qreal points, qreal minPoints);
    // Text that names someone, shown whole: wrapped inside the box at the largest
    // size from points down to minPoints that holds it. Only where even minPoints
    // cannot, it is cut short with an ellipsis before tail, which always shows.
    // Lines are aligned left or right, from the box's top or up from its bottom.
    // Returns the rectangle the lines take.
    QRect wholeText(const QRect &box, const QString &text, const QString &tail, qreal points, qreal minPoints,
                    int align = Qt::AlignLeft | Qt::AlignTop);

    QPainter &m_painter;

private:
    TextProbe m_probe;
};

} // namespace glucalog
