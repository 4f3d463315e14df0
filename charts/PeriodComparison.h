#pragma once

#include "charts/GlucoseStats.h"

#include <QString>

#include <array>
#include <optional>

namespace glucalog {

class TextTable;

// The period of the same length just before window: as many whole days,
// ending on the day before window's first.
ChartWindow earlierWindow(const ChartWindow &window);

// The figures set side by side, in the order shown.
enum class ComparedFigure {
    Readings = 0,
    ReadingsPerDay,
    Mean,
    Sd,
    Cv,
    InRange, // 70-180 mg/dL, percent of readings
    Below70,
    Below54,
    BeforeBreakfast, // the meal-paired means
    AfterBreakfast,
    BeforeLunch,
    AfterLunch,
    BeforeDinner,
    AfterDinner,
};
constexpr int kComparedFigureCount = 14;

// The decimals a figure is shown with; a change is taken between shown values,
// so that it reads as the difference of the two numbers beside it.
int comparedDecimals(ComparedFigure figure);

enum class ChangeDirection { Lower, Unchanged, Higher };
// Better or worse only where the direction says it: more time in range, fewer
// lows, less spread. A mean or a count is only higher or lower.
enum class ChangeVerdict { None, Better, Worse };

struct FigureChange
{
    ComparedFigure figure = ComparedFigure::Readings;
    // Nothing where a period's readings give no such figure (no readings, one
    // reading for the SD, a meal with fewer than kMealPairLeast).
    std::optional<double> current;
    std::optional<double> earlier;
    std::optional<double> change; // current - earlier, both as shown
    ChangeDirection direction = ChangeDirection::Unchanged;
    ChangeVerdict verdict = ChangeVerdict::None;
};

struct PeriodFigures
{
    ChartWindow window;
    std::optional<GlucoseStats> stats; // nothing when the period holds no readings
    std::array<MealPair, kMealCount> meals{};
};

// An earlier period with readings on fewer days than this is not compared: a
// few days say little about a period.
constexpr int kLeastComparedDays = 14;

struct PeriodComparison
{
    PeriodFigures current;
    PeriodFigures earlier;
    bool compared = false;
    // Each figure in ComparedFigure order; without a comparison only current is set.
    std::array<FigureChange, kComparedFigureCount> figures{};
};

// The chosen period beside the one of the same length before it, over the
// qualifying readings; thresholds and meals as glucoseStats and mealPairs take them.
PeriodComparison comparePeriods(Readings readings, const ChartWindow &window, const ChartThresholds &thresholds,
                                const MealMinutes &meals);

// The change in words: "higher", "lower" or "unchanged", then ", better" or
// ", worse" where it applies. Empty when there is no change to tell.
QString changeWords(const FigureChange &change, const QStringList &lines);
QString changeWords(const FigureChange &change, const TextTable &texts);

// Why there is no comparison, with the earlier period's days with readings;
// empty when the periods were compared.
QString notComparedText(const PeriodComparison &comparison, const QStringList &lines);
QString notComparedText(const PeriodComparison &comparison, const TextTable &texts);

} // namespace glucalog
