/*
 * Checks how readings are sorted into the pies: a value falls into one of four range categories, a
 * time of day into a meal window, and countPie combines both for the chosen days. The category and
 * window rules are tested first with tables of boundary values, then countPie is run on small sets
 * whose readings each land in a known cell. These tests share the default meal times, one set of
 * limits and the default working days, so a change to a default in TimeRecord or UserRecord can
 * change their results. The slice colours are checked last.
 */
#include "charts/PieCounts.h"
#include "support/Contrast.h"
#include "tests/charts/ChartFixtures.h"

using namespace glucalog;
using namespace glucalog::testing;

namespace {

// The name becomes part of the test's name through CaseName, so it must be unique within its table
// and hold only letters, digits and underscores.
struct CategoryCase
{
    const char *name;
    int value;
    RangeCategory category;
};

class RangeCategoryTest : public ::testing::TestWithParam<CategoryCase>
{
};

struct WindowCase
{
    const char *name;
    const char *time;
    MealWindow window;
};

class MealWindowTest : public ::testing::TestWithParam<WindowCase>
{
};

// The cases below count on these defaults: breakfast windows from 05:00 and 09:00, before lunch
// from 11:00, after dinner from 19:00 and night from 22:00.
const MealMinutes kDefaultMeals = mealMinutes(TimeRecord());
// In the order hypo limit, lower target, upper target.
const ChartThresholds kThresholds{60, 80, 180};
const std::array<bool, 7> kMondayToFriday = UserRecord().workingDays;

} // namespace

// The order of the tests decides where a limit itself belongs: both targets count as Within, while
// the hypo limit counts as Hypo. So 80 and 180 are Within, 79 and 61 are Below, and 60 is Hypo.
TEST_P(RangeCategoryTest, TestsAboveWithinBelowThenHypo)
{
    const CategoryCase &c = GetParam();
    EXPECT_EQ(rangeCategory(c.value, kThresholds), c.category);
}

INSTANTIATE_TEST_SUITE_P(Cases, RangeCategoryTest,
                         ::testing::Values(CategoryCase{"lo", 9, RangeCategory::Hypo},
                                           CategoryCase{"at_hypo", 60, RangeCategory::Hypo},
                                           CategoryCase{"above_hypo", 61, RangeCategory::Below},
                                           CategoryCase{"below_lower", 79, RangeCategory::Below},
                                           CategoryCase{"at_lower", 80, RangeCategory::Within},
                                           CategoryCase{"at_upper", 180, RangeCategory::Within},
                                           CategoryCase{"above_upper", 181, RangeCategory::Above},
                                           CategoryCase{"hi", 601, RangeCategory::Above}),
                         CaseName());

TEST(RangeCategory, LowerTargetAtOrBelowHypoLeavesBelowEmpty)
{
    // The hypo limit of 80 lies above the lower target of 70. Within is tested before Hypo, so 75
    // is Within although it is under the hypo limit; 69 misses the target and, not being above 80,
    // goes straight to Hypo.
    const ChartThresholds odd{80, 70, 180};
    EXPECT_EQ(rangeCategory(75, odd), RangeCategory::Within);
    EXPECT_EQ(rangeCategory(69, odd), RangeCategory::Hypo);
    EXPECT_EQ(rangeCategory(80, odd), RangeCategory::Within);
}

TEST_P(MealWindowTest, FirstMatchingWindowElseNight)
{
    const WindowCase &c = GetParam();
    EXPECT_EQ(mealWindow(minuteOfDay(*dt::parseTime(QString::fromLatin1(c.time))), kDefaultMeals), c.window);
}

// A window includes its start and excludes its end: 10:59 is still after breakfast and 11:00 is
// before lunch. Night is what no window claims, which is how it covers both 22:00 and 04:59 across
// midnight.
INSTANTIATE_TEST_SUITE_P(Cases, MealWindowTest,
                         ::testing::Values(WindowCase{"breakfast_starts", "05:00", MealWindow::BeforeBreakfast},
                                           WindowCase{"before_lunch_starts", "11:00", MealWindow::BeforeLunch},
                                           WindowCase{"after_breakfast_ends", "10:59", MealWindow::AfterBreakfast},
                                           WindowCase{"after_lunch", "14:00", MealWindow::AfterLunch},
                                           WindowCase{"before_dinner", "18:59", MealWindow::BeforeDinner},
                                           WindowCase{"after_dinner_ends", "21:59", MealWindow::AfterDinner},
                                           WindowCase{"night_starts", "22:00", MealWindow::Night},
                                           WindowCase{"early_morning", "04:59", MealWindow::Night}),
                         CaseName());

TEST(MealWindow, TimesOutOfOrderAreNotSorted)
{
    MealMinutes meals = kDefaultMeals;
    meals[6] = 18 * 60; // Night 18:00, before AF_Dinner 19:00
    EXPECT_EQ(mealWindow(17 * 60 + 30, meals), MealWindow::BeforeDinner);
    // 18:30 is past the new start of night but stays before dinner, because that window ends where
    // AF_Dinner starts and night is considered last.
    EXPECT_EQ(mealWindow(18 * 60 + 30, meals), MealWindow::BeforeDinner);
    // [19:00, 18:00) holds nothing: the evening falls to the night pie.
    EXPECT_EQ(mealWindow(19 * 60 + 30, meals), MealWindow::Night);

    // Starts again from the defaults so that the early night does not affect the breakfast cases.
    meals = kDefaultMeals;
    meals[0] = 10 * 60; // BF_Breakfast 10:00, after AF_Breakfast 09:00
    // [10:00, 09:00) is empty, so no time is before breakfast. After breakfast still runs from
    // 09:00 to 11:00 and takes both times, while 06:00 falls to the night.
    EXPECT_EQ(mealWindow(9 * 60 + 30, meals), MealWindow::AfterBreakfast);
    EXPECT_EQ(mealWindow(10 * 60 + 30, meals), MealWindow::AfterBreakfast);
    EXPECT_EQ(mealWindow(6 * 60, meals), MealWindow::Night);
}

TEST(SharePercent, TruncatesAndNeverDividesByZero)
{
    EXPECT_EQ(sharePercent(5, 20), 25);
    EXPECT_EQ(sharePercent(3, 20), 15);
    EXPECT_EQ(sharePercent(10, 20), 50);
    EXPECT_EQ(sharePercent(2, 20), 10);
    EXPECT_EQ(sharePercent(1, 3), 33);
    // 66.67 is cut to 66, so shares need not add up to 100: one third and two thirds give 33 + 66
    // = 99.
    EXPECT_EQ(sharePercent(2, 3), 66);
    EXPECT_EQ(sharePercent(0, 0), 0);
}

// 2009-03-01 and 2009-03-08 are Sundays, 2009-03-02 a Monday.
TEST(CountPie, DaySelectionFiltersButDatesCoverEveryQualifyingReading)
{
    // The four plain readings land in four different categories. The control test and the eating
    // record are the earliest and the latest entries, so counting either would move the first or
    // last date.
    const auto set = readingSet({{"2009-03-02 07:00", 200},
                                 {"2009-03-02 12:00", 120},
                                 {"2009-03-01 23:00", 50},
                                 {"2009-03-08 10:00", 70},
                                 {"2009-02-20 10:00", 300, Control},
                                 {"2009-03-20 10:00", 9, Eating},
                                 {"2009-03-03 15:00", 120, Expired}});
    const DateTime now = at("2009-04-01 09:00");

    const PieCounts working = countPie(*set, kThresholds, kDefaultMeals, kMondayToFriday, DaySelection::Working, now);
    EXPECT_EQ(working.n(), 2);
    EXPECT_EQ(working.count(MealWindow::BeforeBreakfast, RangeCategory::Above), 1);
    EXPECT_EQ(working.count(MealWindow::BeforeLunch, RangeCategory::Within), 1);
    EXPECT_EQ(working.total(RangeCategory::Above), 1);
    EXPECT_EQ(working.total(RangeCategory::Within), 1);
    // Both dates belong to Sunday readings that the working-day pie leaves out: the span is taken
    // before the day selection is applied.
    EXPECT_EQ(working.first, at("2009-03-01 23:00"));
    EXPECT_EQ(working.last, at("2009-03-08 10:00"));

    const PieCounts sundays =
        countPie(*set, kThresholds, kDefaultMeals, kMondayToFriday, DaySelection::NonWorking, now);
    EXPECT_EQ(sundays.n(), 2);
    // 23:00 is past the start of night at 22:00, and 50 is under the hypo limit of 60.
    EXPECT_EQ(sundays.count(MealWindow::Night, RangeCategory::Hypo), 1);
    EXPECT_EQ(sundays.count(MealWindow::AfterBreakfast, RangeCategory::Below), 1);
    EXPECT_EQ(sundays.first, working.first);
    EXPECT_EQ(sundays.last, working.last);

    const PieCounts all = countPie(*set, kThresholds, kDefaultMeals, kMondayToFriday, DaySelection::All, now);
    EXPECT_EQ(all.n(), 4);
    EXPECT_EQ(all.totals, (std::array<std::int32_t, 4>{1, 1, 1, 1}));

    // Every day a working day: the non-working pie is empty, its dates are not.
    std::array<bool, 7> everyDay;
    // The array has no defined contents until it is filled.
    everyDay.fill(true);
    const PieCounts none = countPie(*set, kThresholds, kDefaultMeals, everyDay, DaySelection::NonWorking, now);
    EXPECT_EQ(none.n(), 0);
    EXPECT_EQ(none.first, working.first);
    EXPECT_EQ(none.last, working.last);
}

TEST(CountPie, NothingQualifyingLeavesNowAndDayZero)
{
    const auto set = readingSet({{"2009-03-02 07:00", 200, Control},
                                 {"2009-03-03 07:00", 200, Expired},
                                 {"2009-03-04 07:00", 9, Eating}});
    const DateTime now = at("2009-04-01 09:00");
    const PieCounts counts = countPie(*set, kThresholds, kDefaultMeals, kMondayToFriday, DaySelection::All, now);
    EXPECT_EQ(counts.n(), 0);
    // With nothing to count, first is later than last, so the two dates describe a span only if
    // some reading qualified.
    EXPECT_EQ(counts.first, now);
    EXPECT_EQ(dt::format(counts.last, QStringLiteral("yyyy-mm-dd")), "1899-12-30");
}

TEST(CountPie, CategoryDoesNotDependOnTheDisplayUnit)
{
    // Limits 50 / 100 / 180 mg/dL as the patient editor holds them in mmol/L.
    UserRecord mmolPatient;
    // The float nearest to 100 mg/dL in mmol/L lies slightly under the exact value. Converted back
    // it is just below 100, and cutting it to 99 would move the reading of 99 from Below to
    // Within.
    mmolPatient.hypoLimit = static_cast<float>(50 * 0.05552470849528039496);
    mmolPatient.lowerTarget = 5.5524707f;
    mmolPatient.upperTarget = static_cast<float>(180 * 0.05552470849528039496);
    UserRecord mgdlPatient;
    mgdlPatient.hypoLimit = 50;
    mgdlPatient.lowerTarget = 100;
    mgdlPatient.upperTarget = 180;

    const auto set = readingSet({{"2009-03-02 07:00", 99}, {"2009-03-02 08:00", 100}});
    // The readings are the same mg/dL values in both rounds; only the unit of the patient's limits
    // changes, and the flag has to match it.
    for (const auto &[patient, mmol] : {std::pair{mmolPatient, true}, std::pair{mgdlPatient, false}}) {
        const PieCounts counts = countPie(*set, chartThresholds(patient, mmol), kDefaultMeals, kMondayToFriday,
                                          DaySelection::All, at("2009-04-01 09:00"));
        EXPECT_EQ(counts.total(RangeCategory::Below), 1) << mmol;
        EXPECT_EQ(counts.total(RangeCategory::Within), 1) << mmol;
    }
}

// High contrast: each slice stands out at 3 : 1 or more from the white and the
// grey cells behind the pies, in its usual hue; the white slice turns a grey.
TEST(PieColours, HighContrastSlicesStandOutAtThreeToOneInTheSameHue)
{
    constexpr std::uint32_t kWhite = 0xFFFFFF;
    constexpr std::uint32_t kGreyCell = 0xEBEBEB;
    for (int c = 0; c < kRangeCategoryCount; ++c) {
        SCOPED_TRACE(c);
        const std::uint32_t high = rangeCategoryRgb(RangeCategory(c), true);
        const std::uint32_t usual = rangeCategoryRgb(RangeCategory(c));
        // The usual white slice would reach only 1 : 1 against white. A slice darker than both
        // backgrounds has less contrast with the grey cell, which makes that the stricter check.
        EXPECT_GE(test::contrastRatio(high, kWhite), 3.0);
        EXPECT_GE(test::contrastRatio(high, kGreyCell), 3.0);
        EXPECT_NEAR(test::hueOf(high), test::hueOf(usual), 2.0);
        // Comparing with the earlier categories alone covers each pair once.
        for (int other = 0; other < c; ++other)
            EXPECT_NE(high, rangeCategoryRgb(RangeCategory(other), true));
    }
    // Without the second argument the usual colours apply, and the high-contrast set must leave
    // these as they are.
    EXPECT_EQ(rangeCategoryRgb(RangeCategory::Hypo), kWhite);
    EXPECT_EQ(rangeCategoryRgb(RangeCategory::Above), 0xFFD21Du);
}
