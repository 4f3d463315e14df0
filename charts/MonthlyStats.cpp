/*
 * Splits a history into calendar months and runs glucoseStats on each. monthlyFigures sorts if
 * needed, drops non-qualifying readings and then cuts the rest into consecutive runs, one per
 * month. monthCount finds the same span from the earliest and latest reading alone, so the two
 * must keep the same filter and month arithmetic.
 */
#include "charts/MonthlyStats.h"

#include <QDate>

#include <algorithm>

namespace glucalog {

int monthCount(Readings readings)
{
    std::optional<DateTime> first;
    std::optional<DateTime> last;
    for (const ReadingRecord &r : readings) {
        if (!isQualifyingReading(r))
            continue;
        // value_or lets the first qualifying reading serve as its own rival, so the input may come
        // in any order.
        first = std::min(first.value_or(r.takenAt), r.takenAt);
        last = std::max(last.value_or(r.takenAt), r.takenAt);
    }
    if (!first)
        return 0;
    const DateTimeParts a = dt::decode(*first);
    const DateTimeParts b = dt::decode(*last);
    // November 2023 to February 2024 is 24290 - 24287 + 1 = 4 months.
    return (b.year * 12 + b.month) - (a.year * 12 + a.month) + 1;
}

std::vector<MonthFigures> monthlyFigures(Readings readings, const ChartThresholds &thresholds)
{
    // Each month is a run of the readings in time order: a history comes that
    // way, anything else is put in order first.
    std::vector<ReadingRecord> sorted;
    const auto byTime = [](const ReadingRecord &a, const ReadingRecord &b) { return a.takenAt < b.takenAt; };
    if (!std::is_sorted(readings.begin(), readings.end(), byTime)) {
        sorted.assign(readings.begin(), readings.end());
        std::stable_sort(sorted.begin(), sorted.end(), byTime);
        // readings refers to sorted from here on, which is why sorted is declared outside this
        // block.
        readings = sorted;
    }
    std::vector<ReadingRecord> counted;
    std::copy_if(readings.begin(), readings.end(), std::back_inserter(counted), isQualifyingReading);
    std::vector<MonthFigures> months;
    if (counted.empty())
        return months;

    const DateTimeParts first = dt::decode(counted.front().takenAt);
    const DateTimeParts last = dt::decode(counted.back().takenAt);
    auto from = counted.cbegin();
    // Months are numbered from zero across years, so December 2023 is 24287, and dividing by 12
    // gives back 2023 and remainder 11.
    for (int index = first.year * 12 + first.month - 1; index <= last.year * 12 + last.month - 1; ++index) {
        MonthFigures m;
        m.year = index / 12;
        m.month = index % 12 + 1;
        const DateTime start = *dt::encode(m.year, m.month, 1);
        const DateTime end = start + QDate(m.year, m.month, 1).daysInMonth();
        // end is the first day of the next month, excluded from the run; the window includes its
        // last day, hence one day less.
        m.window = ChartWindow{start, end - 1.0};
        // The search starts where the previous month stopped, which works because counted is in
        // time order. An empty run leaves the month's stats unset.
        const auto until = std::lower_bound(from, counted.cend(), end,
                                            [](const ReadingRecord &r, DateTime t) { return r.takenAt < t; });
        m.stats = glucoseStats(Readings(counted).subspan(size_t(from - counted.cbegin()), size_t(until - from)),
                               m.window, thresholds);
        from = until;
        months.push_back(m);
    }
    return months;
}

} // namespace glucalog
