/*
 * Runs the report command of the command line program and checks its output, its exit code and the
 * pictures or PDF it leaves. ReportCommand asks for the page list alone, ReportDrawing has the
 * pages drawn, and the last test looks at the symbols of the program itself. Both fixtures fill a
 * temporary home and pass its path to runCli. The settings file there has to be written before a
 * run, since it chooses the pages and the layout.
 */
#include "cli/CliRunner.h"
#include "support/PdfTools.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using glucalog::test::CliResult;
using glucalog::test::readingLines;
using glucalog::test::runCli;
using glucalog::test::writeFile;

namespace {

// SetUp writes the readings but no settings file, so a test calls settings() before its first run.
// gtest makes a new fixture, and so a new temporary home, for each test: no test sees the files of
// another.
class ReportCommand : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFile::copy(QStringLiteral(GLUCALOG_SOURCE_DIR "/resources/lang/English.lng"),
                                home.filePath("English.lng")));
        writeFile(home.filePath("r.csv"), readingLines(100));
        writeFile(home.filePath("empty.csv"), "");
    }

    // The extra text follows the keys of [System], so it has to open with a section header of its
    // own or its keys would count as [System] keys.
    void settings(const QByteArray &extra)
    {
        writeFile(home.filePath("Orvex VEV.INI"),
                  "[System]\r\nSave Folder=" + home.filePath("data").toUtf8() + "\r\n" + extra);
    }

    // EXPECT and not ASSERT, because a fatal assertion can only be used in a function returning
    // void. Output that is not JSON gives an empty object, so the caller's checks fail on empty
    // values.
    QJsonObject json(const QStringList &args)
    {
        const CliResult r = runCli(home.path(), args);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return QJsonDocument::fromJson(r.out.toUtf8()).object();
    }

    QString file(const char *name) const { return home.filePath(QLatin1String(name)); }
    QTemporaryDir home;
};

TEST_F(ReportCommand, GroupedPagesAsJson)
{
    settings("");
    const QJsonObject doc = json({"report", file("r.csv"), "--pages", "--json"});
    EXPECT_EQ(doc["layout"].toString(), "grouped");
    EXPECT_EQ(doc["count"].toInt(), 6);
    EXPECT_EQ(doc["label"].toString(), " / 6 Pages");
    const QJsonArray pages = doc["pages"].toArray();
    ASSERT_EQ(pages.size(), 6);
    EXPECT_EQ(pages[0].toObject(), QJsonDocument::fromJson(R"({"page":1,"kind":"trend","views":["24h","week","period"],
                                                            "patient_block":true})").object());
    EXPECT_EQ(pages[1].toObject()["views"].toArray(), QJsonArray({"working", "nonworking", "all"}));
    EXPECT_EQ(pages[2].toObject()["kind"].toString(), "dot");
    EXPECT_EQ(pages[3].toObject(), QJsonDocument::fromJson(R"({"page":4,"kind":"logbook","first":0,"rows":30,
                                                            "patient_block":true})").object());
    // A logbook page with the patient block takes 30 readings, one without it up to 40. The third
    // therefore starts at 30 + 40 = 70 and holds the 30 that are left.
    EXPECT_EQ(pages[5].toObject(), QJsonDocument::fromJson(R"({"page":6,"kind":"logbook","first":70,"rows":30,
                                                            "patient_block":false})").object());
}

TEST_F(ReportCommand, ChoicesAndViewsFromTheSettingsLayoutOverridden)
{
    // Single-block layout in the settings; the trend box off, the pie with one view.
    settings("[Print]\r\nPage=1\r\n[Report]\r\nDeviation=0\r\n"
             "[Pie Print]\r\nWorkingDays=0\r\nAllDays=0\r\n[Dot Print]\r\nDays=0\r\nPeriod=0\r\n");
    const QJsonObject single = json({"report", file("r.csv"), "--pages", "--json"});
    EXPECT_EQ(single["layout"].toString(), "single");
    QStringList kinds;
    // Folds each page into one string of kind and views, so that order and content are compared at
    // once. A logbook page has no views and ends at the colon.
    for (const QJsonValue &page : single["pages"].toArray())
        kinds << page.toObject()["kind"].toString() + ':'
                     + page.toObject()["views"].toVariant().toStringList().join(',');
    EXPECT_EQ(kinds, QStringList({"pie:nonworking", "dot:week", "logbook:", "logbook:", "logbook:"}));

    // The settings still say Page=1, so the grouped answer shows that --layout wins over them.
    // Without --json the list comes as tab-separated lines, and the patient block is named only on
    // the first page of each kind.
    const CliResult grouped = runCli(home.path(), {"report", file("r.csv"), "--pages", "--layout", "grouped"});
    ASSERT_EQ(grouped.exitCode, 0) << grouped.err.toStdString();
    EXPECT_EQ(grouped.out, "layout grouped\tcount 5\tlabel \" / 5 Pages\"\n"
                           "1\tpie\tviews nonworking\tpatient block\n"
                           "2\tdot\tviews week\tpatient block\n"
                           "3\tlogbook\tfirst 0\trows 30\tpatient block\n"
                           "4\tlogbook\tfirst 30\trows 40\n"
                           "5\tlogbook\tfirst 70\trows 30\n");
}

TEST_F(ReportCommand, EmptyFileAndWrongCommandLines)
{
    settings("[Report]\r\nDeviation=0\r\nPie=0\r\nAverage=0\r\n");
    const QJsonObject empty = json({"report", file("empty.csv"), "--pages", "--json"});
    // The label counts 0 although the list holds one page, and it has no leading blank, unlike " /
    // 6 Pages".
    EXPECT_EQ(empty["label"].toString(), "/ 0 Pages");
    EXPECT_EQ(empty["pages"].toArray().size(), 1); // printing still makes the first logbook page
    EXPECT_EQ(empty["pages"].toArray()[0].toObject()["rows"].toInt(), 0);

    // No output chosen, a layout that does not exist, no file: each is a wrong command line, which
    // gives exit code 2 and leaves standard output empty.
    for (const QStringList &args : {QStringList{"report", file("r.csv")},
                                    QStringList{"report", file("r.csv"), "--pages", "--layout", "wide"},
                                    QStringList{"report", "--pages"}}) {
        const CliResult r = runCli(home.path(), args);
        EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
    const CliResult unknown = runCli(home.path(), {"report", file("r.csv"), "--pages", "--patient", "NOBODY"});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_TRUE(unknown.err.contains("NOBODY"));
}

} // namespace

// The report drawn: pictures and PDF.

namespace {

// Drawing needs more in the home than the page list does: files from the distribution folder and a
// patient folder, since a report is made for the patient whose folder holds the readings. The
// default settings tick the trend and the logbook, which keeps the page counts small.
class ReportDrawing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *name : {"English.lng", "resKR.rcc", "default.Ini"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(GLUCALOG_DIST_DIR "/") + name, dir.filePath(name))) << name;
        QByteArray readings;
        // Four readings a day, at 7, 10, 13 and 16 o'clock, with values from 100 up. The last, i =
        // 34, falls on day 1 + 34 / 4 = 9 at 7 + 3 * 2 = 13:00 with value 134, so the days match
        // the dates in the name file() gives.
        for (int i = 0; i < 35; ++i)
            readings += QStringLiteral("2009-03-%1 %2:00,   %3,       ,                   \r\n")
                            .arg(1 + i / 4, 2, 10, QLatin1Char('0'))
                            .arg(7 + 3 * (i % 4), 2, 10, QLatin1Char('0'))
                            .arg(100 + i)
                            .toLatin1();
        // Ann's readings, filed in her folder of the save folder.
        folder = glucalog::test::addPatientFolder(saveFolder(), kAnn, "Ann");
        // file() is built from folder, so folder has to be set before this line.
        writeFile(file(), readings);
        settings();
    }

    void settings(const QByteArray &report = "Deviation=1\r\nPie=0\r\nAverage=0\r\nLogBook=1\r\n")
    {
        writeFile(dir.filePath("Orvex VEV.INI"), "[System]\r\nSave Folder=" + saveFolder().toUtf8()
                                                     + "\r\n[Print]\r\nPage=0\r\n[Report]\r\n" + report);
    }

    QString saveFolder() const { return dir.filePath("data"); }
    QString file() const { return folder + "/20090301_20090309.csv"; }

    static constexpr const char *kAnn = "1234-5678-9012-3456";
    QTemporaryDir dir;
    QString folder;
};

} // namespace

TEST_F(ReportDrawing, WritesTheWholeReportAsPicturesOrOnePdfAndPrintsTheFiles)
{
    const QString pdf = dir.filePath("report.pdf");
    const auto asPdf = runCli(dir.path(), {"report", file(), "--pdf", pdf});
    ASSERT_EQ(asPdf.exitCode, 0) << asPdf.err.toStdString();
    EXPECT_EQ(asPdf.out, pdf + "\n");
    EXPECT_EQ(glucalog::test::pdfPages(pdf), 3); // trend, readings 1-30, 31-35

    // The layout of the command line wins: single-block, the three trend views on pages of their own.
    const QString pictures = dir.filePath("pictures");
    ASSERT_TRUE(QDir().mkpath(pictures));
    const auto asJpeg = runCli(dir.path(), {"report", file(), "--layout", "single", "--jpeg", pictures});
    ASSERT_EQ(asJpeg.exitCode, 0) << asJpeg.err.toStdString();
    const QStringList written = asJpeg.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(written.size(), 5);
    EXPECT_TRUE(written.first().startsWith(pictures + "/1234-5678-9012-3456_Ann_")) << written.first().toStdString();
    EXPECT_TRUE(written.last().endsWith("_5.jpg"));
    EXPECT_EQ(QDir(pictures).entryList(QDir::Files).size(), 5);

    // Each picture records the density that makes it an A4 page, 210 x 297 mm,
    // in its JFIF header: units, then horizontal and vertical density.
    for (const QString &picture : written) {
        QFile f(picture);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray jpeg = f.readAll();
        // Reads two bytes, high byte first, as JPEG stores its numbers: 0x06 0x34 gives 6 * 256 +
        // 52 = 1588. The casts to quint8 matter where char is signed, as a byte above 0x7F would
        // otherwise turn negative.
        const auto word = [&jpeg](qsizetype at) { return (quint8(jpeg[at]) << 8) | quint8(jpeg[at + 1]); };
        // The identifier comes after the start marker, the segment marker and the segment length,
        // two bytes each. The length 5 takes in the zero byte that ends it.
        ASSERT_EQ(jpeg.mid(6, 5), QByteArray("JFIF", 5));
        ASSERT_EQ(int(jpeg[13]), 1) << "dots per inch";
        // The frame header gives the size in pixels.
        qsizetype at = 2;
        // Steps from segment to segment until the baseline frame header 0xC0. A segment's length
        // counts its own two bytes but not the marker's, hence the 2 added: after a first segment
        // of length 16, at goes from 2 to 20. The bound keeps the reads below, up to at + 8,
        // inside the data.
        while (at + 9 < jpeg.size() && quint8(jpeg[at + 1]) != 0xC0)
            at += 2 + word(at + 2);
        ASSERT_LT(at + 9, jpeg.size());
        const int height = word(at + 5);
        const int width = word(at + 7);
        EXPECT_EQ(width, 1588);
        // Pixels over dots per inch, times 25.4, gives millimetres. At 192 dots per inch 1588
        // pixels are 210.08 mm, while 191 or 193 would already miss by more than the 0.5 allowed.
        EXPECT_NEAR(width * 25.4 / word(14), 210, 0.5);
        EXPECT_NEAR(height * 25.4 / word(16), 297, 0.5);
    }
}

TEST_F(ReportDrawing, WrongCommandLinesAndAMissingFolderAreRefused)
{
    struct Case
    {
        QStringList args;
        int exitCode;
        const char *says;
    };
    const Case cases[] = {
        {{"report", file()}, 2, "--jpeg DIR or --pdf OUT"},
        {{"report", file(), "--jpeg", dir.path(), "--pdf", "x.pdf"}, 2, "--jpeg DIR or --pdf OUT"},
        {{"report", file(), "--layout", "wide", "--pdf", "x.pdf"}, 2, "grouped or single"},
        {{"report", file(), "--jpeg", dir.filePath("gone")}, 1, "gone"},
        {{"report", dir.filePath("none.csv"), "--pdf", "x.pdf"}, 1, "none.csv"},
    };
    for (const Case &c : cases) {
        const auto result = runCli(dir.path(), c.args);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.args.join(' ').toStdString();
        EXPECT_TRUE(result.err.contains(c.says)) << result.err.toStdString();
    }
    EXPECT_FALSE(QDir(dir.filePath("gone")).exists());
}

TEST_F(ReportDrawing, TheReportIsForThePatientOfTheFilesFolderOrTheOneNamed)
{
    const QString pdf = dir.filePath("report.pdf");
    // No --patient: the folder's patient, on the report and its limits.
    CliResult r = runCli(dir.path(), {"report", file(), "--pdf", pdf});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(glucalog::test::pdfPageText(pdf, 1).contains(QStringLiteral("ID : ") + QLatin1String(kAnn)));

    // A file outside every patient folder: report and send stop; the figures go on, saying so.
    const QString outside = dir.filePath("loose.csv");
    ASSERT_TRUE(QFile::copy(file(), outside));
    // The PDF of the first run has to go, or the check after the loop could not tell whether a
    // refused report wrote one.
    ASSERT_TRUE(QFile::remove(pdf));
    for (const QStringList &args : {QStringList{"report", outside, "--pdf", pdf}, QStringList{"send", outside}}) {
        r = runCli(dir.path(), args);
        EXPECT_EQ(r.exitCode, 1) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains("no patient for " + outside + ": pass --patient ID")) << r.err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(pdf));
    for (const QStringList &args : {QStringList{"stats", outside}, QStringList{"pie", outside, "--days", "all"},
                                    QStringList{"trend", outside, "--scale", "24h"}}) {
        r = runCli(dir.path(), args);
        EXPECT_EQ(r.exitCode, 0) << args.join(' ').toStdString() << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("default.Ini")) << r.err.toStdString();
    }
    r = runCli(dir.path(), {"report", outside, "--patient", kAnn, "--pdf", pdf});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();

    // A patient file holding another identifier than it is found by names itself;
    // so does a --patient that is not the folder's patient.
    glucalog::test::addPatientFolder(saveFolder(), "5555-0000-0000-0000", "Eve");
    // A copy under another name keeps its content, so this file is named for 6666 while the
    // identifier inside is still that of 5555.
    const QString listed = saveFolder() + "/UserList/6666-0000-0000-0000.Inf";
    ASSERT_TRUE(QFile::copy(saveFolder() + "/UserList/5555-0000-0000-0000.Inf", listed));
    const QString copyFolder = saveFolder() + "/6666-0000-0000-0000_Eve";
    ASSERT_TRUE(QDir().mkpath(copyFolder));
    ASSERT_TRUE(QFile::copy(saveFolder() + "/5555-0000-0000-0000_Eve/pat.Inf", copyFolder + "/pat.Inf"));
    ASSERT_TRUE(QFile::copy(file(), copyFolder + "/r.csv"));
    struct Case
    {
        QStringList args;
        QString says;
    };
    // The file named in the message depends on the way to the patient: --patient leads to the one
    // in UserList, the folder of the readings to its pat.Inf. In the last case both patients
    // exist, and the message names the folder's.
    const Case cases[] = {
        {{"report", outside, "--patient", "6666-0000-0000-0000", "--pdf", pdf}, listed},
        {{"stats", outside, "--patient", "6666-0000-0000-0000"}, listed},
        {{"report", copyFolder + "/r.csv", "--pdf", pdf}, copyFolder + "/pat.Inf"},
        {{"report", file(), "--patient", "5555-0000-0000-0000", "--pdf", pdf}, QLatin1String(kAnn)},
    };
    ASSERT_TRUE(QFile::remove(pdf));
    for (const Case &c : cases) {
        r = runCli(dir.path(), c.args);
        EXPECT_EQ(r.exitCode, 1) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(ReportDrawing, NoReadingsOrNoTickedBoxWritesNothingAndFails)
{
    const QString empty = folder + "/20090310_20090310.csv";
    writeFile(empty, "");
    const QString pdf = dir.filePath("report.pdf");
    const QString pictures = dir.filePath("pictures");
    ASSERT_TRUE(QDir().mkpath(pictures));
    struct Case
    {
        QString file;
        QByteArray report;
        const char *says;
    };
    // Drawing is stricter than the page list, which still gives one logbook page for an empty
    // file. In the second case the readings are there and every box listed is 0.
    const Case cases[] = {
        {empty, "Deviation=1\r\nLogBook=1\r\n", "There are no readings"},
        {file(), "Deviation=0\r\nPie=0\r\nAverage=0\r\nLogBook=0\r\nStats=0\r\n", "No report page is chosen"},
    };
    for (const Case &c : cases) {
        settings(c.report);
        for (const QStringList &output : {QStringList{"--pdf", pdf}, QStringList{"--jpeg", pictures}}) {
            const CliResult r = runCli(dir.path(), QStringList{"report", c.file} + output);
            EXPECT_EQ(r.exitCode, 1) << c.says;
            EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
            EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        }
    }
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_TRUE(QDir(pictures).isEmpty());
}

// The report is drawn from values: the command line links the drawing library
// and the core, and no screen, main window or program shell.
TEST(ReportCommandBinary, LinksNoScreen)
{
    QProcess nm;
    nm.start(QStringLiteral("nm"), {QStringLiteral("-C"), QStringLiteral("--defined-only"),
                                    QStringLiteral(GLUCALOG_DIST_DIR "/glucalog-cli")});
    ASSERT_TRUE(nm.waitForFinished(60000)) << "nm (binutils) is needed";
    ASSERT_EQ(nm.exitCode(), 0);
    const QString symbols = QString::fromUtf8(nm.readAllStandardOutput());
    // Guards the loop below: a stripped program has no such names, and every search would then
    // pass without having looked at anything.
    ASSERT_TRUE(symbols.contains("glucalog::drawTrendChart")) << "no symbols to look at";
    for (const char *screen : {"glucalog::Tfrm", "glucalog::AppShell", "glucalog::ScreenForm", "glucalog::ChartScreen",
                               "glucalog::TMainDM"})
        EXPECT_FALSE(symbols.contains(QLatin1String(screen))) << screen;
}
