#pragma once

#include "report/ui/PageCanvas.h"

namespace glucalog {

// The statistics page's body, over the whole reading set.
class StatisticsPage : private PageCanvas
{
public:
    explicit StatisticsPage(const PageCanvas &page) : PageCanvas(page) {}

    void draw();

private:
    void drawStatisticsTable(const QVector<QPair<QString, QString>> &rows, const QRect &area, int &top);
    void drawMealTable(const QRect &area, int &top);
};

} // namespace glucalog
