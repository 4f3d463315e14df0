#pragma once

#include "report/ui/PageCanvas.h"

namespace glucalog {

// The report's logbook table: the heading bar and a row per reading.
class LogbookTable : private PageCanvas
{
public:
    explicit LogbookTable(const PageCanvas &page) : PageCanvas(page) {}

    // Up to 30 rows from firstReading 0, else 40, from the bar at top.
    void draw(int firstReading, int top);
};

} // namespace glucalog
