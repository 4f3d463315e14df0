/*
 * Reduces a window of glucose readings to summary figures, risk indices, meal pairs and hourly
 * percentiles. The three entry points, glucoseStats, mealPairs and hourlyBands, all walk the
 * readings through forEachCounted, so they agree on which ones count. Each collects values in one
 * pass and then reduces them with the small helpers above it. Two views of a reading run side by
 * side: the held value decides bands and extremes, while countedValue supplies the number for
 * means, risks and percentiles.
 */
#include "charts/GlucoseStats.h"

#include "store/ReadingSet.h"

#include <QMap>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace glucalog {

namespace {

constexpr int kAdrrDays = 14;
constexpr int kAdrrReadingsPerDay = 3;

// Divides by the size, so values must not be empty; glucoseStats returns before this call when it
// has none.
double mean(const std::vector<double> &values)
{
    return std::accumulate(values.begin(), values.end(), 0.0) / double(values.size());
}

// values sorted; p in 0 ... 1.
double quantile(const std::vector<double> &values, double p)
{
    // Interpolates between the two neighbours of a fractional rank. For 80, 100, 120, 200 and p =
    // 0.25 the rank is 0.75, which gives 80 + 0.75 * 20 = 95. An empty list would make size() - 1
    // wrap round, so callers pass at least one value.
    const double rank = p * double(values.size() - 1);
    const auto below = size_t(std::floor(rank));
    // With p = 1 or a single value, below is already the last index; the limit keeps above inside
    // the list.
    const size_t above = std::min(below + 1, values.size() - 1);
    return values[below] + (rank - double(below)) * (values[above] - values[below]);
}

template<typename Visit>
void forEachCounted(Readings readings, const ChartWindow &window, Visit visit)
{
    for (const ReadingRecord &r : readings) {
        if (isQualifyingReading(r) && window.contains(r.takenAt))
            visit(r);
    }
}

// Both low and high belong to the target. Without values the mean and share stay unset, which also
// keeps the divisions below from meeting a zero n.
MealFigures mealFigures(const std::vector<int> &values, int low, int high)
{
    MealFigures f;
    f.n = int(values.size());
    if (f.n == 0)
        return f;
    f.mean = std::accumulate(values.begin(), values.end(), 0.0) / f.n;
    f.share = roundedPercent(int(std::count_if(values.begin(), values.end(),
                                               [low, high](int v) { return v >= low && v <= high; })),
                             f.n);
    return f;
}

} // namespace

int countedValue(int held)
{
    switch (glucoseRange(held)) {
    case GlucoseRange::Hi: return kHiCountsAs;
    case GlucoseRange::Lo: return kLoCountsAs;
    case GlucoseRange::Measured: break;
    }
    return held;
}

// The tests run upwards, so each one only needs its upper limit: 69 is Low, 70 and 180 are
// InRange, 181 is High.
GlucoseBand glucoseBand(int held)
{
    if (held < 54)
        return GlucoseBand::VeryLow;
    if (held < 70)
        return GlucoseBand::Low;
    if (held <= 180)
        return GlucoseBand::InRange;
    if (held <= 250)
        return GlucoseBand::High;
    return GlucoseBand::VeryHigh;
}

std::uint32_t glucoseBandRgb(GlucoseBand band)
{
    // Indexed by the enum's number, so the entries must stay in GlucoseBand order.
    constexpr std::uint32_t kColours[kGlucoseBandCount] = {0x8B0000, 0xE02020, 0x2E9E44, 0xFFBF00, 0xFF7000};
    return kColours[size_t(band)];
}

BandEdges glucoseBandEdges(GlucoseBand band)
{
    // These edges restate the limits tested in glucoseBand; a limit changed there has to change
    // here too.
    constexpr BandEdges kEdges[kGlucoseBandCount] = {{0, 53}, {54, 69}, {70, 180}, {181, 250}, {251, 0}};
    return kEdges[size_t(band)];
}

double riskScale(double mgdl)
{
    // Crosses zero near 112.5 mg/dL, negative below and positive above. The counted extremes 20
    // and 600 land at about -3.16 and 3.16, so each carries a risk of about 100. Below 1 mg/dL the
    // logarithm is negative and pow gives NaN.
    return 1.509 * (std::pow(std::log(mgdl), 1.084) - 5.381);
}

double risk(double mgdl)
{
    const double f = riskScale(mgdl);
    return 10.0 * f * f;
}

LbgiCategory lbgiCategory(double lbgi)
{
    if (lbgi <= 1.1)
        return LbgiCategory::Minimal;
    if (lbgi <= 2.5)
        return LbgiCategory::Low;
    if (lbgi <= 5.0)
        return LbgiCategory::Moderate;
    return LbgiCategory::High;
}

HbgiCategory hbgiCategory(double hbgi)
{
    // Kovatchev's steps for the high index.
    if (hbgi <= 4.5)
        return HbgiCategory::Low;
    if (hbgi <= 9.0)
        return HbgiCategory::Moderate;
    return HbgiCategory::High;
}

AdrrCategory adrrCategory(double adrr)
{
    if (adrr < 20.0)
        return AdrrCategory::Low;
    if (adrr <= 40.0)
        return AdrrCategory::Moderate;
    return AdrrCategory::High;
}

int roundedPercent(int count, int n)
{
    // Whole-number arithmetic: no binary fraction decides a half.
    return (200 * count + n) / (2 * n);
}

std::array<int, kGlucoseBandCount> bandPercents(const std::array<int, kGlucoseBandCount> &counts)
{
    std::array<int, kGlucoseBandCount> percents{};
    const int n = std::accumulate(counts.begin(), counts.end(), 0);
    if (n == 0)
        return percents;
    std::array<int, kGlucoseBandCount> remainders{};
    int given = 0;
    for (size_t b = 0; b < counts.size(); ++b) {
        // Rounds down and keeps what was cut off. Counts of 1, 1, 1, 0, 0 give 33 three times with
        // remainder 1 each, so one point is still to be given and the first band becomes 34.
        percents[b] = 100 * counts[b] / n;
        remainders[b] = 100 * counts[b] % n;
        given += percents[b];
    }
    std::array<size_t, kGlucoseBandCount> order{};
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&remainders](size_t a, size_t b) { return remainders[a] > remainders[b]; });
    // The remainders add up to n times the missing points and each is below n, so fewer points are
    // missing than there are non-zero remainders. The index therefore stays inside order, and an
    // empty band gets no point.
    for (size_t i = 0; given < 100; ++i, ++given)
        ++percents[order[i]];
    return percents;
}

std::optional<GlucoseStats> glucoseStats(Readings readings, const ChartWindow &window,
                                         const ChartThresholds &thresholds)
{
    GlucoseStats s;
    s.first = dt::wholeDays(window.first);
    s.last = dt::wholeDays(window.last);
    // Both end days count, so the 1st to the 7th is 7 days. A window that ends before it starts
    // gives 0, which perDay checks for before dividing.
    s.days = std::max(0, int(s.last - s.first) + 1);

    std::vector<double> values;
    std::vector<int> before;
    std::vector<int> after;
    struct DayRisk
    {
        int readings = 0;
        double low = 0;
        double high = 0;
    };
    // Keyed by whole day; the first reading of a day creates its zeroed entry, so the map's size
    // is the number of days with readings.
    QMap<double, DayRisk> days;
    double lowRisk = 0;
    double highRisk = 0;

    forEachCounted(readings, window, [&](const ReadingRecord &r) {
        const int v = countedValue(r.value);
        // By held values: a Lo is the lowest even where it counts as 20.
        if (values.empty() || r.value < s.min.held)
            s.min = {v, r.value, r.takenAt};
        if (values.empty() || r.value > s.max.held)
            s.max = {v, r.value, r.takenAt};
        // Must come after the two extreme tests, which take an empty list to mean the first
        // reading. Their strict comparisons keep the first one visited among equal values.
        values.push_back(v);
        ++s.bandCounts[size_t(glucoseBand(r.value))];
        if (v >= thresholds.lower && v <= thresholds.upper)
            ++s.inTarget;
        s.below70 += v < 70;
        s.below54 += v < 54;
        switch (readingMealMark(r)) {
        case MealMark::Before: before.push_back(v); break;
        case MealMark::After: after.push_back(v); break;
        default: break;
        }

        // The sign of f puts the risk on the low or the high side; a day keeps only its largest
        // risk on each side, while the running sums take every reading.
        const double f = riskScale(v);
        const double rv = 10.0 * f * f;
        DayRisk &day = days[dt::wholeDays(r.takenAt)];
        ++day.readings;
        if (f < 0) {
            lowRisk += rv;
            day.low = std::max(day.low, rv);
        } else if (f > 0) {
            highRisk += rv;
            day.high = std::max(day.high, rv);
        }
    });
    // Everything below divides by the number of readings or of days holding them, so an empty
    // window leaves here.
    if (values.empty())
        return std::nullopt;

    s.n = int(values.size());
    s.daysWithReadings = int(days.size());
    s.perDay = s.days > 0 ? double(s.n) / s.days : 0.0;
    s.mean = mean(values);
    // The sample formula divides by n - 1, so with one reading sd and cv stay unset.
    if (s.n > 1) {
        double squares = 0;
        for (double v : values)
            squares += (v - s.mean) * (v - s.mean);
        s.sd = std::sqrt(squares / (s.n - 1));
        s.cv = *s.sd / s.mean * 100.0;
    }
    // quantile expects ascending values.
    std::sort(values.begin(), values.end());
    s.median = quantile(values, 0.5);
    s.bands = bandPercents(s.bandCounts);
    // Up to here inTarget was a count; it now becomes a percentage, so this line must run once and
    // after s.n is set.
    s.inTarget = roundedPercent(s.inTarget, s.n);
    s.beforeMeal = mealFigures(before, 80, 130);
    // Values are whole numbers, so an upper limit of 179 means below 180.
    s.afterMeal = mealFigures(after, 0, 179);
    // Divided by all readings, not just the low ones: one low reading of risk 8 among four gives
    // 2.
    s.lbgi = lowRisk / s.n;
    s.hbgi = highRisk / s.n;

    double dailyRisk = 0;
    int validatedDays = 0;
    for (const DayRisk &day : days) {
        dailyRisk += day.low + day.high;
        validatedDays += day.readings >= kAdrrReadingsPerDay;
    }
    // Averages each day's low peak plus high peak over the days that have readings; empty days do
    // not dilute it.
    s.adrr = dailyRisk / s.daysWithReadings;
    s.adrrNote = validatedDays < kAdrrDays;
    return s;
}

std::array<MealPair, kMealCount> mealPairs(Readings readings, const ChartWindow &window, const MealMinutes &meals)
{
    std::array<std::vector<int>, kMealCount> before;
    std::array<std::vector<int>, kMealCount> after;
    forEachCounted(readings, window, [&](const ReadingRecord &r) {
        const MealWindow w = mealWindow(minuteOfDay(r.takenAt), meals);
        if (w == MealWindow::Night)
            return;
        // Relies on the windows being numbered in pairs from 0, so that 2 and 3 both give meal 1.
        // Night belongs to no pair and has to be turned away first.
        const size_t meal = size_t(w) / 2; // before and after window of each meal
        // The clock chose the meal, but the mark chooses the side: a reading marked After inside a
        // before-meal window still counts as after. Readings with neither mark are dropped.
        switch (readingMealMark(r)) {
        case MealMark::Before: before[meal].push_back(countedValue(r.value)); break;
        case MealMark::After: after[meal].push_back(countedValue(r.value)); break;
        default: break;
        }
    });
    std::array<MealPair, kMealCount> pairs;
    for (size_t m = 0; m < pairs.size(); ++m)
        pairs[m] = {mealFigures(before[m], 80, 130), mealFigures(after[m], 0, 179)};
    return pairs;
}

std::vector<HourlyBand> hourlyBands(Readings readings, const ChartWindow &window)
{
    constexpr size_t kLeastReadings = 5;
    std::array<std::vector<double>, 24> hours;
    forEachCounted(readings, window, [&hours](const ReadingRecord &r) {
        // Whole-number division keeps the hour: 13:45 is minute 825, which goes to hour 13.
        hours[size_t(minuteOfDay(r.takenAt) / 60)].push_back(countedValue(r.value));
    });
    std::vector<HourlyBand> bands;
    for (int h = 0; h < 24; ++h) {
        std::vector<double> &values = hours[size_t(h)];
        // Sparse hours are left out, so an entry's position is not its hour; use its hour field.
        if (values.size() < kLeastReadings)
            continue;
        std::sort(values.begin(), values.end());
        bands.push_back({h, quantile(values, 0.25), quantile(values, 0.5), quantile(values, 0.75), int(values.size()),
                         quantile(values, 0.1), quantile(values, 0.9)});
    }
    return bands;
}

} // namespace glucalog
