/*
 * Turns date-times into the calendar days and minutes of the day that the charts compare, and
 * moves a pair of date pickers to a chosen interval. A DateTime is handled as a count of days
 * whose fraction is the time of day, so a date is changed by adding a new whole day to the old
 * fraction. The overloads that take a ReadingSet first reduce it to a ReadingSpan, and
 * historyWindow reuses the interval stepping for a missing first day. No state is kept here; the
 * caller passes in today.
 */
#include "charts/Periods.h"

#include <QDate>
#include <algorithm>
#include <cmath>

namespace glucalog {

namespace {

// The absolute value matters for date-times before day 0, where the truncated remainder is
// negative: -1.25 gives 0.25.
double timeOfDayPart(DateTime value)
{
    return std::fabs(value - std::trunc(value));
}

// The date of `day` (a whole day number) with the time of day of `picker`.
DateTime withDate(DateTime picker, double day)
{
    return day + timeOfDayPart(picker);
}

// The calendar days of the span's first and last date-time, each picker keeping
// its time of day; no span keeps the pickers.
PickerDates readingSpanDates(const PickerDates &current, const ReadingSpan &span)
{
    if (!span)
        return current;
    return PickerDates{withDate(current.first, dt::wholeDays(span->first)),
                       withDate(current.last, dt::wholeDays(span->last))};
}

} // namespace

bool isQualifyingReading(const ReadingRecord &record)
{
    return hasValidDate(record) && record.controlSolution == 0 && record.expired == 0 && record.eating == 0;
}

bool ChartWindow::contains(DateTime takenAt) const
{
    const double day = dt::wholeDays(takenAt);
    // Both sides are cut to whole days, so a reading at 23:59 on the last day still counts.
    return day >= dt::wholeDays(first) && day <= dt::wholeDays(last);
}

int minuteOfDay(DateTime value)
{
    const DateTimeParts p = dt::decode(value);
    return p.hour * 60 + p.minute;
}

MealMinutes mealMinutes(const TimeRecord &times)
{
    const TimeRecord defaults;
    MealMinutes minutes{};
    for (int slot = 0; slot < TimeRecord::SlotCount; ++slot) {
        const std::optional<DateTime> t = times.timeOfDay(slot);
        // The default is dereferenced unchecked, so a default TimeRecord must hold a readable time
        // in each slot.
        minutes[static_cast<size_t>(slot)] = minuteOfDay(t ? *t : *defaults.timeOfDay(slot));
    }
    return minutes;
}

DateTime calendarMonthsBefore(DateTime value, int months)
{
    const DateTimeParts p = dt::decode(value);
    // Months are counted from year 0 so that borrowing across years is plain division: March 2024
    // less 6 is 24288 + 2 - 6 = 24284, which gives year 2023, remainder 8, September.
    const int index = p.year * 12 + (p.month - 1) - months;
    const int year = index / 12;
    const int month = index % 12 + 1;
    // 31 March 2024 less one month becomes 29 February.
    const int day = std::min(p.day, QDate(year, month, 1).daysInMonth());
    return withDate(value, *dt::encode(year, month, day));
}

PickerDates applyDataInterval(int entry, const PickerDates &current, DateTime today, const ReadingSpan &span)
{
    // Entries 0 ... 2 step back whole weeks, 3 ... 7 calendar months.
    constexpr int kMonthsBack[] = {1, 2, 3, 6, 12};

    PickerDates dates = current;
    // This comes before the branches because they step back from the new last date.
    dates.last = withDate(current.last, dt::wholeDays(today));
    const double lastDay = dt::wholeDays(dates.last);
    if (entry >= int(DataInterval::Week) && entry <= int(DataInterval::ThreeWeeks)) {
        dates.first = withDate(current.first, lastDay - 7 * (entry + 1));
    } else if (entry >= int(DataInterval::LastMonth) && entry <= int(DataInterval::Year)) {
        const int months = kMonthsBack[entry - int(DataInterval::LastMonth)];
        dates.first = withDate(current.first, calendarMonthsBefore(lastDay, months));
    } else if (entry == int(DataInterval::All)) {
        // This starts from current, not dates, so without a span both pickers stay as they were,
        // the last date included.
        dates = readingSpanDates(current, span);
    }
    return dates;
}

PickerDates applyDataInterval(int entry, const PickerDates &current, DateTime today, const ReadingSet &set)
{
    return applyDataInterval(entry, current, today, readingSetDates(set));
}

ReadingSpan readingSetDates(const ReadingSet &set)
{
    // An empty set, or one of undated readings, has no span; its dates would
    // show as 1899-12-30.
    if (!set.hasPeriod())
        return std::nullopt;
    return PickerDates{set.firstDateTime, set.lastDateTime};
}

ReadingSpan spanOfReadings(Readings readings)
{
    ReadingSpan span;
    for (const ReadingRecord &r : readings) {
        if (!hasValidDate(r))
            continue;
        span = span ? PickerDates{std::min(span->first, r.takenAt), std::max(span->last, r.takenAt)}
                    : PickerDates{r.takenAt, r.takenAt};
    }
    return span;
}

PickerDates readingSetSpan(const PickerDates &current, const ReadingSet &set)
{
    return readingSpanDates(current, readingSetDates(set));
}

PickerDates readingSetSpan(const PickerDates &current, const ReadingSpan &span)
{
    return readingSpanDates(current, span);
}

ChartWindow historyWindow(const std::optional<DateTime> &first, const std::optional<DateTime> &last, DateTime today)
{
    const DateTime lastDay = dt::wholeDays(last.value_or(today));
    // Both pickers enter at midnight, so the stepped first day carries no time of day.
    const PickerDates dates = applyDataInterval(int(kDefaultDataInterval), {lastDay, lastDay}, lastDay, ReadingSpan());
    return ChartWindow{first ? dt::wholeDays(*first) : dates.first, lastDay};
}

} // namespace glucalog
