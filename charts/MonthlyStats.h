#pragma once

#include "charts/GlucoseStats.h"

#include <optional>
#include <vector>

namespace glucalog {

// One calendar month of a history.
struct MonthFigures
{
    int year = 0;
    int month = 0;       // 1 ... 12
    ChartWindow window;  // the month's first to last day
    std::optional<GlucoseStats> stats; // nothing in a month without readings
};

// Every calendar month from the first to the last qualifying reading, months
// without readings included so that a gap shows, each with glucoseStats over
// its days (mean, SD, time in range, the counts below 70 and 54, n).
std::vector<MonthFigures> monthlyFigures(Readings readings, const ChartThresholds &thresholds);
// How many months monthlyFigures gives, without their figures.
int monthCount(Readings readings);

} // namespace glucalog
