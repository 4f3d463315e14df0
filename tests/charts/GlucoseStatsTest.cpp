/*
 * Checks the figures computed from a set of readings and a window of days: averages and spread,
 * band shares, meal figures, risk indices and hourly bands. Most tests build a small set, run it
 * through the statistics and compare with numbers that can be worked out by hand. Marks that the
 * set builder does not offer, such as the meal marks, are written into the records afterwards by
 * index, so the order of the readings in those sets matters.
 */
#include "charts/GlucoseStats.h"

#include "ChartFixtures.h"

#include <gtest/gtest.h>

namespace glucalog {
namespace {

using testing::at;
using testing::readingSet;

// A window over the set's own first and last date-time, for tests where the choice of days is not
// the point. It relies on both fields being filled, which readingSet() does and a set built by
// hand must do itself.
ChartWindow spanOf(const ReadingSet &set)
{
    return {set.firstDateTime, set.lastDateTime};
}

// Expected risk values were computed separately (python3, math.log / **),
// not with the code under test.
TEST(GlucoseStats, SmallSetFiguresIgnoreMarkedReadingsAndOtherDays)
{
    // Five readings count: 120, 200, 100, 160 and 140. The three marked ones carry extreme values,
    // so letting one in would visibly move the mean, minimum or maximum; the 300 lies a day after
    // the window.
    const auto set = readingSet({{"2026-03-01 08:00", 120},
                                 {"2026-03-01 12:00", 200},
                                 {"2026-03-01 13:00", 9, testing::Eating},
                                 {"2026-03-02 07:30", 100},
                                 {"2026-03-02 09:00", 30, testing::Control},
                                 {"2026-03-02 10:00", 500, testing::Expired},
                                 {"2026-03-03 18:15", 160},
                                 {"2026-03-04 22:00", 140},
                                 {"2026-03-05 08:00", 300}});
    // The window's times of day would cut off 08:00 on the first day and 22:00 on the last if they
    // were compared, yet both readings count.
    const auto s = glucoseStats(*set, {at("2026-03-01 23:59"), at("2026-03-04 00:00")}, ChartThresholds{});
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->n, 5);
    // Both end days are included, 1 to 4 March, so perDay is 5 / 4 = 1.25.
    EXPECT_EQ(s->days, 4);
    EXPECT_EQ(s->daysWithReadings, 4);
    EXPECT_DOUBLE_EQ(s->perDay, 1.25);
    EXPECT_DOUBLE_EQ(s->mean, 144.0);
    ASSERT_TRUE(s->sd && s->cv);
    // Sample deviation with divisor n - 1: the squared distances from 144 add up to 5920, and the
    // root of 5920 / 4 is 38.47. The next figure is this as a percentage of the mean.
    EXPECT_NEAR(*s->sd, 38.47076812334269, 1e-9);
    EXPECT_NEAR(*s->cv, 26.715811196765753, 1e-9);
    EXPECT_DOUBLE_EQ(s->median, 140.0);
    EXPECT_EQ(s->min.value, 100);
    EXPECT_EQ(s->min.at, at("2026-03-02 07:30"));
    EXPECT_EQ(s->max.value, 200);
    EXPECT_EQ(s->max.at, at("2026-03-01 12:00"));
    // Shares in percent, lowest band first: four of the five readings are in range and the 200 is
    // high.
    EXPECT_EQ(s->bands, (std::array<int, 5>{0, 0, 80, 20, 0}));
    EXPECT_EQ(s->inTarget, 100); // default target 100 ... 400
    EXPECT_EQ(s->below70, 0);

    const auto even = readingSet({{"2026-03-01 08:00", 100}, {"2026-03-01 09:00", 151}});
    // An even count takes the middle of the two central values, (100 + 151) / 2, and keeps the
    // half.
    EXPECT_DOUBLE_EQ(glucoseStats(*even, spanOf(*even), {})->median, 125.5);
    const auto one = readingSet({{"2026-03-01 08:00", 100}});
    // One reading leaves n - 1 at zero, so there is no deviation to report.
    EXPECT_FALSE(glucoseStats(*one, spanOf(*one), {})->sd.has_value());
}

TEST(GlucoseStats, EmptyWindowGivesNoFigures)
{
    const auto set = readingSet({{"2026-03-01 08:00", 120}, {"2026-03-01 09:00", 9, testing::Eating}});
    // No reading in the window gives an empty result rather than figures of zero. The second call
    // gets the same from a set that holds nothing at all.
    EXPECT_FALSE(glucoseStats(*set, {at("2026-03-02 00:00"), at("2026-03-09 00:00")}, {}).has_value());
    EXPECT_FALSE(glucoseStats(ReadingSet(), {at("2026-03-02 00:00"), at("2026-03-09 00:00")}, {}).has_value());
}

TEST(GlucoseStats, BandEdgesAndHiLo)
{
    const struct
    {
        // The stored number, where 9 stands for Lo and 601 for Hi. The band follows from it, while
        // sums use the counted value: 9 counts as 20 and 601 as 600, but a real 10 stays 10.
        int held;
        GlucoseBand band;
        int counted;
    } cases[] = {
        {9, GlucoseBand::VeryLow, 20},   {10, GlucoseBand::VeryLow, 10}, {53, GlucoseBand::VeryLow, 53},
        {54, GlucoseBand::Low, 54},      {69, GlucoseBand::Low, 69},     {70, GlucoseBand::InRange, 70},
        {180, GlucoseBand::InRange, 180}, {181, GlucoseBand::High, 181},  {250, GlucoseBand::High, 250},
        {251, GlucoseBand::VeryHigh, 251}, {600, GlucoseBand::VeryHigh, 600}, {601, GlucoseBand::VeryHigh, 600},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(glucoseBand(c.held), c.band) << c.held;
        EXPECT_EQ(countedValue(c.held), c.counted) << c.held;
    }

    const auto set = readingSet({{"2026-03-01 08:00", 9}, {"2026-03-01 20:00", 601}});
    const auto s = glucoseStats(*set, spanOf(*set), {});
    ASSERT_TRUE(s.has_value());
    // (20 + 600) / 2, from the counted values. The minimum and maximum keep both forms, so the
    // stored 9 and 601 are still available.
    EXPECT_DOUBLE_EQ(s->mean, 310.0);
    EXPECT_EQ(s->min.value, 20);
    EXPECT_EQ(s->min.held, 9);
    EXPECT_EQ(s->max.value, 600);
    EXPECT_EQ(s->max.held, 601);
    EXPECT_EQ(s->bands, (std::array<int, 5>{50, 0, 0, 0, 50}));
    // These two are numbers of readings, not percentages, and they overlap: the one Lo is in both.
    EXPECT_EQ(s->below54, 1);
    EXPECT_EQ(s->below70, 1);
    // Each index divides by all readings, not just those on its side. The Lo adds 100.04 to the
    // low sum and the Hi adds nothing there, so the result is half of it; the high index mirrors
    // this.
    EXPECT_NEAR(s->lbgi, 100.041508 / 2, 1e-5);
    EXPECT_NEAR(s->hbgi, 99.948051 / 2, 1e-5);

    // Lowest and highest compare held values: a Lo is lower than a 10 though it
    // counts as 20, a Hi higher than a 600.
    const auto edges = readingSet({{"2026-03-01 08:00", 10}, {"2026-03-01 09:00", 9},
                                   {"2026-03-01 10:00", 600}, {"2026-03-01 11:00", 601}});
    const auto e = glucoseStats(*edges, spanOf(*edges), {});
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->min.held, 9);
    EXPECT_EQ(e->min.at, at("2026-03-01 09:00"));
    EXPECT_EQ(e->max.held, 601);
    EXPECT_EQ(e->max.at, at("2026-03-01 11:00"));
}

TEST(GlucoseStats, SharesRoundAndBandsAddUpTo100)
{
    // Three thirds would round to 33 each and total 99; the point left over goes to the first of
    // them.
    EXPECT_EQ(bandPercents({1, 1, 1, 0, 0}), (std::array<int, 5>{34, 33, 33, 0, 0}));
    // Sevenths give 14.29, 28.57, 42.86 and 14.29, whose rounded values already add up to 100.
    EXPECT_EQ(bandPercents({1, 2, 3, 0, 1}), (std::array<int, 5>{14, 29, 43, 0, 14}));
    // With nothing to count, the shares are all zero and do not add up to 100.
    EXPECT_EQ(bandPercents({0, 0, 0, 0, 0}), (std::array<int, 5>{}));
    EXPECT_EQ(roundedPercent(1, 8), 13); // 12.5 rounds up
    EXPECT_EQ(roundedPercent(2, 3), 67);
    EXPECT_EQ(roundedPercent(1, 3), 33);

    // The target in whole mg/dL as the charts round it: 4.0 mmol/L is 72.
    UserRecord patient;
    patient.hypoLimit = 3.0f;
    patient.lowerTarget = 4.0f;
    patient.upperTarget = 7.8f; // 140.478 -> 140
    const auto set = readingSet({{"2026-03-01 08:00", 71},
                                 {"2026-03-01 09:00", 72},
                                 {"2026-03-01 10:00", 140},
                                 {"2026-03-01 11:00", 141}});
    // Both target limits are inclusive: 72 and 140 are inside, 71 and 141 outside, so two of four.
    EXPECT_EQ(glucoseStats(*set, spanOf(*set), chartThresholds(patient, true))->inTarget, 50);
}

TEST(GlucoseStats, MealFiguresFollowTheLogbooksMark)
{
    auto set = readingSet({{"2026-03-01 07:00", 80},
                           {"2026-03-01 08:00", 130},
                           {"2026-03-01 09:00", 131},
                           {"2026-03-01 10:00", 179},
                           {"2026-03-01 11:00", 180},
                           {"2026-03-01 12:00", 100}});
    for (int i : {0, 1, 2})
        set->records[size_t(i)].beforeMeal = 1;
    for (int i : {2, 3, 4}) // both marks: before meal wins
        set->records[size_t(i)].afterMeal = 1;
    const auto s = glucoseStats(*set, spanOf(*set), {});
    ASSERT_TRUE(s.has_value());
    // 80, 130 and 131 count here. The 131 carries both marks and must not turn up in the
    // after-meal figures as well, where only 179 and 180 remain; the unmarked 100 is in neither.
    EXPECT_EQ(s->beforeMeal.n, 3);
    EXPECT_NEAR(*s->beforeMeal.mean, 341.0 / 3, 1e-9);
    // Two of three: 80 and 130 are within the before-meal target, 131 is just above it.
    EXPECT_EQ(s->beforeMeal.share, 67);
    EXPECT_EQ(s->afterMeal.n, 2);
    EXPECT_DOUBLE_EQ(*s->afterMeal.mean, 179.5);
    // The after-meal target is below 180, so 179 meets it and 180 does not.
    EXPECT_EQ(s->afterMeal.share, 50);

    const auto plain = readingSet({{"2026-03-01 07:00", 80}});
    const auto p = glucoseStats(*plain, spanOf(*plain), {});
    // Without marked readings the count is zero, while mean and share hold no value at all and
    // must be tested before use.
    EXPECT_EQ(p->beforeMeal.n, 0);
    EXPECT_FALSE(p->beforeMeal.mean.has_value());
    EXPECT_FALSE(p->afterMeal.share.has_value());
}

TEST(GlucoseStats, MealPairsByThePatientsMealTimesAndTheMark)
{
    // Default meal times: breakfast 05:00-11:00, lunch 11:00-17:00, dinner 17:00-22:00.
    auto set = readingSet({{"2026-03-01 06:00", 80},
                           {"2026-03-01 06:30", 130},
                           {"2026-03-02 07:00", 131},
                           {"2026-03-02 08:00", 150}, // after mark in the before window: after
                           {"2026-03-02 10:00", 179},
                           {"2026-03-03 10:30", 180},
                           {"2026-03-03 12:00", 100},
                           {"2026-03-03 18:00", 120}, // no mark: in no cell
                           {"2026-03-03 23:00", 100}}); // night: in no meal
    for (int i : {0, 1, 2, 6, 8})
        set->records[size_t(i)].beforeMeal = 1;
    for (int i : {3, 4, 5})
        set->records[size_t(i)].afterMeal = 1;
    TimeRecord times;
    // The time of day picks the meal, the mark picks the before or after side. A reading needs
    // both to land in a cell.
    const auto pairs = mealPairs(*set, spanOf(*set), mealMinutes(times));
    const MealPair &breakfast = pairs[size_t(Meal::Breakfast)];
    EXPECT_EQ(breakfast.before.n, 3);
    EXPECT_NEAR(*breakfast.before.mean, 341.0 / 3, 1e-9);
    EXPECT_EQ(breakfast.before.share, 67); // 80 and 130 inside 80-130, 131 not
    // 150, 179 and 180; the 150 was taken at 08:00, among the before-meal hours, and still follows
    // its mark.
    EXPECT_EQ(breakfast.after.n, 3);
    EXPECT_EQ(breakfast.after.share, 67); // 180 is not below 180
    EXPECT_EQ(pairs[size_t(Meal::Lunch)].before.n, 1);
    EXPECT_EQ(pairs[size_t(Meal::Lunch)].after.n, 0);
    EXPECT_EQ(pairs[size_t(Meal::Dinner)].before.n, 0);
    EXPECT_EQ(pairs[size_t(Meal::Dinner)].after.n, 0);

    // A later breakfast leaves the 06:00 and 06:30 readings in the night.
    times.BF_Breakfast = QStringLiteral("06:45");
    // Only the 07:00 reading is left, since breakfast now starts after the other two.
    EXPECT_EQ(mealPairs(*set, spanOf(*set), mealMinutes(times))[size_t(Meal::Breakfast)].before.n, 1);
}

TEST(GlucoseStats, RiskIndicesAndCategories)
{
    const struct
    {
        double mgdl;
        double f;
        double r;
    } scale[] = {
        {20, -3.162934, 100.041508}, {54, -1.358726, 18.461365}, {112, -0.008589, 0.000738},
        {113, 0.007977, 0.000636},   {250, 1.497872, 22.4362},   {600, 3.161456, 99.948051},
    };
    // The scale is negative for low values and positive for high ones, crossing zero between 112
    // and 113. The risk is ten times its square, so 20 and 600 both come out near 100.
    for (const auto &c : scale) {
        EXPECT_NEAR(riskScale(c.mgdl), c.f, 1e-6) << c.mgdl;
        EXPECT_NEAR(risk(c.mgdl), c.r, 1e-5) << c.mgdl;
    }

    const auto set = readingSet({{"2026-03-01 08:00", 40}, {"2026-03-01 12:00", 100}, {"2026-03-01 18:00", 250}});
    const auto s = glucoseStats(*set, spanOf(*set), {});
    // Both sums are divided by all three readings. Only the 250 adds to the high index, 22.4362 /
    // 3 = 7.4787, while 40 and 100 both add to the low one.
    EXPECT_NEAR(s->lbgi, 12.299865963867036, 1e-6);
    EXPECT_NEAR(s->hbgi, 7.4787332222070715, 1e-6);

    // Each upper limit belongs to the lower category: 1.1 is still minimal, 2.5 low and 5.0
    // moderate.
    EXPECT_EQ(lbgiCategory(1.1), LbgiCategory::Minimal);
    EXPECT_EQ(lbgiCategory(1.11), LbgiCategory::Low);
    EXPECT_EQ(lbgiCategory(2.5), LbgiCategory::Low);
    EXPECT_EQ(lbgiCategory(5.0), LbgiCategory::Moderate);
    EXPECT_EQ(lbgiCategory(5.01), LbgiCategory::High);
    // Kovatchev's high-index steps: up to 4.5 low, to 9 moderate, above high.
    const std::pair<double, HbgiCategory> hbgiEdges[] = {
        {4.5, HbgiCategory::Low}, {4.51, HbgiCategory::Moderate}, {9.0, HbgiCategory::Moderate}, {9.01, HbgiCategory::High}};
    for (const auto &[hbgi, category] : hbgiEdges)
        EXPECT_EQ(hbgiCategory(hbgi), category) << hbgi;
    EXPECT_EQ(adrrCategory(19.99), AdrrCategory::Low);
    // Unlike the other indices, the first step is taken on reaching the limit: 20 is already
    // moderate. The second works the other way, with 40 still moderate.
    EXPECT_EQ(adrrCategory(20.0), AdrrCategory::Moderate);
    EXPECT_EQ(adrrCategory(40.0), AdrrCategory::Moderate);
    EXPECT_EQ(adrrCategory(40.01), AdrrCategory::High);
}

TEST(GlucoseStats, AdrrOverThreeDaysAndItsNote)
{
    const auto set = readingSet({{"2026-03-01 08:00", 60},
                                 {"2026-03-01 12:00", 150},
                                 {"2026-03-01 18:00", 300},
                                 {"2026-03-02 08:00", 90},
                                 {"2026-03-02 18:00", 120},
                                 {"2026-03-04 08:00", 45}});
    const auto s = glucoseStats(*set, spanOf(*set), {});
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->days, 4);
    EXPECT_EQ(s->daysWithReadings, 3);
    // Each day gives its highest low-side risk plus its highest high-side risk, and the mean is
    // over the three days that have readings, not the four in the window: about (47.5 + 1.9 +
    // 28.7) / 3.
    EXPECT_NEAR(s->adrr, 26.01868117166187, 1e-6);
    EXPECT_TRUE(s->adrrNote);

    // Fourteen days of three readings each is what the index was validated on.
    auto full = std::make_unique<ReadingSet>();
    for (int day = 0; day < 14; ++day)
        for (int hour : {8, 13, 19}) {
            ReadingRecord &r = full->records[size_t(full->count++)];
            // Date-times count in days, so the day number is added whole and the hour as a
            // fraction of 24.
            r.takenAt = at("2026-03-01 00:00") + day + hour / 24.0;
            r.value = 150;
        }
    // readingSet() is not used here, so the span that spanOf() reads has to be set by hand.
    full->firstDateTime = full->records[0].takenAt;
    full->lastDateTime = full->records[size_t(full->count - 1)].takenAt;
    EXPECT_FALSE(glucoseStats(*full, spanOf(*full), {})->adrrNote);
    // Marking one reading as control leaves its day with two that count, enough to bring the note
    // back.
    full->records[0].controlSolution = 1;
    EXPECT_TRUE(glucoseStats(*full, spanOf(*full), {})->adrrNote);
}

TEST(GlucoseStats, HourlyBandsNeedFiveReadings)
{
    // All minutes from 08:00 to 08:59 fall into hour 8, which gets exactly five readings. Hour 13
    // has four and yields no band, which is why the result holds a single entry.
    const auto set = readingSet({{"2026-03-01 08:05", 100},
                                 {"2026-03-02 08:10", 120},
                                 {"2026-03-03 08:59", 140},
                                 {"2026-03-04 08:30", 160},
                                 {"2026-03-05 08:00", 200},
                                 {"2026-03-01 13:00", 100},
                                 {"2026-03-02 13:00", 100},
                                 {"2026-03-03 13:00", 100},
                                 {"2026-03-04 13:00", 100}});
    const std::vector<HourlyBand> bands = hourlyBands(*set, spanOf(*set));
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_EQ(bands[0].hour, 8);
    // Percentiles interpolate at position q x (n - 1) in the sorted values 100, 120, 140, 160,
    // 200. The quarter points fall on whole positions, 1 and 3, while 10 % and 90 % fall at 0.4
    // and 3.6.
    EXPECT_DOUBLE_EQ(bands[0].p25, 120);
    EXPECT_DOUBLE_EQ(bands[0].median, 140);
    EXPECT_DOUBLE_EQ(bands[0].p75, 160);
    EXPECT_EQ(bands[0].n, 5);
    EXPECT_DOUBLE_EQ(bands[0].p10, 108); // 100 + 0.4 x 20
    EXPECT_DOUBLE_EQ(bands[0].p90, 184); // 160 + 0.6 x 40
}

} // namespace
} // namespace glucalog
