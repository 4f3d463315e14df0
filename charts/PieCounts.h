#pragma once

#include "charts/Periods.h"
#include "charts/Thresholds.h"

#include <array>
#include <cstdint>

namespace glucalog {

// The values are the stored day selection codes.
enum class DaySelection { Working = 0, NonWorking = 1, All = 2 };

// In slice order: above, below, within, hypoglycaemia.
enum class RangeCategory { Above = 0, Below, Within, Hypo };
constexpr int kRangeCategoryCount = 4;

// The seven small pies, in the order their windows are tested.
enum class MealWindow { BeforeBreakfast = 0, AfterBreakfast, BeforeLunch, AfterLunch, BeforeDinner, AfterDinner, Night };
constexpr int kMealWindowCount = 7;

// Tested above, within, below, else hypoglycaemia: a lower target at or below
// the hypo threshold leaves "below" empty.
RangeCategory rangeCategory(int value, const ChartThresholds &thresholds);

// The pie of a reading at `minute` of the day: the first window [from, to) of
// the meal times that holds it, else the night pie (also any gap left by meal
// times out of order).
MealWindow mealWindow(int minute, const MealMinutes &meals);

// Slice colours, 0xRRGGBB. High contrast keeps each hue in a shade that stands
// out at 3 : 1 or more from the white and the grey behind the pies; the white
// hypoglycaemia slice becomes dark grey.
std::uint32_t rangeCategoryRgb(RangeCategory category, bool highContrast = false);

struct PieCounts
{
    std::array<std::array<std::int32_t, kRangeCategoryCount>, kMealWindowCount> windows{};
    std::array<std::int32_t, kRangeCategoryCount> totals{};
    // Earliest and latest qualifying reading of any day, whatever the selection;
    // now and 0 when there is none.
    DateTime first = 0.0;
    DateTime last = 0.0;

    std::int32_t count(MealWindow window, RangeCategory category) const
    {
        return windows[size_t(window)][size_t(category)];
    }
    std::int32_t total(RangeCategory category) const { return totals[size_t(category)]; }
    // N: the sum of the four totals.
    std::int32_t n() const;
};

// One pass over the qualifying readings of the whole set; workingDays is Sunday first.
PieCounts countPie(Readings readings, const ChartThresholds &thresholds, const MealMinutes &meals,
                   const std::array<bool, 7> &workingDays, DaySelection days, DateTime now);
inline PieCounts countPie(const ReadingSet &set, const ChartThresholds &thresholds, const MealMinutes &meals,
                          const std::array<bool, 7> &workingDays, DaySelection days, DateTime now)
{
    return countPie(readingsOf(set), thresholds, meals, workingDays, days, now);
}

// count * 100 / n in whole-number division (1 of 3 is 33); 0 when n is 0.
int sharePercent(int count, int n);

} // namespace glucalog
