#pragma once

#include "store/Patient.h"
#include "store/ReadingSet.h"

#include <array>
#include <optional>

namespace glucalog {

// The time scales of the trend and dot charts; the values are the stored codes.
enum class TimeScale { Hour24 = 0, Week = 1, Period = 2 };

// A reading that any chart or pie counts: one with a valid date, not a
// control-solution test, not an expired strip, and not an eating record (a meal
// event has no glucose value; its stored 9 would otherwise count as a "Lo" reading).
bool isQualifyingReading(const ReadingRecord &record);

// The charts compute only when the logbook shows more than one row, the pie
// only when the set holds more than one reading (the same number).
inline bool enoughRowsToCompute(int rows) { return rows > 1; }

// The data window of the trend and dot charts: whole calendar days, both ends
// included; the time of day of either end plays no part.
struct ChartWindow
{
    DateTime first = 0.0;
    DateTime last = 0.0;

    bool contains(DateTime takenAt) const;
};

// Minutes of the day, hours * 60 + minutes (seconds dropped).
int minuteOfDay(DateTime value);

// The seven meal times as minutes of the day, in TimeRecord slot order
// (BF_Breakfast ... Night).
using MealMinutes = std::array<int, TimeRecord::SlotCount>;

// A meal time text that is no time takes that slot's default, so one bad key
// does not move every window.
MealMinutes mealMinutes(const TimeRecord &times);

// The interval list of the chart screens.
enum class DataInterval {
    Week = 0,
    TwoWeeks,
    ThreeWeeks,
    LastMonth,
    TwoMonths,
    ThreeMonths,
    SixMonths,
    Year,
    All,
};
constexpr int kDataIntervalCount = 9;
constexpr DataInterval kDefaultDataInterval = DataInterval::ThreeMonths;
// The text table line of each entry's caption, in list order.
constexpr std::array<int, kDataIntervalCount> kDataIntervalTextLines = {137, 2, 6, 69, 1, 5, 7, 8, 12};

// The same day of the month, months earlier (or later for a negative count),
// falling back to the target month's last day; the time of day is kept.
DateTime calendarMonthsBefore(DateTime value, int months);

// The values of the two date pickers.
struct PickerDates
{
    DateTime first = 0.0;
    DateTime last = 0.0;
};

// The first and last date-time of some readings with valid dates; nothing when
// they have none.
using ReadingSpan = std::optional<PickerDates>;

// Applies entry `entry` of the interval list: the last date becomes today's date,
// the first date steps back from it; "All" takes the readings' first and last
// days instead. Only the dates change: each picker keeps its time of day. An entry
// outside the list still moves the last date to today and leaves the first alone.
PickerDates applyDataInterval(int entry, const PickerDates &current, DateTime today, const ReadingSpan &span);
PickerDates applyDataInterval(int entry, const PickerDates &current, DateTime today, const ReadingSet &set);

// A reading set's first and last date-time; nothing for an empty set or one of
// undated readings, whose dates would show as 1899-12-30.
ReadingSpan readingSetDates(const ReadingSet &set);
// The span of the readings with valid dates, whatever their order.
ReadingSpan spanOfReadings(Readings readings);

// The reading set's whole span: the calendar days of its first and last
// date-time, each picker keeping its time of day.
PickerDates readingSetSpan(const PickerDates &current, const ReadingSet &set);
PickerDates readingSetSpan(const PickerDates &current, const ReadingSpan &span);

// The period of a patient's history: the days given; without a last day, up to
// today; without a first day, stepping back from the last as the default
// interval of the list does.
ChartWindow historyWindow(const std::optional<DateTime> &first, const std::optional<DateTime> &last, DateTime today);

} // namespace glucalog
