/*
 * Runs the trend, pie, stats and export commands through the command line runner and checks exit
 * codes, JSON, text and written files. The fixture fills a temporary home directory with settings,
 * two patients and one reading file, and each run is given that directory, so no state outside it
 * is needed. The expected figures are worked out by hand from the seven records, of which five
 * count as readings. The two patients differ on purpose: the same file must give other thresholds,
 * meal windows and day selections for each.
 */
#include "cli/CliRunner.h"

#include "store/DateTime.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using glucalog::test::CliResult;
using glucalog::test::runCli;
using glucalog::test::writeFile;

namespace {

QJsonObject json(const CliResult &r)
{
    // A non-fatal check is needed because the function returns a value. After a failed run the
    // parsed object is normally empty, so the caller's own checks fail as well.
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return QJsonDocument::fromJson(r.out.toUtf8()).object();
}

// 2009-03-01 and 2009-03-15 are Sundays. The eating and the expired record never count.
const QByteArray kReadings = "2009-03-02 07:05,   100,       ,                   \r\n"
                             "2009-03-09 07:30,   120, BEFORE,                   \r\n"
                             "2009-03-10 07:59,   140,       ,                   \r\n"
                             "2009-03-01 23:00,    50,       ,                   \r\n"
                             "2009-03-04 12:00,     9, Eating,                   \r\n"
                             "2009-03-07 10:00,    99,  AFTER,                   \r\n"
                             "2009-03-15 18:30,   250,       ,            Expired\r\n";

// Shown in mmol/L; the default patient and patient P1 differ in limits, breakfast
// time and working days.
class ChartCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The display unit is mmol/L, yet the limits in the patient files and the figures expected
        // from the commands are in mg/dL. The save folder set here is where the patient list is
        // looked up.
        writeFile(home.filePath("Orvex VEV.INI"),
                  "[system]\r\nDefUnit=1\r\nSave Folder=" + home.filePath("data").toUtf8() + "\r\n");
        writeFile(home.filePath("default.Ini"),
                  "[Patient Info]\r\nUpperTarget=200\r\nLowerTarget=90\r\nHyperLimit=500\r\nHypoLimit=70\r\n");
        // The patient's file goes into this folder, so it is made first.
        ASSERT_TRUE(QDir(home.path()).mkpath("data/UserList"));
        // P1 works on Sundays alone and has breakfast from 07:30. The 07:05 reading therefore
        // changes from before breakfast to night, and the Sunday 23:00 reading changes from a
        // non-working to a working day.
        writeFile(home.filePath("data/UserList/P1.Inf"),
                  "[Patient Info]\r\nID=P1\r\nUpperTarget=180\r\nLowerTarget=100\r\nHyperLimit=300\r\nHypoLimit=50\r\n"
                  "[Working Time]\r\nBF_Breakfast=07:30:00\r\n"
                  "[Is Working]\r\nSUN=1\r\nMON=0\r\nTUE=0\r\nWEN=0\r\nTHU=0\r\nFRI=0\r\nSAT=0\r\n");
        writeFile(home.filePath("r.csv"), kReadings);
    }
    QString file() const { return home.filePath("r.csv"); }
    QTemporaryDir home;
};

double dayNumber(int year, int month, int day)
{
    // The result of encode is dereferenced directly, so pass valid calendar dates.
    return *glucalog::dt::encode(year, month, day);
}

} // namespace

TEST_F(ChartCommands, Trend24HourJsonOverTheFilesSpan)
{
    // Without a patient option the limits of the default patient apply.
    const QJsonObject doc = json(runCli(home.path(), {"trend", file(), "--scale", "24h", "--json"}));
    EXPECT_EQ(doc["scale"].toString(), "24h");
    EXPECT_EQ(doc["first"].toString(), "2009-03-01");
    // The span reaches 15 March although the only record of that day is expired: the window comes
    // from all records of the file, not just from those that count.
    EXPECT_EQ(doc["last"].toString(), "2009-03-15");
    const QJsonObject thresholds = doc["thresholds"].toObject();
    EXPECT_EQ(thresholds["hypo"].toInt(), 70);
    EXPECT_EQ(thresholds["lower"].toInt(), 90);
    EXPECT_EQ(thresholds["upper"].toInt(), 200);

    const QJsonArray slotList = doc["slots"].toArray();
    ASSERT_EQ(slotList.size(), 24);
    // The slot is the hour of the reading, so 07:05, 07:30 and 07:59 share slot 7 with values 100,
    // 120 and 140.
    const QJsonObject seven = slotList[7].toObject();
    EXPECT_EQ(seven["slot"].toInt(), 7);
    EXPECT_EQ(seven["x"].toDouble(), 7.0);
    EXPECT_EQ(seven["count"].toInt(), 3);
    EXPECT_DOUBLE_EQ(seven["mean"].toDouble(), 120.0);
    // The deviation divides by the count, not by the count less one: the squares 400 + 0 + 400
    // over 3 give 266.67, whose root is 16.3299. Dividing by 2 would give 20.
    EXPECT_NEAR(seven["sd"].toDouble(), 16.3299, 1e-4);
    EXPECT_EQ(seven["min"].toInt(), 100);
    EXPECT_EQ(seven["max"].toInt(), 140);
    const QJsonObject noon = slotList[12].toObject(); // only the eating record
    EXPECT_EQ(noon["count"].toInt(), 0);
    // An empty slot reports a mean of zero but null for minimum and maximum, so a consumer has to
    // look at the count before using the mean.
    EXPECT_EQ(noon["mean"].toDouble(), 0.0);
    EXPECT_TRUE(noon["min"].isNull());
    EXPECT_TRUE(noon["max"].isNull());
    EXPECT_EQ(slotList[18].toObject()["count"].toInt(), 0); // expired
    EXPECT_EQ(slotList[23].toObject()["count"].toInt(), 1);
}

TEST_F(ChartCommands, TrendWindowAndPatientChoices)
{
    // Period scale over two given days: one slot per day, x the day's date-time.
    QJsonObject doc = json(runCli(home.path(), {"trend", file(), "--scale", "period", "--first", "2009-03-09",
                                                "--last", "2009-03-10", "--json"}));
    EXPECT_EQ(doc["first"].toString(), "2009-03-09");
    EXPECT_EQ(doc["last"].toString(), "2009-03-10");
    QJsonArray slotList = doc["slots"].toArray();
    // Both given days belong to the window, which makes two slots.
    ASSERT_EQ(slotList.size(), 2);
    EXPECT_EQ(slotList[0].toObject()["x"].toDouble(), dayNumber(2009, 3, 9));
    EXPECT_EQ(slotList[1].toObject()["x"].toDouble(), dayNumber(2009, 3, 10));
    EXPECT_EQ(slotList[1].toObject()["count"].toInt(), 1);

    // P1's breakfast starts at 07:30, so 07:05 is night; its limits held in
    // mmol/L come back as whole mg/dL.
    doc = json(runCli(home.path(), {"trend", file(), "--scale", "week", "--patient", "P1", "--json"}));
    const QJsonObject thresholds = doc["thresholds"].toObject();
    EXPECT_EQ(thresholds["hypo"].toInt(), 50);
    EXPECT_EQ(thresholds["lower"].toInt(), 100);
    EXPECT_EQ(thresholds["upper"].toInt(), 180);
    slotList = doc["slots"].toArray();
    // Two slots for each of seven days, starting with Sunday: Monday has indexes 2 and 3, Tuesday
    // 4 and 5, Saturday 12 and 13. The Saturday 10:00 reading is marked as after a meal and lands
    // in the second slot of its day, while the two breakfast readings land in the first.
    ASSERT_EQ(slotList.size(), 14);
    EXPECT_EQ(slotList[2].toObject()["x"].toDouble(), 2.25);
    EXPECT_EQ(slotList[2].toObject()["count"].toInt(), 1); // Monday 07:30
    EXPECT_EQ(slotList[4].toObject()["count"].toInt(), 1); // Tuesday 07:59
    EXPECT_EQ(slotList[13].toObject()["count"].toInt(), 1); // Saturday 10:00
    int counted = 0;
    for (const QJsonValue &slot : slotList)
        counted += slot.toObject()["count"].toInt();
    // Five readings count in this file, but the two at night, 07:05 and 23:00, have no slot on
    // this scale, which leaves three.
    EXPECT_EQ(counted, 3);

    const CliResult text = runCli(home.path(), {"trend", file(), "--scale", "24h"});
    ASSERT_EQ(text.exitCode, 0) << text.err.toStdString();
    const QStringList lines = text.out.split('\n', Qt::SkipEmptyParts);
    // The text form prints one line per slot, empty ones included, and no heading, so the line
    // index equals the slot number.
    ASSERT_EQ(lines.size(), 24);
    EXPECT_TRUE(lines[7].startsWith("7\t07:00\tn=3\tmean 120.0")) << lines[7].toStdString();
}

TEST_F(ChartCommands, PieCountsByPatientDaysAndWindows)
{
    // P1 works only on Sundays; a reading of 99 is below its lower target of 100
    // even though the limits are held in mmol/L.
    QJsonObject doc =
        json(runCli(home.path(), {"pie", file(), "--days", "nonworking", "--patient", "P1", "--json"}));
    EXPECT_EQ(doc["days"].toString(), "nonworking");
    // For P1 the non-working readings are those of Monday, Tuesday and Saturday: 100, 120, 140 and
    // 99. The value 100 equals the lower target and counts as within, so the result is 3 within
    // and 1 below, or 75 and 25 percent.
    EXPECT_EQ(doc["n"].toInt(), 4);
    const QJsonObject totals = doc["totals"].toObject();
    EXPECT_EQ(totals["above"].toInt(), 0);
    EXPECT_EQ(totals["below"].toInt(), 1);
    EXPECT_EQ(totals["within"].toInt(), 3);
    EXPECT_EQ(totals["hypo"].toInt(), 0);
    const QJsonObject shares = doc["shares"].toObject();
    EXPECT_EQ(shares["below"].toInt(), 25);
    EXPECT_EQ(shares["within"].toInt(), 75);
    const QJsonObject windows = doc["windows"].toObject();
    EXPECT_EQ(windows.keys().size(), 7);
    // The 07:30 and 07:59 readings are before breakfast; 07:05 is earlier than P1's breakfast and
    // goes to night.
    EXPECT_EQ(windows["before_breakfast"].toObject()["within"].toInt(), 2);
    EXPECT_EQ(windows["after_breakfast"].toObject()["below"].toInt(), 1);
    EXPECT_EQ(windows["night"].toObject()["within"].toInt(), 1);
    // The dates cover every qualifying reading, not just the selected days.
    EXPECT_EQ(doc["first"].toString(), "2009-03-01");
    EXPECT_EQ(doc["last"].toString(), "2009-03-10");

    doc = json(runCli(home.path(), {"pie", file(), "--days", "working", "--patient", "P1", "--json"}));
    EXPECT_EQ(doc["n"].toInt(), 1);
    // The one working reading is Sunday's 50, which equals P1's hypo limit and still counts as
    // hypo.
    EXPECT_EQ(doc["windows"].toObject()["night"].toObject()["hypo"].toInt(), 1);

    // The default patient: Monday to Friday, hypo 70, lower 90.
    doc = json(runCli(home.path(), {"pie", file(), "--days", "working", "--json"}));
    // The default patient's working days take in 100, 120 and 140. Saturday's 99 and Sunday's 50
    // drop out.
    EXPECT_EQ(doc["n"].toInt(), 3);
    EXPECT_EQ(doc["totals"].toObject()["within"].toInt(), 3);
    EXPECT_EQ(doc["shares"].toObject()["within"].toInt(), 100);

    const CliResult text = runCli(home.path(), {"pie", file(), "--days", "all"});
    ASSERT_EQ(text.exitCode, 0) << text.err.toStdString();
    const QStringList lines = text.out.split('\n', Qt::SkipEmptyParts);
    // Seven window lines and a total. With the default breakfast time the 07:05 reading is before
    // breakfast as well, hence 3 there. With a lower limit of 90 the value 99 is within, so the
    // totals are 4 of 5 and 1 of 5.
    ASSERT_EQ(lines.size(), 8);
    EXPECT_EQ(lines[0], "before_breakfast\tabove 0\tbelow 0\twithin 3\thypo 0");
    EXPECT_EQ(lines[7], "total\tabove 0 (0%)\tbelow 0 (0%)\twithin 4 (80%)\thypo 1 (20%)\tN 5"
                        "\tfirst 2009-03-01\tlast 2009-03-10");
}

TEST_F(ChartCommands, FewerThanTwoReadingsComputeNothing)
{
    // This reading would fall into slot 7, so a zero count there shows that the computation was
    // left out. The run still succeeds and keeps its full output form: 24 slots, zero shares and
    // null dates.
    writeFile(home.filePath("one.csv"), "2009-03-02 07:05,   100,       ,                   \r\n");
    const QJsonObject trend = json(runCli(home.path(), {"trend", home.filePath("one.csv"), "--scale", "24h", "--json"}));
    const QJsonArray slotList = trend["slots"].toArray();
    ASSERT_EQ(slotList.size(), 24);
    EXPECT_EQ(slotList[7].toObject()["count"].toInt(), 0);

    const QJsonObject pie = json(runCli(home.path(), {"pie", home.filePath("one.csv"), "--days", "all", "--json"}));
    EXPECT_EQ(pie["n"].toInt(), 0);
    EXPECT_EQ(pie["shares"].toObject()["within"].toInt(), 0);
    EXPECT_TRUE(pie["first"].isNull());
    EXPECT_TRUE(pie["last"].isNull());
}

TEST_F(ChartCommands, WrongCommandLinesAndUnknownPatients)
{
    // Exit code 1 stands for a well-formed command that cannot be carried out, such as an unknown
    // patient or a missing file. The error names the id that was given, and nothing goes to
    // standard output.
    CliResult r = runCli(home.path(), {"pie", file(), "--days", "all", "--patient", "P9"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.contains("\"P9\"")) << r.err.toStdString();
    // An id containing a path is refused in the same way as an unknown one.
    r = runCli(home.path(), {"trend", file(), "--scale", "24h", "--patient", "../UserList"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("../UserList")) << r.err.toStdString();
    EXPECT_EQ(runCli(home.path(), {"trend", home.filePath("missing.csv"), "--scale", "24h"}).exitCode, 1);

    // Exit code 2 with the usage text stands for a malformed command line. The cases are a missing
    // scale, an unknown scale, an unreadable date, an option without its value, no file, missing
    // days, a second file and an unknown option.
    for (const QStringList &args : {QStringList{"trend", file()},
                                    QStringList{"trend", file(), "--scale", "month"},
                                    QStringList{"trend", file(), "--scale", "24h", "--first", "9 March"},
                                    QStringList{"trend", file(), "--scale"},
                                    QStringList{"trend", "--scale", "24h"},
                                    QStringList{"pie", file()},
                                    QStringList{"pie", file(), file(), "--days", "all"},
                                    QStringList{"pie", file(), "--days", "all", "--colour"}}) {
        r = runCli(home.path(), args);
        EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains("Usage:")) << args.join(' ').toStdString();
    }
}

TEST_F(ChartCommands, StatsJsonOverTheFilesSpanInMgdl)
{
    const QJsonObject doc = json(runCli(home.path(), {"stats", file(), "--patient", "P1", "--json"}));
    EXPECT_EQ(doc["first"].toString(), "2009-03-01");
    EXPECT_EQ(doc["last"].toString(), "2009-03-15");
    // The readings are 50, 99, 100, 120 and 140. Their sum of 509 over 5 gives 101.8, and the
    // middle one is 100. They lie on five different days of a 15-day span, with both end days
    // counted.
    EXPECT_EQ(doc["n"].toInt(), 5);
    EXPECT_EQ(doc["days"].toInt(), 15);
    EXPECT_EQ(doc["days_with_readings"].toInt(), 5);
    EXPECT_DOUBLE_EQ(doc["mean"].toDouble(), 101.8);
    EXPECT_DOUBLE_EQ(doc["median"].toDouble(), 100);
    EXPECT_EQ(doc["min"].toObject()["value"].toInt(), 50);
    EXPECT_EQ(doc["min"].toObject()["at"].toString(), "2009-03-01 23:00");
    const QJsonObject bands = doc["bands"].toObject();
    // Shares are whole percentages of the five readings: 50 alone is 20, the other four are 80.
    // The target share uses P1's own limits and includes the lower one, so 100, 120 and 140 make
    // 60.
    EXPECT_EQ(bands["below54"].toInt(), 20);
    EXPECT_EQ(bands["70_180"].toInt(), 80);
    EXPECT_EQ(bands["above250"].toInt(), 0);
    EXPECT_EQ(doc["in_target"].toInt(), 60); // P1: 100 ... 180
    EXPECT_EQ(doc["below54_count"].toInt(), 1);
    // Only the meal mark counts here: 120 is marked as before a meal. The unmarked 140 at 07:59
    // would otherwise raise the mean to 130.
    EXPECT_EQ(doc["before_meal"].toObject()["mean"].toDouble(), 120);
    EXPECT_EQ(doc["after_meal"].toObject()["below180"].toInt(), 100);
    EXPECT_TRUE(doc["adrr_note"].toBool());
    // One before-breakfast reading (07:30 in P1's breakfast): counted, but too few for a mean.
    const QJsonArray meals = doc["meals"].toArray();
    ASSERT_EQ(meals.size(), 3);
    EXPECT_EQ(meals[0].toObject()["meal"].toString(), "breakfast");
    EXPECT_EQ(meals[2].toObject()["meal"].toString(), "dinner");
    const QJsonObject before = meals[0].toObject()["before"].toObject();
    EXPECT_EQ(before["n"].toInt(), 1);
    EXPECT_TRUE(before["mean"].isNull());
    EXPECT_TRUE(before["in_80_130"].isNull());
    EXPECT_TRUE(meals[1].toObject()["after"].toObject().contains("below180"));

    // An empty window, or an empty file: no figures and no dates, never 1899-12-30.
    writeFile(home.filePath("empty.csv"), "");
    // The first case has readings, but none in the window asked for. Its dates are null even
    // though both ends were given on the command line.
    for (const QStringList &args : {QStringList{"stats", file(), "--first", "2010-01-01", "--last", "2010-01-31"},
                                    QStringList{"stats", home.filePath("empty.csv")}}) {
        const QJsonObject empty = json(runCli(home.path(), args + QStringList{"--json"}));
        EXPECT_EQ(empty["n"].toInt(), 0);
        EXPECT_TRUE(empty["mean"].isNull());
        EXPECT_TRUE(empty["bands"].isNull());
        EXPECT_TRUE(empty["first"].isNull());
        EXPECT_TRUE(empty["last"].isNull());
    }
    const CliResult text = runCli(home.path(), {"stats", home.filePath("empty.csv")});
    // In text form an empty window is one plain sentence.
    EXPECT_EQ(text.out, "no readings in the window\n");

    // The trend of an empty file has no window either, on every scale.
    for (const char *scale : {"24h", "week", "period"}) {
        const CliResult trend = runCli(home.path(), {"trend", home.filePath("empty.csv"), "--scale", scale, "--json"});
        EXPECT_FALSE(trend.out.contains("1899")) << scale;
        const QJsonObject doc = json(trend);
        EXPECT_TRUE(doc["first"].isNull()) << scale;
        EXPECT_TRUE(doc["last"].isNull()) << scale;
    }
    // The text form is checked too, as it does not pass through the JSON fields tested above.
    EXPECT_FALSE(runCli(home.path(), {"trend", home.filePath("empty.csv"), "--scale", "period"}).out.contains("1899"));
}

TEST_F(ChartCommands, ExportWritesTheSameCsvToAFileOrStandardOutput)
{
    const CliResult toStdout = runCli(home.path(), {"export", file()});
    ASSERT_EQ(toStdout.exitCode, 0) << toStdout.err.toStdString();
    // Rows keep the order of the reading file and are not sorted by date: the first is 2 March,
    // although a record of 1 March comes later. Glucose is written in both units, 100 mg/dL being
    // 5.6 mmol/L.
    EXPECT_TRUE(toStdout.out.startsWith("number,date,time,glucose_mg_dl,glucose_mmol_l,flag,meal,note\r\n"
                                        "1,2009-03-02,07:05,100,5.6,,,\r\n"));
    // An eating record is exported, but both glucose columns stay empty, because its 9 is not a
    // glucose value.
    EXPECT_TRUE(toStdout.out.contains("5,2009-03-04,12:00,,,,eating,\r\n"));

    const QString out = home.filePath("out.csv");
    ASSERT_EQ(runCli(home.path(), {"export", file(), "--out", out}).exitCode, 0);
    QFile written(out);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The file is opened without text translation, so this comparison covers the line endings too.
    EXPECT_EQ(QString::fromUtf8(written.readAll()), toStdout.out);
    // The folder does not exist, and the command must report failure instead of ending as if the
    // file had been written.
    EXPECT_NE(runCli(home.path(), {"export", file(), "--out", home.filePath("missing/x.csv")}).exitCode, 0);
}
