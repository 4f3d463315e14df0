/*
 * Sets a period's figures beside those of the equally long period before it and words the
 * differences. comparePeriods computes both periods with the same thresholds and meal times,
 * decides whether the earlier one has enough days, then fills one FigureChange per figure.
 * figureOf reads the value, comparedDecimals sets the rounding and betterWay the verdict.
 * changeWords and notComparedText turn the finished result into text from the caller's table.
 */
#include "charts/PeriodComparison.h"

#include "store/TextTable.h"

#include <cmath>

namespace glucalog {

namespace {

// Rounds halves away from zero: 7.25 at one decimal becomes 72.5, then 73, then 7.3.
double shown(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

// A mean over too few meal readings is withheld, so that figure gets no change or verdict either.
std::optional<double> mealMean(const MealFigures &f)
{
    return f.n >= kMealPairLeast ? f.mean : std::nullopt;
}

std::optional<double> figureOf(const PeriodFigures &period, ComparedFigure figure)
{
    const std::optional<GlucoseStats> &s = period.stats;
    const auto band = [&s](GlucoseBand b) { return double(s->bands[size_t(b)]); };
    const auto meal = [&period](Meal m) -> const MealPair & { return period.meals[size_t(m)]; };
    // The two counts are answered before the check on s, because a period without readings has a
    // true 0 for them, whereas a mean or share has no value at all. The band helper reads through
    // s and may only be used after that check.
    switch (figure) {
    case ComparedFigure::Readings: return s ? double(s->n) : 0.0;
    case ComparedFigure::ReadingsPerDay: return s ? s->perDay : 0.0;
    default: break;
    }
    if (!s)
        return std::nullopt;
    switch (figure) {
    case ComparedFigure::Mean: return s->mean;
    case ComparedFigure::Sd: return s->sd;
    case ComparedFigure::Cv: return s->cv;
    // The bands' whole percents, which add up to 100 on the statistics page.
    case ComparedFigure::InRange: return band(GlucoseBand::InRange);
    // Adds the two bands' shown percents instead of rounding below70 afresh, so 1 percent very low
    // and 3 percent low read as 4.
    case ComparedFigure::Below70: return band(GlucoseBand::VeryLow) + band(GlucoseBand::Low);
    case ComparedFigure::Below54: return band(GlucoseBand::VeryLow);
    case ComparedFigure::BeforeBreakfast: return mealMean(meal(Meal::Breakfast).before);
    case ComparedFigure::AfterBreakfast: return mealMean(meal(Meal::Breakfast).after);
    case ComparedFigure::BeforeLunch: return mealMean(meal(Meal::Lunch).before);
    case ComparedFigure::AfterLunch: return mealMean(meal(Meal::Lunch).after);
    case ComparedFigure::BeforeDinner: return mealMean(meal(Meal::Dinner).before);
    case ComparedFigure::AfterDinner: return mealMean(meal(Meal::Dinner).after);
    default: break;
    }
    return std::nullopt;
}

// Which way is better: +1 higher, -1 lower, 0 neither.
int betterWay(ComparedFigure figure)
{
    switch (figure) {
    case ComparedFigure::InRange: return 1;
    case ComparedFigure::Sd:
    case ComparedFigure::Cv:
    case ComparedFigure::Below70:
    case ComparedFigure::Below54: return -1;
    default: break;
    }
    return 0;
}

PeriodFigures periodFigures(Readings readings, const ChartWindow &window, const ChartThresholds &thresholds,
                            const MealMinutes &meals)
{
    return PeriodFigures{window, glucoseStats(readings, window, thresholds), mealPairs(readings, window, meals)};
}

} // namespace

ChartWindow earlierWindow(const ChartWindow &window)
{
    // For the 8th to the 14th, days is 7 and the result is the 1st to the 7th. The minimum of 1
    // keeps a reversed window from giving a reversed earlier one.
    const double first = dt::wholeDays(window.first);
    const double days = std::max(1.0, dt::wholeDays(window.last) - first + 1.0);
    return ChartWindow{first - days, first - 1.0};
}

int comparedDecimals(ComparedFigure figure)
{
    switch (figure) {
    case ComparedFigure::Readings:
    case ComparedFigure::InRange:
    case ComparedFigure::Below70:
    case ComparedFigure::Below54: return 0;
    default: break;
    }
    return 1;
}

PeriodComparison comparePeriods(Readings readings, const ChartWindow &window, const ChartThresholds &thresholds,
                                const MealMinutes &meals)
{
    PeriodComparison c;
    c.current = periodFigures(readings, window, thresholds, meals);
    c.earlier = periodFigures(readings, earlierWindow(window), thresholds, meals);
    // Counts days that hold readings, not the length of the period, so a long but sparse period is
    // not compared. A period under 14 days can never reach the limit.
    c.compared = c.earlier.stats && c.earlier.stats->daysWithReadings >= kLeastComparedDays;
    for (int f = 0; f < kComparedFigureCount; ++f) {
        FigureChange &change = c.figures[size_t(f)];
        change.figure = ComparedFigure(f);
        change.current = figureOf(c.current, change.figure);
        // The current figure is already set by now, so the chosen period can still be shown by
        // itself.
        if (!c.compared)
            continue;
        change.earlier = figureOf(c.earlier, change.figure);
        if (!change.current || !change.earlier)
            continue;
        const int decimals = comparedDecimals(change.figure);
        // Rounding both sides first makes 7.26 against 7.14 read as 7.3 - 7.1 = 0.2, not 0.1. The
        // outer rounding removes the binary residue of the subtraction.
        change.change = shown(shown(*change.current, decimals) - shown(*change.earlier, decimals), decimals);
        const int way = *change.change > 0 ? 1 : *change.change < 0 ? -1 : 0;
        change.direction = way > 0 ? ChangeDirection::Higher : way < 0 ? ChangeDirection::Lower : ChangeDirection::Unchanged;
        const int better = betterWay(change.figure);
        // An unchanged figure, or one where neither way is better, keeps the verdict None. For a
        // fall in Sd, way and better are both -1, which gives Better.
        if (way != 0 && better != 0)
            change.verdict = way == better ? ChangeVerdict::Better : ChangeVerdict::Worse;
    }
    return c;
}

QString changeWords(const FigureChange &change, const QStringList &lines)
{
    // Covers both a period that was not compared and a figure missing on either side.
    if (!change.change)
        return QString();
    const int direction = change.direction == ChangeDirection::Higher  ? TextLine::ChangeHigher
                          : change.direction == ChangeDirection::Lower ? TextLine::ChangeLower
                                                                       : TextLine::ChangeUnchanged;
    QString words = TextTable::text(lines, direction);
    if (change.verdict != ChangeVerdict::None)
        words += QStringLiteral(", ")
                 + TextTable::text(lines, change.verdict == ChangeVerdict::Better ? TextLine::ChangeBetter : TextLine::ChangeWorse);
    return words;
}

QString changeWords(const FigureChange &change, const TextTable &texts)
{
    return changeWords(change, texts.lines());
}

QString notComparedText(const PeriodComparison &comparison, const QStringList &lines)
{
    if (comparison.compared)
        return QString();
    // An earlier period without stats held no readings, so it is reported as 0 days.
    const int days = comparison.earlier.stats ? comparison.earlier.stats->daysWithReadings : 0;
    // arg fills the lowest-numbered place marker first, so the text must number the days found
    // before the days required.
    return TextTable::text(lines, TextLine::PeriodsNotCompared).arg(days).arg(kLeastComparedDays);
}

QString notComparedText(const PeriodComparison &comparison, const TextTable &texts)
{
    return notComparedText(comparison, texts.lines());
}

} // namespace glucalog
