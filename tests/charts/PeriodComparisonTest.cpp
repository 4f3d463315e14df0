/*
 * Checks how a span of readings is set against the equally long span just before it, how the
 * default history span is chosen, and how readings are grouped by calendar month. rec builds
 * single records and twoPeriods a data set with known totals, which comparePeriods turns into
 * figures looked up by their ComparedFigure value. Expected numbers are written as literals, so a
 * change to the generated data means working them out again. The wording tests also need the
 * English language file under GLUCALOG_SOURCE_DIR, because changeWords and notComparedText take
 * their texts from it.
 */
#include "charts/MonthlyStats.h"
#include "charts/PeriodComparison.h"

#include "store/TextTable.h"

#include "ChartFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace glucalog {
namespace {

using testing::at;

// Separate from the Mark in ChartFixtures.h: only at is brought in from that namespace, so the two
// enums do not clash. This one adds the meal marks and has no Expired.
enum Mark { Plain, Before, After, Control, Eating };

// At most one of the four flags is set, and Plain leaves them all off, so an unmarked reading
// belongs to no meal figure.
ReadingRecord rec(const QByteArray &takenAt, int value, Mark mark = Plain)
{
    ReadingRecord r;
    r.takenAt = at(takenAt.constData());
    r.value = std::int16_t(value);
    r.beforeMeal = mark == Before;
    r.afterMeal = mark == After;
    r.controlSolution = mark == Control;
    r.eating = mark == Eating;
    return r;
}

// Drops the time of day, so window checks written with it compare calendar dates only.
QString day(DateTime value)
{
    return dt::format(value, QStringLiteral("yyyy-mm-dd"));
}

// February 1-14: a before-breakfast and an after-dinner reading a day, a very
// low and a low night; March 1-20: before breakfast, before lunch and after
// dinner, one low night. Readings of January and of March 29, an eating record
// and a control test are in neither period.
std::vector<ReadingRecord> twoPeriods(int februaryDays = 14)
{
    // With the default 14 days, February holds 2 * 14 + 2 = 30 readings and March 3 * 20 + 1 = 61;
    // the tests rely on both totals and on February coming first in the vector.
    std::vector<ReadingRecord> r;
    for (int d = 0; d < februaryDays; ++d) {
        const QByteArray date = QStringLiteral("2026-02-%1").arg(d + 1, 2, 10, QLatin1Char('0')).toLatin1();
        r.push_back(rec(date + " 07:00", 90 + 10 * d, Before));
        r.push_back(rec(date + " 19:30", 200 - 5 * d, After));
    }
    // Both nights fall on days that already have readings, so they add lows without adding days:
    // 50 is under 54 and 70, 65 only under 70.
    r.push_back(rec("2026-02-03 03:00", 50));
    r.push_back(rec("2026-02-05 03:00", 65));
    for (int d = 0; d < 20; ++d) {
        const QByteArray date = QStringLiteral("2026-03-%1").arg(d + 1, 2, 10, QLatin1Char('0')).toLatin1();
        r.push_back(rec(date + " 07:00", 100 + 3 * d, Before));
        r.push_back(rec(date + " 12:30", 140, Before));
        r.push_back(rec(date + " 19:30", 170 - 2 * d, After));
    }
    r.push_back(rec("2026-03-10 03:00", 60));
    // The values 9 and 30 would show up as readings below 54 if the eating record or the control
    // test were counted.
    r.push_back(rec("2026-03-02 08:00", 9, Eating));
    r.push_back(rec("2026-03-03 08:00", 30, Control));
    // One day before February 1 and one day after March 28: each 300 lies just outside its period
    // and would raise the mean if a boundary slipped.
    r.push_back(rec("2026-01-31 08:00", 300));
    r.push_back(rec("2026-03-29 08:00", 300));
    return r;
}

// The times of day must not matter. The reading of March 1 at 07:00 is earlier than 10:00 and
// still belongs to the 61 expected ones.
const ChartWindow kMarch{at("2026-03-01 10:00"), at("2026-03-28 08:00")};

TEST(PeriodComparison, TheEarlierPeriodHasTheSameNumberOfWholeDays)
{
    // The last row spans 92 days, with both end days counted: 1 + 31 + 30 + 30. The 92 days ending
    // on September 29 start on June 30, so the step back goes by days and not by calendar months.
    // The single day in the second row crosses a year.
    const struct
    {
        const char *first, *last, *earlierFirst, *earlierLast;
    } cases[] = {
        {"2026-03-01 10:00", "2026-03-28 08:00", "2026-02-01", "2026-02-28"},
        {"2026-01-01 00:00", "2026-01-01 23:59", "2025-12-31", "2025-12-31"},
        {"2026-09-30 00:00", "2026-12-30 00:00", "2026-06-30", "2026-09-29"},
    };
    for (const auto &c : cases) {
        const ChartWindow earlier = earlierWindow({at(c.first), at(c.last)});
        EXPECT_EQ(day(earlier.first), c.earlierFirst) << c.first;
        EXPECT_EQ(day(earlier.last), c.earlierLast) << c.first;
    }
}

// Expected figures were computed separately (python3: statistics.stdev, the
// bands' largest remainders by hand), not with the code under test.
TEST(PeriodComparison, FiguresAndChangesMatchAnIndependentComputation)
{
    const std::vector<ReadingRecord> readings = twoPeriods();
    const PeriodComparison c = comparePeriods(readings, kMarch, ChartThresholds{}, mealMinutes(TimeRecord{}));
    ASSERT_TRUE(c.compared);
    // Stops here if either side has no statistics, since the next line dereferences them.
    ASSERT_TRUE(c.current.stats && c.earlier.stats);
    EXPECT_EQ(c.earlier.stats->daysWithReadings, 14);

    // Shares are whole percentages that add up to 100. In February 20 of 30 readings lie from 70
    // to 180 (66.67 %) and one in each low band (3.33 %), so the shares are 67, 3 and 3, and
    // Below70 is 3 + 3 = 6 although 2 of 30 alone would round to 7. Changes subtract the rounded
    // figures: Cv gives 13.2 - 26.8 = -13.6, where the raw difference would round to -13.7.
    // Readings per day divide by the 28 days of the period, not by the days with readings.
    const struct
    {
        ComparedFigure figure;
        std::optional<double> current, earlier, change;
        ChangeDirection direction;
        ChangeVerdict verdict;
    } expected[kComparedFigureCount] = {
        {ComparedFigure::Readings, 61, 30, 31, ChangeDirection::Higher, ChangeVerdict::None},
        {ComparedFigure::ReadingsPerDay, 61.0 / 28, 30.0 / 28, 1.1, ChangeDirection::Higher, ChangeVerdict::None},
        {ComparedFigure::Mean, 138.52459016393442, 154.33333333333334, -15.8, ChangeDirection::Lower,
         ChangeVerdict::None},
        {ComparedFigure::Sd, 18.24701487675637, 41.41325236279285, -23.2, ChangeDirection::Lower, ChangeVerdict::Better},
        {ComparedFigure::Cv, 13.172401271977973, 26.833640839822582, -13.6, ChangeDirection::Lower,
         ChangeVerdict::Better},
        {ComparedFigure::InRange, 98, 67, 31, ChangeDirection::Higher, ChangeVerdict::Better},
        {ComparedFigure::Below70, 2, 6, -4, ChangeDirection::Lower, ChangeVerdict::Better},
        {ComparedFigure::Below54, 0, 3, -3, ChangeDirection::Lower, ChangeVerdict::Better},
        {ComparedFigure::BeforeBreakfast, 128.5, 155.0, -26.5, ChangeDirection::Lower, ChangeVerdict::None},
        {ComparedFigure::AfterBreakfast, {}, {}, {}, ChangeDirection::Unchanged, ChangeVerdict::None},
        // Only this period has before-lunch readings: nothing to compare them with.
        {ComparedFigure::BeforeLunch, 140.0, {}, {}, ChangeDirection::Unchanged, ChangeVerdict::None},
        {ComparedFigure::AfterLunch, {}, {}, {}, ChangeDirection::Unchanged, ChangeVerdict::None},
        {ComparedFigure::BeforeDinner, {}, {}, {}, ChangeDirection::Unchanged, ChangeVerdict::None},
        {ComparedFigure::AfterDinner, 151.0, 167.5, -16.5, ChangeDirection::Lower, ChangeVerdict::None},
    };
    // Two empty values match, and an empty one never matches a number. Comparing has_value first
    // is what allows both to be dereferenced afterwards.
    const auto near = [](const std::optional<double> &actual, const std::optional<double> &want) {
        return actual.has_value() == want.has_value() && (!want || std::abs(*actual - *want) < 1e-9);
    };
    for (const auto &e : expected) {
        // The figure's enum value is its index in the array; the next check makes sure that the
        // entry stored there names the same figure.
        const FigureChange &f = c.figures[size_t(e.figure)];
        const int n = int(e.figure);
        EXPECT_EQ(f.figure, e.figure) << n;
        EXPECT_TRUE(near(f.current, e.current)) << n << ": " << f.current.value_or(-1);
        EXPECT_TRUE(near(f.earlier, e.earlier)) << n << ": " << f.earlier.value_or(-1);
        EXPECT_TRUE(near(f.change, e.change)) << n << ": " << f.change.value_or(-1);
        EXPECT_EQ(f.direction, e.direction) << n;
        EXPECT_EQ(f.verdict, e.verdict) << n;
    }

    TextTable texts;
    texts.loadFile(QStringLiteral(GLUCALOG_SOURCE_DIR "/resources/lang/English.lng"));
    // The direction comes first, then the verdict if there is one. Mean has a direction but no
    // verdict, and BeforeLunch has no earlier value, so its text is empty.
    EXPECT_EQ(changeWords(c.figures[size_t(ComparedFigure::InRange)], texts), "higher, better");
    EXPECT_EQ(changeWords(c.figures[size_t(ComparedFigure::Below54)], texts), "lower, better");
    EXPECT_EQ(changeWords(c.figures[size_t(ComparedFigure::Mean)], texts), "lower");
    EXPECT_EQ(changeWords(c.figures[size_t(ComparedFigure::BeforeLunch)], texts), "");
    EXPECT_EQ(notComparedText(c, texts), "");
}

TEST(PeriodComparison, FewerThanFourteenDaysBeforeAreNotCompared)
{
    // Thirteen days are one short of the minimum. The vector then starts with 2 * 13 + 2 = 28
    // February readings, the number skipped further down to leave none of them.
    const std::vector<ReadingRecord> readings = twoPeriods(13);
    const PeriodComparison c = comparePeriods(readings, kMarch, ChartThresholds{}, mealMinutes(TimeRecord{}));
    EXPECT_FALSE(c.compared);
    // The earlier values stay empty although February does have readings, so no figure can be
    // shown beside one that rests on too few days.
    for (const FigureChange &f : c.figures) {
        EXPECT_FALSE(f.earlier || f.change) << int(f.figure);
        EXPECT_EQ(f.verdict, ChangeVerdict::None);
    }
    // The current period is still worked out in full when the comparison is refused.
    EXPECT_EQ(c.figures[size_t(ComparedFigure::Readings)].current, 61.0);

    TextTable texts;
    texts.loadFile(QStringLiteral(GLUCALOG_SOURCE_DIR "/resources/lang/English.lng"));
    EXPECT_EQ(notComparedText(c, texts),
              "The period before has readings on 13 days, fewer than 14: the two periods are not compared.");
    // Nothing at all before: no days, still told.
    const std::vector<ReadingRecord> march(readings.begin() + 28, readings.end());
    // The reading of January 31 is still in the vector, but it lies before February 1 and so does
    // not count as a day.
    EXPECT_TRUE(notComparedText(comparePeriods(march, kMarch, {}, mealMinutes(TimeRecord{})), texts)
                    .contains(QStringLiteral(" 0 days")));
}

// The change is taken between the figures as shown: means that differ only in
// the second decimal are unchanged, whatever their raw difference.
TEST(PeriodComparison, AChangeSmallerThanTheShownDecimalIsUnchanged)
{
    // Fourteen February days just reach the minimum for a comparison. In March one 151 and 24
    // times 150 give a mean of 3751 / 25 = 150.04, shown as 150.0 like February's.
    std::vector<ReadingRecord> r;
    for (int d = 1; d <= 14; ++d)
        r.push_back(rec(QStringLiteral("2026-02-%1 08:00").arg(d, 2, 10, QLatin1Char('0')).toLatin1(), 150));
    for (int d = 1; d <= 25; ++d)
        r.push_back(rec(QStringLiteral("2026-03-%1 08:00").arg(d, 2, 10, QLatin1Char('0')).toLatin1(), d == 1 ? 151 : 150));
    const PeriodComparison c = comparePeriods(r, kMarch, ChartThresholds{}, mealMinutes(TimeRecord{}));
    ASSERT_TRUE(c.compared);
    const FigureChange &mean = c.figures[size_t(ComparedFigure::Mean)];
    EXPECT_NEAR(*mean.current, 150.04, 1e-9);
    EXPECT_EQ(mean.change, 0.0);
    EXPECT_EQ(mean.direction, ChangeDirection::Unchanged);
    // 150 and 151 are both in range, so the share is the same in both periods, and an unchanged
    // figure gets no verdict even where a higher one would be better.
    const FigureChange &inRange = c.figures[size_t(ComparedFigure::InRange)];
    EXPECT_EQ(inRange.direction, ChangeDirection::Unchanged);
    EXPECT_EQ(inRange.verdict, ChangeVerdict::None);
}

// A missing last day becomes today, and a missing first day is three months before the last day,
// not before today. May 31 leads to February 28 because February 2026 has no 31st. Two given dates
// are kept even when they span a whole year.
TEST(HistoryWindow, TheDefaultIsTheListsThreeMonthsUpToToday)
{
    const DateTime today = at("2026-12-30 15:00");
    const struct
    {
        std::optional<DateTime> first, last;
        const char *wantFirst, *wantLast;
    } cases[] = {
        {{}, {}, "2026-09-30", "2026-12-30"},
        {{}, at("2026-05-31 00:00"), "2026-02-28", "2026-05-31"},
        {at("2026-11-02 00:00"), {}, "2026-11-02", "2026-12-30"},
        {at("2025-01-01 00:00"), at("2025-12-31 00:00"), "2025-01-01", "2025-12-31"},
    };
    for (const auto &c : cases) {
        const ChartWindow w = historyWindow(c.first, c.last, today);
        EXPECT_EQ(day(w.first), c.wantFirst);
        EXPECT_EQ(day(w.last), c.wantLast);
    }
}

// Expected figures computed separately (python3 statistics.mean and stdev).
TEST(MonthlyStats, EveryMonthFromFirstToLastWithGapsAndIndependentFigures)
{
    // The order is mixed on purpose, so the first and last month cannot be read off the ends of
    // the vector. The eating record of November and the control test of March lie outside the real
    // readings and must not add months.
    std::vector<ReadingRecord> r = {
        rec("2026-02-10 08:00", 120), rec("2025-12-01 08:00", 100), rec("2025-12-31 23:59", 200),
        rec("2025-12-15 08:00", 50),  rec("2026-02-28 21:00", 140), rec("2026-03-05 08:00", 90, Control),
        rec("2025-11-30 08:00", 9, Eating),
    };
    // A failed ASSERT leaves only this lambda, so the second call still runs.
    const auto check = [](const std::vector<MonthFigures> &months) {
        ASSERT_EQ(months.size(), 3u);
        EXPECT_EQ(months[0].year, 2025);
        EXPECT_EQ(months[0].month, 12);
        ASSERT_TRUE(months[0].stats);
        EXPECT_EQ(months[0].stats->n, 3);
        EXPECT_NEAR(months[0].stats->mean, 116.66666666666667, 1e-9);
        // The deviation divides by n - 1: the squares for 100, 200 and 50 add up to about 11666.7,
        // and the root of half of that is 76.38.
        EXPECT_NEAR(*months[0].stats->sd, 76.37626158259734, 1e-9);
        EXPECT_EQ(months[0].stats->bands[size_t(GlucoseBand::InRange)], 33);
        // These two are numbers of readings, while the InRange band above is a percentage. The
        // single 50 counts in both.
        EXPECT_EQ(months[0].stats->below70, 1);
        EXPECT_EQ(months[0].stats->below54, 1);
        EXPECT_EQ(day(months[0].window.first), "2025-12-01");
        EXPECT_EQ(day(months[0].window.last), "2025-12-31");

        EXPECT_EQ(months[1].month, 1);
        EXPECT_FALSE(months[1].stats); // a month without readings still shows
        EXPECT_EQ(day(months[1].window.last), "2026-01-31");

        ASSERT_TRUE(months[2].stats);
        EXPECT_EQ(months[2].stats->n, 2);
        EXPECT_DOUBLE_EQ(months[2].stats->mean, 130.0);
        EXPECT_NEAR(*months[2].stats->sd, 14.142135623730951, 1e-9);
        EXPECT_EQ(months[2].stats->bands[size_t(GlucoseBand::InRange)], 100);
        // The length of the month, not the two days that have readings.
        EXPECT_EQ(months[2].stats->days, 28);
    };
    check(monthlyFigures(r, ChartThresholds{}));
    // The same readings in time order must give the same months.
    std::sort(r.begin(), r.end(), [](const ReadingRecord &a, const ReadingRecord &b) { return a.takenAt < b.takenAt; });
    check(monthlyFigures(r, ChartThresholds{}));
    EXPECT_TRUE(monthlyFigures({}, ChartThresholds{}).empty());
}

} // namespace
} // namespace glucalog
