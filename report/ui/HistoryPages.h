#pragma once

#include "report/ui/PageCanvas.h"

#include <QStringList>
#include <QVector>

namespace glucalog {

// The pages only a history's report has: its period beside the period of the
// same length before it, and the whole history month by month.
class HistoryPages : private PageCanvas
{
public:
    explicit HistoryPages(const PageCanvas &page);
    void drawComparison();
    // Months first ... first + rows - 1 of the history.
    void drawMonths(int first, int rows);

private:
    void heading(const QString &text);
    // A table of columns of relative widths, the header row shaded; a long cell
    // wraps and makes its row taller.
    void table(const QStringList &header, const QVector<QStringList> &rows, const QVector<int> &weights);

    QRect m_body;
    int m_top;
};

} // namespace glucalog
