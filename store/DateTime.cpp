/*
 * Converts between calendar parts, text and a date-time held as one double: the whole part counts
 * days from 30 December 1899 and the fraction is the time of day. encode and encodeTime check
 * their input and return nothing when it is out of range, and the parsers pass that result on.
 * decode is the way back, and format, dayOfWeek and wholeDays go through it, so they agree on how
 * a value is rounded to milliseconds.
 */
#include "store/DateTime.h"

#include <QDateTime>
#include <QRegularExpression>
#include <cmath>

namespace glucalog::dt {

namespace {

// A function, not a global: other files' static initialisers call into here.
QDate epoch()
{
    return QDate(1899, 12, 30);
}

constexpr double kMsecPerDay = 86400000.0;

} // namespace

// Gives the fraction of a day: 06:00 is 21600000 / 86400000 = 0.25. 24:00 and a leap second of 60
// are refused.
std::optional<DateTime> encodeTime(int hour, int minute, int second, int msec)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59
        || msec < 0 || msec > 999)
        return std::nullopt;
    return ((hour * 60.0 + minute) * 60.0 + second) * 1000.0 / kMsecPerDay + msec / kMsecPerDay;
}

// QDate rejects impossible days such as 30 February. With days = -1 and 06:00 the result is -1.25,
// not -0.75, and decode relies on this by taking the fraction's absolute value.
std::optional<DateTime> encode(int year, int month, int day, int hour, int minute, int second,
                               int msec)
{
    if (year < 1 || year > 9999)
        return std::nullopt;
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    const auto time = encodeTime(hour, minute, second, msec);
    if (!time)
        return std::nullopt;
    const double days = static_cast<double>(epoch().daysTo(date));
    // Before the epoch the fraction counts forward from the day like after it.
    return days >= 0 ? days + *time : days - *time;
}

DateTimeParts decode(DateTime value)
{
    const double days = std::trunc(value);
    const double fraction = std::fabs(value - days);
    long long msecs = std::llround(fraction * kMsecPerDay);
    long long dayShift = 0;
    // Rounding can reach a full day: 1.999999999999 gives 86400000 ms, which becomes 00:00 of day
    // 2. Without the carry the hour would be 24.
    if (msecs >= static_cast<long long>(kMsecPerDay)) {
        msecs -= static_cast<long long>(kMsecPerDay);
        dayShift = value >= 0 ? 1 : -1;
    }
    const QDate date = epoch().addDays(static_cast<qint64>(days) + dayShift);
    DateTimeParts parts;
    parts.year = date.year();
    parts.month = date.month();
    parts.day = date.day();
    parts.hour = static_cast<int>(msecs / 3600000);
    parts.minute = static_cast<int>(msecs / 60000 % 60);
    parts.second = static_cast<int>(msecs / 1000 % 60);
    parts.msec = static_cast<int>(msecs % 1000);
    return parts;
}

// Qt counts Monday as 1 to Sunday as 7; the result counts Sunday as 1 (7 % 7 + 1) to Saturday as
// 7.
int dayOfWeek(DateTime value)
{
    const DateTimeParts p = decode(value);
    return QDate(p.year, p.month, p.day).dayOfWeek() % 7 + 1;
}

// Uses decode rather than plain truncation, so a value that rounds up to midnight counts as the
// next day.
double wholeDays(DateTime value)
{
    const DateTimeParts p = decode(value);
    return static_cast<double>(epoch().daysTo(QDate(p.year, p.month, p.day)));
}

// Date and time come from one clock reading, so they cannot fall on either side of midnight. A
// present-day date is within encode's range, which allows the direct dereference.
DateTime now()
{
    const QDateTime current = QDateTime::currentDateTime();
    const QDate d = current.date();
    const QTime t = current.time();
    return *encode(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec());
}

// Walks the pattern in runs of one letter, ignoring case. "AM/PM HH:MM" at 13:05 gives "PM 01:05":
// the marker switches to twelve hours, and MM means minutes because an hour came before it.
QString format(DateTime value, const QString &pattern)
{
    const DateTimeParts p = decode(value);
    const bool twelveHour = pattern.contains(QLatin1String("AM/PM"), Qt::CaseInsensitive);
    const auto two = [](int v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); };

    QString out;
    bool afterHour = false;
    int i = 0;
    const auto at = [&](const char *token) {
        return pattern.mid(i, static_cast<int>(qstrlen(token))).compare(QLatin1String(token),
                                                                       Qt::CaseInsensitive) == 0;
    };
    while (i < pattern.size()) {
        if (at("AM/PM")) {
            out += p.hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
            i += 5;
            continue;
        }
        const QChar c = pattern.at(i).toLower();
        int run = 1;
        while (i + run < pattern.size() && pattern.at(i + run).toLower() == c)
            ++run;
        if (c == QLatin1Char('y')) {
            out += run >= 3 ? QString::number(p.year).rightJustified(4, QLatin1Char('0'))
                            : two(p.year % 100);
        } else if (c == QLatin1Char('m')) {
            const int v = afterHour ? p.minute : p.month;
            out += run >= 2 ? two(v) : QString::number(v);
            afterHour = false;
        } else if (c == QLatin1Char('d')) {
            out += run >= 2 ? two(p.day) : QString::number(p.day);
        } else if (c == QLatin1Char('h')) {
            int hour = p.hour;
            if (twelveHour) {
                // Hours 0 and 12 both show as 12, and 13 shows as 1.
                hour %= 12;
                if (hour == 0)
                    hour = 12;
            }
            out += run >= 2 ? two(hour) : QString::number(hour);
            afterHour = true;
            i += run;
            continue;
        } else if (c == QLatin1Char('n')) {
            out += run >= 2 ? two(p.minute) : QString::number(p.minute);
        } else if (c == QLatin1Char('s')) {
            out += run >= 2 ? two(p.second) : QString::number(p.second);
        } else {
            out += pattern.mid(i, run);
            i += run;
            continue; // separators keep "minutes after the hour" alive
        }
        if (c != QLatin1Char('m'))
            afterHour = false;
        i += run;
    }
    return out;
}

QString datePattern(int dateFormat)
{
    switch (dateFormat) {
    case 1: return QStringLiteral("MM-dd-yyyy");
    case 2: return QStringLiteral("yyyy-dd-MM");
    case 3: return QStringLiteral("dd-MM-yyyy");
    default: return QStringLiteral("yyyy-MM-dd");
    }
}

// MM is read by format as minutes here, since it follows HH.
QString timePattern(int timeFormat)
{
    return timeFormat == 0 ? QStringLiteral("AM/PM HH:MM") : QStringLiteral("HH:MM");
}

// Seconds are optional. The pattern only checks the shape, so "25:00" matches and is then refused
// by encodeTime.
std::optional<DateTime> parseTime(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const int second = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    return encodeTime(m.captured(1).toInt(), m.captured(2).toInt(), second);
}

// Accepts year-month-day order only, whatever date format is set for display: "01-05-2024" does
// not match. Without a time the result is midnight, and a short year is taken literally, so
// "24-1-5" is the year 24.
std::optional<DateTime> parseDateTime(const QString &text)
{
    static const QRegularExpression re(QStringLiteral(
        "^\\s*(\\d{1,4})-(\\d{1,2})-(\\d{1,2})(?:\\s+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?)?\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const int hour = m.captured(4).isEmpty() ? 0 : m.captured(4).toInt();
    const int minute = m.captured(5).isEmpty() ? 0 : m.captured(5).toInt();
    const int second = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();
    return encode(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), hour,
                  minute, second);
}

} // namespace glucalog::dt
