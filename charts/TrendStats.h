#pragma once

#include "charts/Periods.h"
#include "charts/Thresholds.h"

#include <cstdint>
#include <vector>

namespace glucalog {

// The statistics of one trend chart slot, in the chart's own arithmetic: a
// single-precision sum and mean, and squared deviations summed as a whole number
// that drops its fraction at every step.
struct SlotStatistics
{
    std::int32_t count = 0;
    float mean = 0;
    std::int32_t squaredDeviations = 0;
    float standardDeviation = 0;
    std::int32_t maximum = 0;
    std::int32_t minimum = 65535;

    // A slot with mean exactly 0 draws no marker (that is every empty slot).
    bool hasMarker() const { return mean != 0; }
};

// The values of one slot, in the order they arrived.
SlotStatistics slotStatistics(const std::vector<int> &values);

// One slot of a scale and the x position of its marker: the hour on the 24 hour
// scale, day + 0.25 or + 0.75 on the week scale, the day's date-time (midnight)
// on the period scale.
struct TrendSlot
{
    int slot = 0;
    double x = 0;
    SlotStatistics stats;
};

constexpr int kHour24SlotCount = 24;
constexpr int kWeekSlotCount = 14;

// The week scale's slot of a reading on day of the week `dayOfWeek` (1 Sunday ...
// 7 Saturday) at `minute` of the day: the day's before-meal slot 2 * (d - 1), its
// after-meal slot 2 * (d - 1) + 1, or -1 for the night, which is not counted.
// The windows are tested in order with the times as they stand, not sorted.
int weekSlot(int dayOfWeek, int minute, const MealMinutes &meals);

// The slots of each scale over the qualifying readings in the window, walked in
// reading-set order. The 24 hour and week scales give all their 24 or 14 slots,
// empty ones included; the period scale one slot per run of readings of the same
// day, so a day whose readings are not together in the set gives several.
std::vector<TrendSlot> trend24Hour(Readings readings, const ChartWindow &window);
std::vector<TrendSlot> trendWeek(Readings readings, const ChartWindow &window, const MealMinutes &meals);
std::vector<TrendSlot> trendPeriod(Readings readings, const ChartWindow &window);
std::vector<TrendSlot> trendSlots(TimeScale scale, Readings readings, const ChartWindow &window,
                                  const MealMinutes &meals);
inline std::vector<TrendSlot> trend24Hour(const ReadingSet &set, const ChartWindow &window)
{
    return trend24Hour(readingsOf(set), window);
}
inline std::vector<TrendSlot> trendWeek(const ReadingSet &set, const ChartWindow &window, const MealMinutes &meals)
{
    return trendWeek(readingsOf(set), window, meals);
}
inline std::vector<TrendSlot> trendPeriod(const ReadingSet &set, const ChartWindow &window)
{
    return trendPeriod(readingsOf(set), window);
}
inline std::vector<TrendSlot> trendSlots(TimeScale scale, const ReadingSet &set, const ChartWindow &window,
                                         const MealMinutes &meals)
{
    return trendSlots(scale, readingsOf(set), window, meals);
}

// A slot marker's colour by its mean; a mean equal to a threshold is inside.
RangeColour trendMarkerColour(float mean, const ChartThresholds &thresholds);

} // namespace glucalog
