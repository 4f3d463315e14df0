/*
 * Sorts readings into the range categories of the meal-time pies and the overall pie. countPie
 * makes a single pass: it drops readings that do not qualify, widens the date range, applies the
 * day selection, then adds one to a meal window and to the matching total. Each total therefore
 * equals the sum of its category over the windows.
 */
#include "charts/PieCounts.h"

namespace glucalog {

RangeCategory rangeCategory(int value, const ChartThresholds &thresholds)
{
    if (value > thresholds.upper)
        return RangeCategory::Above;
    if (thresholds.lower <= value && value <= thresholds.upper)
        return RangeCategory::Within;
    // With hypo 60 and lower 100, a value of 60 is hypoglycaemia, 61 is below and 100 is within.
    if (thresholds.hypo < value && value < thresholds.lower)
        return RangeCategory::Below;
    return RangeCategory::Hypo;
}

MealWindow mealWindow(int minute, const MealMinutes &meals)
{
    // The loop stops one short because each window needs the next meal time as its end.
    for (int w = 0; w < kMealWindowCount - 1; ++w) {
        if (meals[size_t(w)] <= minute && minute < meals[size_t(w) + 1])
            return static_cast<MealWindow>(w);
    }
    return MealWindow::Night;
}

std::uint32_t rangeCategoryRgb(RangeCategory category, bool highContrast)
{
    switch (category) {
    case RangeCategory::Above: return highContrast ? 0x9A7E11 : 0xFFD21D;
    case RangeCategory::Below: return 0xD30B0B;
    case RangeCategory::Within: return highContrast ? 0x0F80DE : 0x118DF6;
    case RangeCategory::Hypo: break;
    }
    return highContrast ? 0x595959 : 0xFFFFFF;
}

std::int32_t PieCounts::n() const
{
    std::int32_t sum = 0;
    for (const std::int32_t t : totals)
        sum += t;
    return sum;
}

PieCounts countPie(Readings readings, const ChartThresholds &thresholds, const MealMinutes &meals,
                   const std::array<bool, 7> &workingDays, DaySelection days, DateTime now)
{
    PieCounts counts;
    // The starting values let the first reading replace them, but a reading later than now never
    // moves first.
    counts.first = now;
    counts.last = 0.0;
    for (const ReadingRecord &r : readings) {
        if (!isQualifyingReading(r))
            continue;
        // The dates cover every qualifying reading, before the day test.
        if (r.takenAt < counts.first)
            counts.first = r.takenAt;
        if (r.takenAt > counts.last)
            counts.last = r.takenAt;

        // dayOfWeek counts from 1 for Sunday, the array from 0.
        const bool working = workingDays[size_t(dt::dayOfWeek(r.takenAt) - 1)];
        if ((days == DaySelection::Working && !working) || (days == DaySelection::NonWorking && working))
            continue;

        const size_t window = size_t(mealWindow(minuteOfDay(r.takenAt), meals));
        const size_t category = size_t(rangeCategory(r.value, thresholds));
        ++counts.windows[window][category];
        ++counts.totals[category];
    }
    return counts;
}

int sharePercent(int count, int n)
{
    // Dropped fractions mean that shares need not add up to 100: three counts of 1 give 33 each.
    return n == 0 ? 0 : count * 100 / n;
}

} // namespace glucalog
