#pragma once

#include "charts/Periods.h"
#include "charts/Thresholds.h"

#include <vector>

namespace glucalog {

// One dot: its x on the scale and the reading's value (mg/dL) as y.
struct DotPoint
{
    double x = 0;
    int value = 0;
};

// A reading's x on a scale: hour + minute / 60 on the 24 hour scale, day of the
// week (1 Sunday) + that / 24 on the week scale, both in single precision with
// seconds dropped; the date-time itself on the period scale.
double dotX(TimeScale scale, DateTime takenAt);

// A dot for every qualifying reading in the window, in ascending x; readings with
// equal x keep their reading-set order (the order the joining line takes).
std::vector<DotPoint> dotPoints(TimeScale scale, Readings readings, const ChartWindow &window);
inline std::vector<DotPoint> dotPoints(TimeScale scale, const ReadingSet &set, const ChartWindow &window)
{
    return dotPoints(scale, readingsOf(set), window);
}

// Red below hypo, orange below the lower target, blue otherwise: unlike the trend
// chart's markers, readings above the upper target are blue here.
RangeColour dotColour(int value, const ChartThresholds &thresholds);

} // namespace glucalog
