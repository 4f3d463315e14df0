#pragma once

#include "charts/Periods.h"

#include <utility>

namespace glucalog {

// The four axis limits of a chart.
struct AxisRanges
{
    double bottomMinimum = 0;
    double bottomMaximum = 0;
    double leftMinimum = 0;
    double leftMaximum = 0;

    bool operator==(const AxisRanges &) const = default;
};

// The limits a zoom rectangle may give: nothing below 0, no hour past 24 or
// day past the week's end, and at least 200 mg/dL of height so a few readings
// never fill the whole plot.
inline AxisRanges zoomLimits(TimeScale scale, AxisRanges r)
{
    for (double *limit : {&r.bottomMinimum, &r.bottomMaximum, &r.leftMinimum, &r.leftMaximum})
        if (*limit < 0)
            *limit = 0;
    if (scale == TimeScale::Hour24 && r.bottomMaximum > 24)
        r.bottomMaximum = 24;
    if (scale == TimeScale::Week && r.bottomMaximum > 8)
        r.bottomMaximum = 8;
    if (r.leftMaximum - r.leftMinimum < 200)
        r.leftMaximum = r.leftMinimum + 200;
    if (r.bottomMinimum > r.bottomMaximum)
        std::swap(r.bottomMinimum, r.bottomMaximum);
    if (r.leftMinimum > r.leftMaximum)
        std::swap(r.leftMinimum, r.leftMaximum);
    return r;
}

} // namespace glucalog
