// Readings a meter sent with an impossible date are kept in the set, at
// 1899-12-30, and no chart or figure may count them: each computation over a set
// holding them counts exactly what it counts without them.

#include "ChartFixtures.h"
#include "charts/DotChart.h"
#include "charts/GlucoseStats.h"
#include "charts/PieCounts.h"
#include "charts/TrendStats.h"

#include <functional>
#include <numeric>

using namespace glucalog;
using namespace glucalog::testing;

namespace {

// How many readings a computation took in, over a window that reaches back to
// 1899-12-30 (so only the date rule can keep the undated readings out).
using Counted = std::function<int(const ReadingSet &, const ChartWindow &)>;

struct CountCase
{
    const char *name;
    Counted counted;
};

int slotCount(const std::vector<TrendSlot> &trend)
{
    return std::accumulate(trend.begin(), trend.end(), 0,
                           [](int n, const TrendSlot &s) { return n + s.stats.count; });
}

const MealMinutes kMeals = mealMinutes(TimeRecord());

int pieCount(const ReadingSet &set, DaySelection days)
{
    return countPie(set, ChartThresholds{}, kMeals, {false, true, true, true, true, true, false}, days,
                    at("2009-03-20 12:00"))
        .n();
}

class NoValidDate : public ::testing::TestWithParam<CountCase>
{
protected:
    // Hi, Lo and ordinary readings on working and non-working days; five before
    // breakfast around 08:00, enough for that hour's band.
    std::unique_ptr<ReadingSet> dated()
    {
        auto set = readingSet({{"2009-03-02 08:00", 601}, {"2009-03-03 08:10", 9}, {"2009-03-04 08:20", 140},
                               {"2009-03-05 08:30", 250}, {"2009-03-06 08:40", 95}, {"2009-03-07 10:00", 180},
                               {"2009-03-08 12:00", 70}});
        for (int i = 0; i < 5; ++i)
            set->records[size_t(i)].beforeMeal = 1;
        set->records[5].afterMeal = 1;
        return set;
    }

    // The same with undated readings among them: one as the meter's decoder
    // stores it (00:00), one from a file line "1899-12-30 08:00" before breakfast,
    // both with values that would show.
    std::unique_ptr<ReadingSet> withUndated()
    {
        auto set = dated();
        const auto insert = [&set](int at, DateTime takenAt, int value, bool beforeMeal) {
            for (int i = set->count; i > at; --i)
                set->records[size_t(i)] = set->records[size_t(i - 1)];
            set->records[size_t(at)] = ReadingRecord();
            set->records[size_t(at)].takenAt = takenAt;
            set->records[size_t(at)].value = std::int16_t(value);
            set->records[size_t(at)].beforeMeal = beforeMeal ? 1 : 0;
            ++set->count;
        };
        insert(0, kNoValidDate, 601, false);
        insert(3, *dt::encodeTime(8, 0), 40, true);
        return set;
    }
};

TEST_P(NoValidDate, CountsOnlyTheDatedReadings)
{
    const ChartWindow window{kNoValidDate, at("2009-03-09 00:00")};
    const auto plain = dated();
    const auto mixed = withUndated();
    const int expected = GetParam().counted(*plain, window);
    EXPECT_GT(expected, 0);
    EXPECT_EQ(GetParam().counted(*mixed, window), expected);
}

INSTANTIATE_TEST_SUITE_P(
    EveryComputation, NoValidDate,
    ::testing::Values(
        CountCase{"Trend24Hour", [](const ReadingSet &s, const ChartWindow &w) { return slotCount(trend24Hour(s, w)); }},
        CountCase{"TrendWeek",
                  [](const ReadingSet &s, const ChartWindow &w) { return slotCount(trendWeek(s, w, kMeals)); }},
        CountCase{"TrendPeriod", [](const ReadingSet &s, const ChartWindow &w) { return slotCount(trendPeriod(s, w)); }},
        CountCase{"Dots24Hour",
                  [](const ReadingSet &s, const ChartWindow &w) { return int(dotPoints(TimeScale::Hour24, s, w).size()); }},
        CountCase{"DotsWeek",
                  [](const ReadingSet &s, const ChartWindow &w) { return int(dotPoints(TimeScale::Week, s, w).size()); }},
        CountCase{"DotsPeriod",
                  [](const ReadingSet &s, const ChartWindow &w) { return int(dotPoints(TimeScale::Period, s, w).size()); }},
        CountCase{"PieAllDays", [](const ReadingSet &s, const ChartWindow &) { return pieCount(s, DaySelection::All); }},
        CountCase{"PieNonWorkingDays",
                  [](const ReadingSet &s, const ChartWindow &) { return pieCount(s, DaySelection::NonWorking); }},
        CountCase{"Statistics",
                  [](const ReadingSet &s, const ChartWindow &w) {
                      const auto stats = glucoseStats(s, w, ChartThresholds{});
                      return stats ? stats->n : 0;
                  }},
        CountCase{"HourlyBands",
                  [](const ReadingSet &s, const ChartWindow &w) {
                      int n = 0;
                      for (const HourlyBand &h : hourlyBands(s, w))
                          n += h.n;
                      return n;
                  }},
        CountCase{"MealPairs",
                  [](const ReadingSet &s, const ChartWindow &w) {
                      int n = 0;
                      for (const MealPair &m : mealPairs(s, w, kMeals))
                          n += m.before.n + m.after.n;
                      return n;
                  }}),
    CaseName());

TEST(NoValidDateSpan, ThePieAndTheIntervalListNameOnlyDatedDays)
{
    auto set = readingSet({{"2009-03-02 07:00", 120}, {"2009-03-09 12:00", 95}});
    set->records[2].takenAt = kNoValidDate;
    set->records[2].value = 130;
    set->count = 3;
    set->recomputeFirstLast(at("2009-03-20 12:00"));
    EXPECT_DOUBLE_EQ(set->firstDateTime, at("2009-03-02 07:00"));
    EXPECT_DOUBLE_EQ(set->lastDateTime, at("2009-03-09 12:00"));

    const PieCounts pie = countPie(*set, ChartThresholds{}, kMeals, {}, DaySelection::All, at("2009-03-20 12:00"));
    EXPECT_DOUBLE_EQ(pie.first, at("2009-03-02 07:00"));

    // A set of undated readings only has no span: "All" leaves the pickers alone.
    for (int i = 0; i < 2; ++i)
        set->records[size_t(i)].takenAt = kNoValidDate;
    set->recomputeFirstLast(at("2009-03-20 12:00"));
    EXPECT_FALSE(set->hasPeriod());
    const PickerDates pickers{at("2009-01-01 09:00"), at("2009-01-31 09:00")};
    const PickerDates all = applyDataInterval(int(DataInterval::All), pickers, at("2009-03-20 12:00"), *set);
    EXPECT_DOUBLE_EQ(all.first, pickers.first);
}

} // namespace
