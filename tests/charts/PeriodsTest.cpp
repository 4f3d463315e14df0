/*
 * Checks which days and readings a chart covers. Windows are compared by whole days, readings are
 * filtered by their marks, and a choice in the interval list moves the two pickers, whose dates
 * then form a window. The last test covers the meal times as minutes of the day. Dates are written
 * as text and converted through the fixtures.
 */
#include "charts/Periods.h"
#include "tests/charts/ChartFixtures.h"

using namespace glucalog;
using namespace glucalog::testing;

namespace {

struct WindowCase
{
    const char *name;
    // The window's two ends, then the reading tested against them.
    const char *first, *last, *reading;
    bool inside;
};

class ChartWindowTest : public ::testing::TestWithParam<WindowCase>
{
};

struct IntervalCase
{
    const char *name;
    // Index in the interval list: 0 to 2 are one to three weeks, 3 to 6 are one, two, three and
    // six months, 7 is a year.
    int entry;
    const char *today;
    const char *expectedFirstDay;
};

class DataIntervalTest : public ::testing::TestWithParam<IntervalCase>
{
};

// Cuts off the time of day, so that comparisons look at the date alone.
QString day(DateTime value)
{
    return dt::format(value, QStringLiteral("yyyy-mm-dd"));
}

} // namespace

TEST_P(ChartWindowTest, ComparesWholeDaysBothEndsIncluded)
{
    const WindowCase &c = GetParam();
    // A single-day window from 23:00 to 01:00 still holds noon, as only the days are compared;
    // with the first day after the last, nothing fits.
    EXPECT_EQ(ChartWindow({at(c.first), at(c.last)}).contains(at(c.reading)), c.inside);
}

// The pickers' times of day (14:00 and 08:00) must not cut into either end day.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChartWindowTest,
    ::testing::Values(
        WindowCase{"first_day_just_after_midnight", "2009-03-08 14:00", "2009-03-15 08:00", "2009-03-08 00:05", true},
        WindowCase{"last_day_late_evening", "2009-03-08 14:00", "2009-03-15 08:00", "2009-03-15 23:59", true},
        WindowCase{"day_before_first", "2009-03-08 14:00", "2009-03-15 08:00", "2009-03-07 23:59", false},
        WindowCase{"day_after_last", "2009-03-08 14:00", "2009-03-15 08:00", "2009-03-16 00:00", false},
        WindowCase{"single_day_window", "2009-03-10 23:00", "2009-03-10 01:00", "2009-03-10 12:00", true},
        WindowCase{"first_after_last_holds_nothing", "2009-03-16 00:00", "2009-03-15 23:59", "2009-03-15 12:00",
                   false}),
    CaseName());

TEST(QualifyingReading, SkipsControlExpiredAndEatingButKeepsLoAndHi)
{
    const auto set = readingSet({{"2009-03-01 08:00", 9},
                                 {"2009-03-01 09:00", 601},
                                 {"2009-03-01 10:00", 120, Control},
                                 {"2009-03-01 11:00", 120, Expired},
                                 {"2009-03-01 12:00", 9, Eating}});
    // A copy of the Lo reading with both meal marks set: these do not disqualify it, whereas the
    // eating mark drops records[4], which has the same value.
    ReadingRecord afterMeal = set->records[0];
    afterMeal.afterMeal = 1;
    afterMeal.beforeMeal = 1;
    EXPECT_TRUE(isQualifyingReading(set->records[0]));
    EXPECT_TRUE(isQualifyingReading(set->records[1]));
    EXPECT_FALSE(isQualifyingReading(set->records[2]));
    EXPECT_FALSE(isQualifyingReading(set->records[3]));
    EXPECT_FALSE(isQualifyingReading(set->records[4]));
    EXPECT_TRUE(isQualifyingReading(afterMeal));
}

TEST_P(DataIntervalTest, StepsBackFromToday)
{
    const IntervalCase &c = GetParam();
    // These entries count back from today and take nothing from the set, so an empty one will do.
    const auto set = readingSet({});
    // The pickers start in 2000, far from every expected date, so a date that was not moved shows
    // at once. That is how entry -1 is recognised: the first date stays at 2000-01-01 while the
    // last still goes to today.
    const PickerDates dates = applyDataInterval(c.entry, {at("2000-01-01 00:00"), at("2000-01-02 00:00")},
                                                at(c.today), *set);
    EXPECT_EQ(day(dates.last), day(at(c.today)));
    // Months step by calendar and keep the day where they can; otherwise it becomes the last day
    // of the target month. One month back from 31 March is 28 February, or 29 February in 2008.
    EXPECT_EQ(day(dates.first), QString::fromLatin1(c.expectedFirstDay));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DataIntervalTest,
    ::testing::Values(IntervalCase{"week", 0, "2009-03-15 10:00", "2009-03-08"},
                      IntervalCase{"two_weeks", 1, "2009-03-15 10:00", "2009-03-01"},
                      IntervalCase{"three_weeks", 2, "2009-03-15 10:00", "2009-02-22"},
                      IntervalCase{"month_keeps_day", 3, "2009-03-15 10:00", "2009-02-15"},
                      IntervalCase{"month_clamped_to_february", 3, "2009-03-31 10:00", "2009-02-28"},
                      IntervalCase{"month_clamped_to_leap_february", 3, "2008-03-31 10:00", "2008-02-29"},
                      IntervalCase{"two_months_clamped", 4, "2009-04-30 10:00", "2009-02-28"},
                      IntervalCase{"three_months_over_new_year", 5, "2009-01-31 10:00", "2008-10-31"},
                      IntervalCase{"three_months_clamped", 5, "2009-05-31 10:00", "2009-02-28"},
                      IntervalCase{"six_months_clamped", 6, "2009-08-31 10:00", "2009-02-28"},
                      IntervalCase{"year_from_leap_day", 7, "2008-02-29 10:00", "2007-02-28"},
                      IntervalCase{"entry_outside_list_keeps_first", -1, "2009-03-15 10:00", "2000-01-01"}),
    CaseName());

TEST(DataInterval, PickersKeepTheirTimeOfDay)
{
    const auto set = readingSet({});
    const PickerDates dates =
        applyDataInterval(3, {at("2001-05-05 07:15"), at("2001-06-06 16:40")}, at("2009-03-31 10:00"), *set);
    // The date comes from the interval and the time from the same picker before the change, 07:15
    // and 16:40. Today's own 10:00 appears in neither.
    EXPECT_EQ(dt::format(dates.first, QStringLiteral("yyyy-mm-dd hh:nn")), "2009-02-28 07:15");
    EXPECT_EQ(dt::format(dates.last, QStringLiteral("yyyy-mm-dd hh:nn")), "2009-03-31 16:40");
}

TEST(DataInterval, AllTakesTheSetsSpanNotToday)
{
    // The earliest reading is listed last, so the span cannot be taken from the first and last
    // records.
    const auto set = readingSet({{"2008-12-01 12:00", 100}, {"2009-01-20 21:30", 100}, {"2008-11-02 08:10", 100}});
    const PickerDates dates =
        applyDataInterval(int(DataInterval::All), {at("2001-05-05 07:15"), at("2001-06-06 16:40")},
                          at("2009-03-31 10:00"), *set);
    EXPECT_EQ(day(dates.first), "2008-11-02");
    EXPECT_EQ(day(dates.last), "2009-01-20");
    // Used as a window, the new dates cover both end days in full, whatever time the pickers show.
    const ChartWindow window{dates.first, dates.last};
    EXPECT_TRUE(window.contains(at("2008-11-02 00:00")));
    EXPECT_TRUE(window.contains(at("2009-01-20 23:59")));
    EXPECT_FALSE(window.contains(at("2009-01-21 00:00")));
}

TEST(MealMinutes, DropSecondsAndFallBackPerSlot)
{
    TimeRecord times;
    times.BF_Breakfast = QStringLiteral("06:30:59");
    times.AF_Lunch = QStringLiteral("not a time");
    times.Night = QStringLiteral("23:05");
    // 06:30:59 becomes 6 x 60 + 30 = 390 and 23:05 becomes 1385. The unreadable lunch time falls
    // back to its own default of 840, or 14:00, without affecting the other slots.
    EXPECT_EQ(mealMinutes(times), (MealMinutes{390, 540, 660, 840, 1020, 1140, 1385}));
}
