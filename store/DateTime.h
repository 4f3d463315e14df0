#pragma once

#include <QString>
#include <optional>

namespace glucalog {

// The program's date-time: days since 1899-12-30 00:00, the fraction being the
// time of day. Compared as plain numbers; whole days are added for day arithmetic.
using DateTime = double;

struct DateTimeParts
{
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int msec = 0;
};

namespace dt {

// Fails (nullopt) when the parts do not form a valid date and time.
std::optional<DateTime> encode(int year, int month, int day,
                               int hour = 0, int minute = 0, int second = 0, int msec = 0);
std::optional<DateTime> encodeTime(int hour, int minute, int second = 0, int msec = 0);
DateTimeParts decode(DateTime value);

// 1 = Sunday ... 7 = Saturday.
int dayOfWeek(DateTime value);
// The day part: the date-time at 00:00 of its day.
double wholeDays(DateTime value);
DateTime now();

// Formats with the program's patterns, matched without regard to case:
// yyyy, yy, mm (month, or minutes right after an hour), m, dd, d, hh, h, nn, n,
// ss, s and AM/PM (which turns the hours into a 12-hour clock). Anything else is copied.
QString format(DateTime value, const QString &pattern);

// Display patterns of the settings.
QString datePattern(int dateFormat);
QString timePattern(int timeFormat);

// Reads "yyyy-mm-dd", optionally followed by "HH:MM" or "HH:MM:SS"; nullopt when
// the text is not such a date-time.
std::optional<DateTime> parseDateTime(const QString &text);
// Reads "HH:MM" or "HH:MM:SS" as a time of day (0 <= result < 1).
std::optional<DateTime> parseTime(const QString &text);

} // namespace dt
} // namespace glucalog
