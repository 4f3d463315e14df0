/*
 * Groups qualifying readings inside a chart window into slots and computes the statistics behind
 * each trend marker. The 24 hour and week scales fill a fixed table of value lists that
 * finishSlots turns into slots, while the period scale closes a slot whenever the day changes. All
 * of them pass their lists to slotStatistics, and trendSlots picks the scale.
 */
#include "charts/TrendStats.h"

#include <cmath>
#include <optional>

namespace glucalog {

namespace {

// Slots with no values are passed on too, so the result's index always equals the slot number.
std::vector<TrendSlot> finishSlots(const std::vector<std::vector<int>> &values, double (*xOf)(int slot))
{
    std::vector<TrendSlot> result;
    result.reserve(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        const int slot = static_cast<int>(i);
        result.push_back({slot, xOf(slot), slotStatistics(values[i])});
    }
    return result;
}

template<typename Visit>
void forEachReadingInWindow(Readings readings, const ChartWindow &window, Visit visit)
{
    for (const ReadingRecord &r : readings) {
        if (isQualifyingReading(r) && window.contains(r.takenAt))
            visit(r);
    }
}

bool within(int t, int from, int to)
{
    // The end is excluded, so a reading exactly at a meal time falls into the window that starts
    // there. A window whose end is not after its start holds nothing.
    return from <= t && t < to;
}

} // namespace

SlotStatistics slotStatistics(const std::vector<int> &values)
{
    SlotStatistics s;
    float sum = 0;
    for (const int v : values) {
        ++s.count;
        sum = sum + static_cast<float>(v);
        if (v > s.maximum)
            s.maximum = v;
        if (v < s.minimum)
            s.minimum = v;
    }
    // An empty slot leaves with its initial values, which also avoids dividing by zero below.
    if (s.count == 0)
        return s;
    s.mean = sum / static_cast<float>(s.count);
    // Extended precision, so a running total just short of a whole number is not
    // rounded up to it before the fraction is dropped.
    for (const int v : values) {
        // For 100 and 103 the mean is 101.5 and each square is 2.25: the total goes to 2, then
        // 4.25 becomes 4. The deviation is then sqrt(4 / 2), about 1.41 instead of 1.5. The
        // division is by the count, not the count less one.
        const long double deviation = v - static_cast<long double>(s.mean);
        s.squaredDeviations =
            static_cast<std::int32_t>(std::trunc(deviation * deviation + s.squaredDeviations));
    }
    s.standardDeviation =
        static_cast<float>(std::sqrt(static_cast<long double>(s.squaredDeviations) / s.count));
    return s;
}

int weekSlot(int dayOfWeek, int minute, const MealMinutes &m)
{
    const int t = minute;
    const int before = 2 * (dayOfWeek - 1);
    // The before-meal windows are tested first, so they win where meal times out of order make
    // windows overlap.
    if (within(t, m[0], m[1]) || within(t, m[2], m[3]) || within(t, m[4], m[5]))
        return before;
    if (within(t, m[1], m[2]) || within(t, m[3], m[4]) || within(t, m[5], m[6]))
        return before + 1;
    return -1;
}

std::vector<TrendSlot> trend24Hour(Readings readings, const ChartWindow &window)
{
    std::vector<std::vector<int>> values(kHour24SlotCount);
    forEachReadingInWindow(readings, window, [&](const ReadingRecord &r) {
        values[static_cast<size_t>(dt::decode(r.takenAt).hour)].push_back(r.value);
    });
    return finishSlots(values, [](int slot) { return double(slot); });
}

std::vector<TrendSlot> trendWeek(Readings readings, const ChartWindow &window, const MealMinutes &meals)
{
    std::vector<std::vector<int>> values(kWeekSlotCount);
    forEachReadingInWindow(readings, window, [&](const ReadingRecord &r) {
        const int slot = weekSlot(dt::dayOfWeek(r.takenAt), minuteOfDay(r.takenAt), meals);
        if (slot >= 0)
            values[static_cast<size_t>(slot)].push_back(r.value);
    });
    // Whole-number division recovers the day: slot 3 is 3 / 2 + 1 = 2, plus 0.75, the after-meal
    // mark of Monday.
    return finishSlots(values, [](int slot) { return slot / 2 + 1 + (slot % 2 == 0 ? 0.25 : 0.75); });
}

std::vector<TrendSlot> trendPeriod(Readings readings, const ChartWindow &window)
{
    std::vector<TrendSlot> result;
    std::vector<int> run;
    std::optional<double> runDay;
    // This needs at least one value in the run, since it reads runDay unchecked. The slot number
    // is the count of runs finished so far.
    const auto finishRun = [&] {
        result.push_back({static_cast<int>(result.size()), *runDay, slotStatistics(run)});
        run.clear();
    };
    forEachReadingInWindow(readings, window, [&](const ReadingRecord &r) {
        const double day = dt::wholeDays(r.takenAt);
        // The old run must be closed before runDay changes, or it would be placed at the new day.
        if (runDay && day != *runDay)
            finishRun();
        runDay = day;
        run.push_back(r.value);
    });
    // No later reading closes the last run, so it is closed here; with no readings the result
    // stays empty.
    if (!run.empty())
        finishRun();
    return result;
}

std::vector<TrendSlot> trendSlots(TimeScale scale, Readings readings, const ChartWindow &window,
                                  const MealMinutes &meals)
{
    switch (scale) {
    case TimeScale::Hour24: return trend24Hour(readings, window);
    case TimeScale::Week: return trendWeek(readings, window, meals);
    case TimeScale::Period: return trendPeriod(readings, window);
    }
    return {};
}

RangeColour trendMarkerColour(float mean, const ChartThresholds &thresholds)
{
    // The hypo test comes first, so red wins even if the lower target lies under the hypo limit.
    // The mean keeps its fraction: 59.5 is red with a limit of 60.
    if (mean < thresholds.hypo)
        return RangeColour::HypoRed;
    if (mean < thresholds.lower || mean > thresholds.upper)
        return RangeColour::OutOfRangeOrange;
    return RangeColour::InRangeBlue;
}

} // namespace glucalog
