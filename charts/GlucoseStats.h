#pragma once

#include "charts/PieCounts.h"
#include "charts/Periods.h"
#include "charts/Thresholds.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace glucalog {

// Hi and Lo as every figure counts them.
constexpr int kHiCountsAs = 600;
constexpr int kLoCountsAs = 20;
int countedValue(int held);

// The consensus bands, in whole mg/dL: below 54, 54-69, 70-180, 181-250, above 250.
enum class GlucoseBand { VeryLow = 0, Low, InRange, High, VeryHigh };
constexpr int kGlucoseBandCount = 5;
// From the held value: Lo is very low and Hi very high whatever they count as.
GlucoseBand glucoseBand(int held);
// The usual colours, 0xRRGGBB: very low dark red, low red, in range green,
// high amber, very high orange.
std::uint32_t glucoseBandRgb(GlucoseBand band);
// The band's edges in whole mg/dL, both included; open ends are 0 and 0.
struct BandEdges
{
    int low = 0;
    int high = 0;
};
BandEdges glucoseBandEdges(GlucoseBand band);

// Kovatchev's symmetrised scale f(BG) and the risk r = 10 f^2, BG in mg/dL.
double riskScale(double mgdl);
double risk(double mgdl);

enum class LbgiCategory { Minimal, Low, Moderate, High };
enum class HbgiCategory { Low, Moderate, High };
enum class AdrrCategory { Low, Moderate, High };
LbgiCategory lbgiCategory(double lbgi);
HbgiCategory hbgiCategory(double hbgi);
AdrrCategory adrrCategory(double adrr);

// count of n in whole percent, half up; n must be above 0.
int roundedPercent(int count, int n);
// Whole percents that add up to 100 (largest remainder; ties go to the earlier
// entry); all 0 when the counts are.
std::array<int, kGlucoseBandCount> bandPercents(const std::array<int, kGlucoseBandCount> &counts);

struct ValueAt
{
    int value = 0;        // as counted (Hi 600, Lo 20)
    int held = 0;         // as stored, so Hi and Lo can be named
    DateTime at = 0.0;
};

struct MealFigures
{
    int n = 0;
    std::optional<double> mean;
    std::optional<int> share; // before meal: in 80-130; after meal: below 180
};

// The figures a doctor looks at first, in mg/dL; shares in whole percent.
struct GlucoseStats
{
    DateTime first = 0.0; // the window's first and last day
    DateTime last = 0.0;
    int n = 0;
    int days = 0;
    int daysWithReadings = 0;
    double perDay = 0;
    double mean = 0;
    std::optional<double> sd; // sample SD: needs two readings
    std::optional<double> cv;
    double median = 0;
    ValueAt min;
    ValueAt max;
    std::array<int, kGlucoseBandCount> bandCounts{};
    std::array<int, kGlucoseBandCount> bands{};
    int inTarget = 0;
    int below70 = 0;
    int below54 = 0;
    MealFigures beforeMeal;
    MealFigures afterMeal;
    double lbgi = 0;
    double hbgi = 0;
    double adrr = 0;
    // Fewer than 14 days with at least 3 readings: the data ADRR was validated on.
    bool adrrNote = false;
};

// Over the qualifying readings inside the window (whole days); nothing when the
// window holds none. The target share uses thresholds.lower ... upper.
std::optional<GlucoseStats> glucoseStats(Readings readings, const ChartWindow &window,
                                         const ChartThresholds &thresholds);
inline std::optional<GlucoseStats> glucoseStats(const ReadingSet &set, const ChartWindow &window,
                                                const ChartThresholds &thresholds)
{
    return glucoseStats(readingsOf(set), window, thresholds);
}

// One meal of the day: its marked before-meal and after-meal readings, with the
// ADA targets' shares (before: 80-130, after: below 180).
enum class Meal { Breakfast = 0, Lunch, Dinner };
constexpr int kMealCount = 3;
struct MealPair
{
    MealFigures before;
    MealFigures after;
};
// A reading belongs to the meal whose before or after window of the patient's
// meal times holds it (night readings to none); before or after is its mark, as
// the logbook and the statistics read it.
std::array<MealPair, kMealCount> mealPairs(Readings readings, const ChartWindow &window, const MealMinutes &meals);
inline std::array<MealPair, kMealCount> mealPairs(const ReadingSet &set, const ChartWindow &window,
                                                  const MealMinutes &meals)
{
    return mealPairs(readingsOf(set), window, meals);
}
// Fewer readings than this give no mean or share on the page.
constexpr int kMealPairLeast = 3;

// The readings' counted values by hour of the day: the 24-hour plot's points.
struct HourlyBand
{
    int hour = 0;
    double p25 = 0;
    double median = 0;
    double p75 = 0;
    int n = 0;
    double p10 = 0;
    double p90 = 0;
};
// Hours holding at least this many readings also show their 10-90 % band.
constexpr int kOuterBandLeast = 30;
// Hours holding at least five qualifying readings in the window, with their
// median, quartiles and 10th and 90th percentiles (linear interpolation between
// closest ranks).
std::vector<HourlyBand> hourlyBands(Readings readings, const ChartWindow &window);
inline std::vector<HourlyBand> hourlyBands(const ReadingSet &set, const ChartWindow &window)
{
    return hourlyBands(readingsOf(set), window);
}

} // namespace glucalog
