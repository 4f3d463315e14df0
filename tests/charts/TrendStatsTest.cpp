/*
 * Checks how readings are grouped into the points of the trend chart and what each point holds.
 * slotStatistics condenses the values of one group; trend24Hour groups by hour, trendWeek by
 * weekday and half of the meal cycle, and trendPeriod by run of equal days. The first two return a
 * fixed number of slots, empty ones included, while trendPeriod returns a slot per run.
 * trendMarkerColour then picks the colour from the mean.
 */
#include "charts/TrendStats.h"
#include "tests/charts/ChartFixtures.h"

#include <cmath>

using namespace glucalog;
using namespace glucalog::testing;

namespace {

struct StatsCase
{
    const char *name;
    std::vector<int> values;
    int count;
    float mean;
    // A whole number, because the running sum is cut to an integer after each value.
    int squaredDeviations;
    double standardDeviation;
    int maximum, minimum;
};

class SlotStatisticsTest : public ::testing::TestWithParam<StatsCase>
{
};

struct WeekSlotCase
{
    const char *name;
    int dayOfWeek;
    const char *time;
    int slot;
};

class WeekSlotTest : public ::testing::TestWithParam<WeekSlotCase>
{
};

struct MarkerCase
{
    const char *name;
    float mean;
    RangeColour colour;
};

class TrendMarkerColourTest : public ::testing::TestWithParam<MarkerCase>
{
};

const MealMinutes kDefaultMeals = mealMinutes(TimeRecord());

// Both ends are at noon, yet trendPeriod below counts a reading taken at 08:00 on the first day:
// the window start works by whole days, not by the time it carries.
ChartWindow wholeMonth()
{
    return {at("2009-03-01 12:00"), at("2009-03-31 12:00")};
}

} // namespace

// The deviation is the root of the cut sum divided by the count, not by the count less one: 100,
// 120 and 140 give 400 + 0 + 400 = 800 and sqrt(800 / 3) = 16.33.
TEST_P(SlotStatisticsTest, TruncatesSquaredDeviationsAtEveryStep)
{
    const StatsCase &c = GetParam();
    const SlotStatistics s = slotStatistics(c.values);
    EXPECT_EQ(s.count, c.count);
    EXPECT_FLOAT_EQ(s.mean, c.mean);
    EXPECT_EQ(s.squaredDeviations, c.squaredDeviations);
    EXPECT_NEAR(s.standardDeviation, c.standardDeviation, 1e-4);
    EXPECT_EQ(s.maximum, c.maximum);
    EXPECT_EQ(s.minimum, c.minimum);
}

// lo_and_hi adds 296 * 296 twice, 175232, which does not fit in sixteen bits. An empty slot keeps
// its start values, maximum 0 and minimum 65535, and has a deviation of 0 instead of a division by
// zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, SlotStatisticsTest,
    ::testing::Values(
        StatsCase{"three_readings", {100, 120, 140}, 3, 120.0f, 800, std::sqrt(800.0 / 3), 140, 100},
        // 2.25 is stored as 2, then 2 + 2.25 as 4: sqrt(4 / 2), not sqrt(4.5 / 2).
        StatsCase{"fractions_dropped_per_step", {100, 103}, 2, 101.5f, 4, std::sqrt(2.0), 103, 100},
        // Deviations of 0.67 and 0.33 never reach a whole number.
        StatsCase{"small_deviations_vanish", {100, 101, 101}, 3, 302.0f / 3, 0, 0.0, 101, 100},
        // Four deviations of 0.25 would add up to 1 if the fraction were dropped only at the end.
        StatsCase{"quarters_never_add_up", {100, 101, 100, 101}, 4, 100.5f, 0, 0.0, 101, 100},
        StatsCase{"lo_and_hi", {9, 601}, 2, 305.0f, 175232, 296.0, 601, 9},
        StatsCase{"empty_slot", {}, 0, 0.0f, 0, 0.0, 0, 65535}),
    CaseName());

TEST(Trend24Hour, SlotsByHourWithAllTwentyFourPoints)
{
    // Hour 7 collects 100, 120 and 140 from three different days. The 300 and the 9 are left out
    // for their flags, and the reading of 28 February for its date.
    const auto set = readingSet({{"2009-03-02 07:05", 100},
                                 {"2009-03-20 07:30", 120},
                                 {"2009-03-03 00:00", 50},
                                 {"2009-03-09 07:59", 140},
                                 {"2009-03-03 23:59", 200},
                                 {"2009-03-04 07:10", 300, Control},
                                 {"2009-03-04 07:20", 9, Eating},
                                 {"2009-02-28 07:40", 300}});
    const std::vector<TrendSlot> trend = trend24Hour(*set, wholeMonth());
    ASSERT_EQ(trend.size(), 24u);
    for (int h = 0; h < 24; ++h) {
        EXPECT_EQ(trend[size_t(h)].slot, h);
        EXPECT_EQ(trend[size_t(h)].x, h);
    }
    const SlotStatistics &seven = trend[7].stats;
    EXPECT_EQ(seven.count, 3);
    EXPECT_FLOAT_EQ(seven.mean, 120.0f);
    EXPECT_EQ(seven.squaredDeviations, 800);
    EXPECT_EQ(trend[0].stats.count, 1);
    EXPECT_EQ(trend[23].stats.count, 1);
    // An hour without readings keeps its place in the list, so that the index equals the hour, and
    // merely has no marker.
    EXPECT_EQ(trend[12].stats.count, 0);
    EXPECT_FALSE(trend[12].stats.hasMarker());
    EXPECT_TRUE(seven.hasMarker());
}

// The slot is (day - 1) * 2, plus 1 after a meal, with Sunday as day 1. Wednesday at 10:59 gives 3
// * 2 + 1 = 7. The meals of a day share its two slots, and -1 keeps night readings out of the
// statistics.
TEST_P(WeekSlotTest, TestsBeforeMealWindowsThenAfterMealWindows)
{
    const WeekSlotCase &c = GetParam();
    EXPECT_EQ(weekSlot(c.dayOfWeek, minuteOfDay(*dt::parseTime(QString::fromLatin1(c.time))), kDefaultMeals),
              c.slot);
}

INSTANTIATE_TEST_SUITE_P(Cases, WeekSlotTest,
                         ::testing::Values(WeekSlotCase{"wednesday_after_breakfast", 4, "10:59", 7},
                                           WeekSlotCase{"wednesday_breakfast_starts", 4, "05:00", 6},
                                           WeekSlotCase{"early_morning_not_counted", 4, "04:59", -1},
                                           WeekSlotCase{"night_not_counted", 4, "22:00", -1},
                                           WeekSlotCase{"sunday_after_dinner", 1, "21:59", 1},
                                           WeekSlotCase{"saturday_dinner", 7, "17:00", 12},
                                           WeekSlotCase{"saturday_lunch_ends", 7, "13:59", 12},
                                           WeekSlotCase{"saturday_after_lunch", 7, "14:00", 13}),
                         CaseName());

TEST(TrendWeek, MealTimesOutOfOrderAreNotSorted)
{
    // Day 2 in slot 3 is Monday after a meal: (2 - 1) * 2 + 1.
    MealMinutes meals = kDefaultMeals;
    meals[0] = 9 * 60; // BF_Breakfast after AF_Breakfast (05:00 -> 09:00 swapped)
    meals[1] = 5 * 60;
    // [09:00, 05:00) holds nothing; 06:00 falls in the after-breakfast window [05:00, 11:00).
    EXPECT_EQ(weekSlot(2, 6 * 60, meals), 3);
    EXPECT_EQ(weekSlot(2, 4 * 60, meals), -1);
}

TEST(TrendWeek, FourteenPointsAtQuarterDays)
{
    // 2009-03-04 is a Wednesday.
    const auto set = readingSet({{"2009-03-04 10:59", 150}, {"2009-03-11 05:00", 90}, {"2009-03-04 22:00", 300}});
    const std::vector<TrendSlot> trend = trendWeek(*set, wholeMonth(), kDefaultMeals);
    ASSERT_EQ(trend.size(), 14u);
    // The day number plus a quarter for before meals and three quarters for after: slot 6 is
    // Wednesday before meals, at 4.25.
    EXPECT_EQ(trend[0].x, 1.25);
    EXPECT_EQ(trend[1].x, 1.75);
    EXPECT_EQ(trend[13].x, 7.75);
    EXPECT_EQ(trend[6].x, 4.25);
    EXPECT_EQ(trend[6].stats.count, 1);
    EXPECT_EQ(trend[6].stats.maximum, 90);
    EXPECT_EQ(trend[7].stats.count, 1);
    EXPECT_EQ(trend[7].stats.maximum, 150);
    int counted = 0;
    for (const TrendSlot &s : trend)
        counted += s.stats.count;
    // The reading at 22:00 is a night one and appears in no slot.
    EXPECT_EQ(counted, 2);
}

TEST(TrendPeriod, OnePointPerRunOfEqualDays)
{
    // The order of the entries matters. trendPeriod starts a new point when the day changes from
    // one qualifying reading to the next, so the late 90 of 1 March gets a third point instead of
    // joining the first.
    const auto set = readingSet({{"2009-03-01 08:00", 100},
                                 {"2009-03-01 12:00", 140},
                                 {"2009-03-02 08:00", 110},
                                 {"2009-03-02 09:00", 400, Expired},
                                 {"2009-03-02 10:00", 130},
                                 {"2009-03-01 20:00", 90},
                                 {"2009-04-01 08:00", 200}});
    const std::vector<TrendSlot> trend = trendPeriod(*set, wholeMonth());
    ASSERT_EQ(trend.size(), 3u);
    EXPECT_EQ(trend[0].x, at("2009-03-01 00:00"));
    EXPECT_EQ(trend[0].stats.count, 2);
    EXPECT_FLOAT_EQ(trend[0].stats.mean, 120.0f);
    // The expired reading neither counts nor breaks the run.
    EXPECT_EQ(trend[1].x, at("2009-03-02 00:00"));
    EXPECT_EQ(trend[1].stats.count, 2);
    EXPECT_EQ(trend[2].slot, 2);
    EXPECT_EQ(trend[2].x, at("2009-03-01 00:00"));
    EXPECT_EQ(trend[2].stats.count, 1);

    // A window whose first day comes after its last holds nothing.
    EXPECT_TRUE(trendPeriod(*set, {at("2009-03-05 00:00"), at("2009-03-04 00:00")}).empty());
}

// A mean equal to the hypo limit is orange, not red. That differs from rangeCategory, where a
// value of 60 against a limit of 60 already counts as Hypo.
TEST_P(TrendMarkerColourTest, MeanOnAThresholdCountsAsInside)
{
    const MarkerCase &c = GetParam();
    EXPECT_EQ(trendMarkerColour(c.mean, ChartThresholds{60, 80, 180}), c.colour);
}

INSTANTIATE_TEST_SUITE_P(Cases, TrendMarkerColourTest,
                         ::testing::Values(MarkerCase{"below_hypo", 59.5f, RangeColour::HypoRed},
                                           MarkerCase{"at_hypo", 60.0f, RangeColour::OutOfRangeOrange},
                                           MarkerCase{"below_lower", 79.9f, RangeColour::OutOfRangeOrange},
                                           MarkerCase{"at_lower", 80.0f, RangeColour::InRangeBlue},
                                           MarkerCase{"at_upper", 180.0f, RangeColour::InRangeBlue},
                                           MarkerCase{"above_upper", 180.5f, RangeColour::OutOfRangeOrange}),
                         CaseName());
