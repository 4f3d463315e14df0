/*
 * Checks the CSV export of readings by comparing whole texts: header, rows, quoting and the
 * suggested file name. The rows follow the logbook's rules for which meal mark and note win.
 */
#include "report/ReadingsCsv.h"

#include "../charts/ChartFixtures.h"

#include <gtest/gtest.h>

namespace glucalog {
namespace {

using testing::readingSet;

TEST(ReadingsCsv, ExactTextWithHiLoMealsAndNotes)
{
    // The values 601 and 9 lie beyond what is given as a number and appear as Hi and Lo with both
    // glucose columns empty. The eating entry also holds 9 but gets no flag.
    auto set = readingSet({{"2026-03-01 07:05", 120},
                           {"2026-03-01 12:30", 601},
                           {"2026-03-01 13:00", 9, testing::Control},
                           {"2026-03-01 13:10", 9, testing::Eating},
                           {"2026-03-02 22:45", 100, testing::Expired},
                           {"2026-03-03 06:00", 9}});
    set->records[0].beforeMeal = 1;
    set->records[0].afterMeal = 1; // the logbook shows "before meal"
    set->records[1].afterMeal = 1;
    set->records[4].afterMeal = 1;
    set->records[4].controlSolution = 1; // expired wins, as in the logbook
    // The mmol/l column is the mg/dl value divided by about 18, to one decimal: 120 gives 6.7 and
    // 100 gives 5.6.
    EXPECT_EQ(readingsCsv(*set).toStdString(),
              "number,date,time,glucose_mg_dl,glucose_mmol_l,flag,meal,note\r\n"
              "1,2026-03-01,07:05,120,6.7,,before,\r\n"
              "2,2026-03-01,12:30,,,Hi,after,\r\n"
              "3,2026-03-01,13:00,,,Lo,,control\r\n"
              "4,2026-03-01,13:10,,,,eating,\r\n"
              "5,2026-03-02,22:45,100,5.6,,after,expired\r\n"
              "6,2026-03-03,06:00,,,Lo,,\r\n");
    // The two dates are those of the first and the last reading.
    EXPECT_EQ(readingsCsvFileName(QStringLiteral("P01"), QStringLiteral("Ann Lee"), *set),
              QStringLiteral("P01_Ann Lee_2026-03-01_2026-03-03.csv"));
}

TEST(ReadingsCsv, FieldsAreQuotedWhereNeeded)
{
    // A comma, a quote or a line break calls for quotes, and inner quotes are doubled. A null
    // string is an empty field, which leaves the row ending in a comma.
    EXPECT_EQ(csvRow({QStringLiteral("plain"), QStringLiteral("a,b"), QStringLiteral("say \"hi\""),
                      QStringLiteral("two\nlines"), QString()}),
              QStringLiteral("plain,\"a,b\",\"say \"\"hi\"\"\",\"two\nlines\",\r\n"));
    // Letters outside ASCII are no reason to quote.
    EXPECT_EQ(csvField(QStringLiteral("Zoë")), QStringLiteral("Zoë"));
}

} // namespace
} // namespace glucalog
