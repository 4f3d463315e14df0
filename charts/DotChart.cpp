/*
 * Turns qualifying readings into plot points. dotPoints filters by window, places each reading
 * with dotX and sorts the result; dotColour works apart from them, on the value alone.
 */
#include "charts/DotChart.h"

#include <algorithm>

namespace glucalog {

double dotX(TimeScale scale, DateTime takenAt)
{
    const DateTimeParts p = dt::decode(takenAt);
    const float hours = static_cast<float>(p.hour) + static_cast<float>(p.minute) / 60.0f;
    switch (scale) {
    case TimeScale::Hour24: return hours;
    // Wednesday 18:00 becomes 4 + 18 / 24 = 4.75, so the week axis runs from 1 to just under 8.
    case TimeScale::Week: return static_cast<float>(dt::dayOfWeek(takenAt)) + hours / 24.0f;
    case TimeScale::Period: break;
    }
    return takenAt;
}

std::vector<DotPoint> dotPoints(TimeScale scale, Readings readings, const ChartWindow &window)
{
    std::vector<DotPoint> points;
    for (const ReadingRecord &r : readings) {
        if (isQualifyingReading(r) && window.contains(r.takenAt))
            points.push_back({dotX(scale, r.takenAt), r.value});
    }
    // The day and week scales fold many dates onto one axis, so readings in time order need not be
    // in x order.
    std::stable_sort(points.begin(), points.end(),
                     [](const DotPoint &a, const DotPoint &b) { return a.x < b.x; });
    return points;
}

RangeColour dotColour(int value, const ChartThresholds &thresholds)
{
    if (value < thresholds.hypo)
        return RangeColour::HypoRed;
    if (value < thresholds.lower)
        return RangeColour::OutOfRangeOrange;
    return RangeColour::InRangeBlue;
}

} // namespace glucalog
