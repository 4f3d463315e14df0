/*
 * Runs the command-line program over a patient's stored meter downloads and checks that the merged
 * history equals what the test meter measured. The fixture fills a temporary home with settings, a
 * patient folder, overlapping downloads and one unreadable file; the tests then run commands there
 * and compare their text, JSON, CSV, FHIR or PDF output with figures taken from meter.measured.
 * Readings shared by several downloads must count once, so totals are at the heart of the checks.
 * The last test covers command lines and patient identifiers that must be refused.
 */
#include "charts/GlucoseStats.h"
#include "cli/CliRunner.h"
#include "store/ReadingFile.h"
#include "support/FileBytes.h"
#include "support/MeterDownloads.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace glucalog;

using glucalog::test::CliResult;
using glucalog::test::runCli;
using glucalog::test::writeFile;

namespace {

const QString kPatient = QStringLiteral("1234-5678-9012-3456");

// A patient with four overlapping downloads of 120 days of eight readings a
// day (January to April 2026) and a reading file that does not read.
class HistoryCommand : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT ends SetUp, and gtest then leaves out the test body, so no command runs
        // on a half-made home.
        for (const char *name : {"English.lng", "default.Ini"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(GLUCALOG_DIST_DIR "/") + name, home.filePath(name))) << name;
        writeFile(home.filePath("Orvex VEV.INI"), "[System]\r\nSave Folder=" + save().toUtf8() + "\r\n");
        folder = test::addPatientFolder(save(), kPatient, QStringLiteral("Ann Lee"));
        test::writeDownloads(meter, folder);
        writeFile(folder + "/broken.csv", "2026-05-01 08:00,   abc,       ,                   \r\n");
    }

    QString save() const { return home.filePath(QStringLiteral("data")); }

    // Standard error need not be empty, because broken.csv is reported there while the exit code
    // stays 0. The checks are EXPECT since ASSERT cannot be used in a function that returns a
    // value; if parsing fails, an empty object comes back and the caller's comparisons fail.
    QJsonObject json(const QStringList &args)
    {
        const CliResult r = runCli(home.path(), args);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(r.out.toUtf8(), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << r.out.toStdString();
        return doc.object();
    }

    // What the meter measured in March, as the history must give it back.
    std::vector<ReadingRecord> measuredInMarch() const
    {
        // This local hides the member march, which holds command line arguments. At eight readings
        // a day it ends up with 31 * 8 = 248 entries, in the order of meter.measured.
        std::vector<ReadingRecord> march;
        for (const ReadingRecord &r : meter.measured) {
            if (dt::decode(r.takenAt).month == 3)
                march.push_back(r);
        }
        return march;
    }

    QTemporaryDir home;
    // Covers 1 January to 30 April 2026, as 31 + 28 + 31 + 30 = 120 days. The dates and counts
    // written into the tests rest on these arguments.
    const test::MeterDownloads meter = test::meterDownloads(*dt::encode(2026, 1, 1), 120, 8, 30);
    QString folder;
    const QStringList march = {"--patient", kPatient, "--first", "2026-03-01", "--last", "2026-03-31"};
};

TEST_F(HistoryCommand, ListsEachReadingOnceAndWhatEachFileBrought)
{
    // Run once directly, because json() hands back only the parsed output and the warning about
    // broken.csv is on standard error.
    const CliResult r = runCli(home.path(), QStringList{"history", "--json"} + march);
    EXPECT_TRUE(r.err.contains("broken.csv")) << r.err.toStdString();
    const QJsonObject doc = json(QStringList{"history", "--json"} + march);
    const std::vector<ReadingRecord> expected = measuredInMarch();
    ASSERT_EQ(doc["count"].toInt(), int(expected.size()));
    const QJsonArray readings = doc["readings"].toArray();
    // Fatal, as the loop below indexes expected by the position in readings. The order has to
    // match too, not just the content.
    ASSERT_EQ(readings.size(), qsizetype(expected.size()));
    for (qsizetype i = 0; i < readings.size(); ++i) {
        const QJsonObject r = readings[i].toObject();
        const ReadingRecord &e = expected[size_t(i)];
        ASSERT_EQ(r["taken_at"].toString(), dt::format(e.takenAt, QStringLiteral("yyyy-mm-dd HH:MM"))) << i;
        ASSERT_EQ(r["value"].toInt(), e.value) << i;
        ASSERT_EQ(r["before_meal"].toBool(), e.beforeMeal != 0) << i;
    }

    const QJsonArray files = doc["files"].toArray();
    ASSERT_EQ(files.size(), qsizetype(meter.downloads.size() + 1));
    int added = 0;
    int inPeriod = 0;
    for (const QJsonValue &value : files) {
        const QJsonObject f = value.toObject();
        added += f["added"].toInt();
        inPeriod += f["in_period"].toInt();
        EXPECT_LE(f["added"].toInt(), f["readings"].toInt());
    }
    // Overlapping downloads share readings, so the sum reaches 120 * 8 = 960 only if each reading
    // is credited to a single file. It spans the whole history, while in_period adds up to the 248
    // of March.
    EXPECT_EQ(added, int(meter.measured.size()));
    EXPECT_EQ(inPeriod, int(expected.size()));
    const QJsonObject broken = files.last().toObject();
    EXPECT_TRUE(broken["file"].toString().endsWith("broken.csv"));
    EXPECT_EQ(broken["added"].toInt(), 0);
    EXPECT_TRUE(broken["error"].toString().contains("line 1"));

    // The text form: the rows as `readings` prints them, then the files.
    const CliResult text = runCli(home.path(), QStringList{"history"} + march);
    ASSERT_EQ(text.exitCode, 0) << text.err.toStdString();
    const QStringList lines = text.out.split('\n', Qt::SkipEmptyParts);
    // With four downloads that is 248 rows, one period line and five file lines, 254 in all. The
    // rows take indexes 0 to 247, so the period line is at 248.
    ASSERT_EQ(lines.size(), qsizetype(expected.size() + 1 + files.size()));
    EXPECT_TRUE(lines.first().startsWith("001\t2026-03-01\tAM 03:00\t")) << lines.first().toStdString();
    EXPECT_EQ(lines.at(qsizetype(expected.size())), "period\t2026-03-01 to 2026-03-31\t248 readings");
    EXPECT_TRUE(lines.last().startsWith("file\t") && lines.last().contains("not read: "));
}

// stats over the history: the figures of the period as glucoseStats gives them
// over what the meter measured, beside the 31 days before.
TEST_F(HistoryCommand, StatsCompareThePeriodWithTheOneBefore)
{
    const QJsonObject doc = json(QStringList{"stats", "--history", "--json"} + march);
    const std::vector<ReadingRecord> measured = meter.measured;
    const ChartWindow window{*dt::encode(2026, 3, 1), *dt::encode(2026, 3, 31)};
    const std::optional<GlucoseStats> expected = glucoseStats(measured, window, ChartThresholds{});
    ASSERT_TRUE(expected);
    EXPECT_EQ(doc["n"].toInt(), expected->n);
    EXPECT_NEAR(doc["mean"].toDouble(), expected->mean, 1e-6);

    const QJsonObject comparison = doc["comparison"].toObject();
    // The earlier period is as long as the chosen one and ends the day before it. Counting 31 days
    // back from 28 February takes all 28 days of February and 3 of January, so it starts on the
    // 29th.
    EXPECT_EQ(comparison["earlier_first"].toString(), "2026-01-29");
    EXPECT_EQ(comparison["earlier_last"].toString(), "2026-02-28");
    EXPECT_TRUE(comparison["compared"].toBool());
    const QJsonArray figures = comparison["figures"].toArray();
    // Fatal because entries 0 and 2 are read by position below, which makes the order of the
    // figures part of the test.
    ASSERT_EQ(figures.size(), 14);
    const QJsonObject readings = figures[0].toObject();
    EXPECT_EQ(readings["figure"].toString(), "readings");
    EXPECT_EQ(readings["current"].toInt(), expected->n);
    const std::optional<GlucoseStats> before =
        glucoseStats(measured, ChartWindow{*dt::encode(2026, 1, 29), *dt::encode(2026, 2, 28)}, ChartThresholds{});
    EXPECT_EQ(readings["earlier"].toInt(), before->n);
    const QJsonObject mean = figures[2].toObject();
    EXPECT_NEAR(mean["earlier"].toDouble(), before->mean, 1e-6);
    const QString words = mean["words"].toString();
    EXPECT_EQ(words, mean["direction"].toString()) << words.toStdString();

    // January has 28 days before it without a reading: nothing to compare.
    const QJsonObject january =
        json({"stats", "--history", "--json", "--patient", kPatient, "--first", "2026-01-01", "--last", "2026-01-31"});
    // json() has already required exit code 0, so having nothing to compare is told in the note
    // and is not an error.
    EXPECT_FALSE(january["comparison"].toObject()["compared"].toBool());
    EXPECT_TRUE(january["comparison"].toObject()["note"].toString().contains("0 days"));
}

TEST_F(HistoryCommand, MonthsCoverTheWholeHistory)
{
    // No --first or --last is given, as --months takes the whole history and is refused together
    // with a period.
    const QJsonArray months = json({"history", "--months", "--json", "--patient", kPatient})["months"].toArray();
    ASSERT_EQ(months.size(), 4);
    const int days[] = {31, 28, 31, 30};
    for (int m = 0; m < 4; ++m) {
        const QJsonObject month = months[m].toObject();
        EXPECT_EQ(month["month"].toString(), QStringLiteral("2026-%1").arg(m + 1, 2, 10, QLatin1Char('0')));
        // The four counts are 248, 224, 248 and 240, which add up to all 960 readings.
        EXPECT_EQ(month["n"].toInt(), days[m] * 8);
    }
}

// CSV and FHIR of a history hold each reading once.
TEST_F(HistoryCommand, ExportAndFhirHoldEachReadingOnce)
{
    CliResult r = runCli(home.path(), QStringList{"export", "--history"} + march);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QStringList rows = r.out.split("\r\n", Qt::SkipEmptyParts);
    // One more than the 248 readings for the header row, which mid(1) leaves out below.
    ASSERT_EQ(rows.size(), qsizetype(measuredInMarch().size() + 1));
    // The key is the second and third field of a row, as section counts from 0. A set drops
    // repeats, so it matches the number of rows only if no two share a key.
    QSet<QString> times;
    for (const QString &row : rows.mid(1))
        times.insert(row.section(',', 1, 2));
    EXPECT_EQ(times.size(), rows.size() - 1);

    r = runCli(home.path(), QStringList{"fhir", "--history"} + march);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonArray entries = QJsonDocument::fromJson(r.out.toUtf8()).object()["entry"].toArray();
    QSet<QString> ids;
    int observations = 0;
    // Other resources in the bundle are passed over. A fullUrl used twice would leave ids smaller
    // than the count of observations.
    for (const QJsonValue &e : entries) {
        if (e.toObject()["resource"].toObject()["resourceType"].toString() == "Observation") {
            ++observations;
            ids.insert(e.toObject()["fullUrl"].toString());
        }
    }
    EXPECT_EQ(observations, int(measuredInMarch().size()));
    EXPECT_EQ(ids.size(), observations);

    // No output replaces one of the files the history was read from.
    const QString first = folder + "/" + readingFileName(*meter.downloads[0], meter.downloadedAt[0]);
    const QByteArray before = test::fileBytes(first);
    r = runCli(home.path(), QStringList{"export", "--history", "--out", first} + march);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(test::fileBytes(first), before);
}

// The report of a history: the period's readings in its logbook, whatever a
// reading set holds, the comparison and the months after the statistics; the
// PDF of the FHIR bundle is the one `report --pdf` draws.
TEST_F(HistoryCommand, ReportOverAHistoryHasItsPeriodTheComparisonAndTheMonths)
{
    // This takes the place of the settings from SetUp, so Save Folder has to be given again. Pie
    // and Average are 0, and the page kinds expected below have neither.
    writeFile(home.filePath("Orvex VEV.INI"), "[System]\r\nSave Folder=" + save().toUtf8()
                                                  + "\r\n[Report]\r\nDeviation=1\r\nPie=0\r\nAverage=0\r\nLogBook=1\r\nStats=1\r\n");
    const QStringList spring = {"--patient", kPatient, "--first", "2026-02-01", "--last", "2026-04-30"};
    const QJsonArray pages = json(QStringList{"report", "--history", "--pages", "--json"} + spring)["pages"].toArray();
    QStringList kinds;
    int logbookRows = 0;
    int monthRows = 0;
    // Rows of any page that is not a months page go to logbookRows. The total of 89 * 8 = 712
    // therefore also requires that the trend, statistics and comparison pages report no rows;
    // toInt gives 0 for a missing value.
    for (const QJsonValue &page : pages) {
        kinds << page["kind"].toString();
        (page["kind"] == "months" ? monthRows : logbookRows) += page["rows"].toInt();
    }
    // Stops the test before kinds.size() - 4 could become negative.
    ASSERT_GE(kinds.size(), 4);
    EXPECT_EQ(kinds.mid(0, 4), (QStringList{"trend", "statistics", "comparison", "months"}));
    EXPECT_EQ(kinds.mid(4), QStringList(kinds.size() - 4, "logbook"));
    // February to April: 89 days of eight readings, more than one download holds.
    EXPECT_EQ(logbookRows, 89 * 8);
    // Four although the period has three months, because the months table covers the whole
    // history, January included.
    EXPECT_EQ(monthRows, 4);

    const QString pdf = home.filePath("history.pdf");
    const CliResult r = runCli(home.path(), QStringList{"report", "--history", "--pdf", pdf} + spring);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(test::fileBytes(pdf).startsWith("%PDF"));

    const QJsonObject bundle = json(QStringList{"fhir", "--history", "--with-report"} + spring);
    bool report = false;
    for (const QJsonValue &e : bundle["entry"].toArray())
        report = report || e["resource"]["resourceType"] == "DiagnosticReport";
    EXPECT_TRUE(report);
}

TEST_F(HistoryCommand, WrongCommandLinesAreRefused)
{
    // Exit code 2 goes with a command line that is wrong in itself, 1 with one that is well formed
    // but whose patient cannot be used. The message needs only to be a part of standard error.
    const struct
    {
        QStringList args;
        int exitCode;
        const char *message;
    } cases[] = {
        {{"history"}, 2, "a history needs --patient ID"},
        {{"history", "--patient", kPatient, "r.csv"}, 2, "give no FILE"},
        {{"stats", "r.csv", "--history", "--patient", kPatient}, 2, "give no FILE"},
        {{"stats", "--history"}, 2, "a history needs --patient ID"},
        {{"history", "--patient", kPatient, "--first", "2026-03-10", "--last", "2026-03-01"}, 2, "--first is after"},
        {{"history", "--patient", kPatient, "--first", "March"}, 2, "--first needs a date"},
        {{"history", "--patient", kPatient, "--months", "--last", "2026-03-01"}, 2, "--months covers"},
        {{"report", "--patient", kPatient, "--history", "--first", "2026-03-10", "--last", "2026-03-01", "--pages"}, 2, "--first is after"},
        {{"report", "r.csv", "--last", "2026-03-01", "--pages"}, 2, "--last goes with --history"},
        {{"export", "r.csv", "--patient", kPatient}, 2, "--patient goes with --history"},
        {{"history", "--patient", "9999-9999-9999-9999"}, 1, "There is no patient"},
        {{"history", "--patient", "../x"}, 1, "cannot be used as a file name"},
    };
    for (const auto &c : cases) {
        const CliResult r = runCli(home.path(), c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.message))) << r.err.toStdString();
        // Each row expects a non-zero code, so in effect this demands an empty standard output for
        // all of them.
        EXPECT_TRUE(r.exitCode == 0 || r.out.isEmpty()) << r.out.toStdString();
    }
}

} // namespace
