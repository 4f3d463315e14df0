/*
 * Checks the conversions between calendar fields, day-count numbers and text. A moment is one
 * double, whole days since 30 December 1899 plus the time as a fraction, and invalid input gives
 * an empty result rather than a number. The tests share no state, but several build their expected
 * values with the encoder that the first one pins to fixed numbers.
 */
#include "store/DateTime.h"

#include <gtest/gtest.h>

using namespace glucalog;

TEST(DateTime, EncodesDaysSinceEpochWithTimeAsFraction)
{
    EXPECT_DOUBLE_EQ(*dt::encode(1899, 12, 30), 0.0);
    // 1 January 1900 is two days after the zero day and noon adds half a day, hence 2.5.
    EXPECT_DOUBLE_EQ(*dt::encode(1900, 1, 1, 12), 2.5);
    EXPECT_DOUBLE_EQ(*dt::encode(2009, 3, 15), 39887.0);
    EXPECT_FALSE(dt::encode(2009, 13, 1));
    // 2009 is not a leap year, so 29 February is refused rather than rolled over to 1 March.
    EXPECT_FALSE(dt::encode(2009, 2, 29));
    EXPECT_FALSE(dt::encode(2009, 2, 28, 24, 0));
    const DateTimeParts p = dt::decode(*dt::encode(2009, 3, 15, 14, 30));
    EXPECT_EQ(p.year, 2009);
    EXPECT_EQ(p.month, 3);
    EXPECT_EQ(p.day, 15);
    EXPECT_EQ(p.hour, 14);
    EXPECT_EQ(p.minute, 30);
    EXPECT_EQ(p.second, 0);
}

TEST(DateTime, DayOfWeekStartsOnSundayAndWholeDaysDropTheTime)
{
    EXPECT_EQ(dt::dayOfWeek(*dt::encode(2009, 3, 15, 23, 59)), 1); // a Sunday
    EXPECT_EQ(dt::dayOfWeek(*dt::encode(2009, 3, 21)), 7);
    EXPECT_DOUBLE_EQ(dt::wholeDays(*dt::encode(2009, 3, 15, 23, 59)), 39887.0);
}

TEST(DateTime, FormatsDisplayAndFilePatterns)
{
    const DateTime afternoon = *dt::encode(2009, 3, 5, 14, 7, 9);
    const DateTime midnight = *dt::encode(2009, 3, 5, 0, 30);
    struct Case { DateTime value; const char *pattern; const char *expected; };
    // Letter case does not tell months from minutes: in "yyyy-mm-dd HH:MM" the first pair is the
    // month, and the one after the hours is the minutes. AM/PM switches to a 12-hour clock, so
    // 14:07 gives 02:07 and 00:30 gives 12:30.
    const Case cases[] = {
        {afternoon, "yyyy-MM-dd", "2009-03-05"},
        {afternoon, "MM-dd-yyyy", "03-05-2009"},
        {afternoon, "yyyy-dd-MM", "2009-05-03"},
        {afternoon, "dd-MM-yyyy", "05-03-2009"},
        {afternoon, "AM/PM HH:MM", "PM 02:07"},
        {midnight, "AM/PM HH:MM", "AM 12:30"},
        {afternoon, "HH:MM", "14:07"},
        {afternoon, "yyyy-mm-dd HH:MM", "2009-03-05 14:07"},
        {afternoon, "yyyymmdd", "20090305"},
        {afternoon, "yyyymmddhhMMss", "20090305140709"},
        {afternoon, "hhnnss", "140709"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(dt::format(c.value, QString::fromLatin1(c.pattern)), QString::fromLatin1(c.expected))
            << c.pattern;
}

TEST(DateTime, DisplayPatternsFromSettings)
{
    EXPECT_EQ(dt::datePattern(0), "yyyy-MM-dd");
    EXPECT_EQ(dt::datePattern(1), "MM-dd-yyyy");
    EXPECT_EQ(dt::datePattern(2), "yyyy-dd-MM");
    EXPECT_EQ(dt::datePattern(3), "dd-MM-yyyy");
    // An unknown date index falls back to entry 0, while an unknown time index falls back to entry
    // 1, the 24-hour clock.
    EXPECT_EQ(dt::datePattern(7), "yyyy-MM-dd");
    EXPECT_EQ(dt::timePattern(0), "AM/PM HH:MM");
    EXPECT_EQ(dt::timePattern(1), "HH:MM");
    EXPECT_EQ(dt::timePattern(5), "HH:MM");
}

TEST(DateTime, ParsesDatesAndTimes)
{
    EXPECT_DOUBLE_EQ(*dt::parseDateTime("2009-03-15 14:30"), *dt::encode(2009, 3, 15, 14, 30));
    EXPECT_DOUBLE_EQ(*dt::parseDateTime("2009-03-15"), *dt::encode(2009, 3, 15));
    EXPECT_DOUBLE_EQ(*dt::parseTime("05:00:00"), *dt::encodeTime(5, 0));
    EXPECT_DOUBLE_EQ(*dt::parseTime("5:00"), *dt::encodeTime(5, 0));
    for (const char *bad : {"", "2009-13-01", "2009-02-30 10:00", "2009-03-15 25:00", "15.03.2009", "abc"})
        EXPECT_FALSE(dt::parseDateTime(QString::fromLatin1(bad))) << bad;
    EXPECT_FALSE(dt::parseTime("24:00"));
}
