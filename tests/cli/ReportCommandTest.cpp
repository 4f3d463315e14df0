#include "cli/CliRunner.h"
#include "support/PdfTools.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using glucalog::test::CliResult;
using glucalog::test::readingLines;
using glucalog::test::runCli;
using glucalog::test::writeFile;

namespace {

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

    void settings(const QByteArray &extra)
    {
        writeFile(home.filePath("Orvex VEV.INI"),
                  "[System]\r\nSave Folder=" + home.filePath("data").toUtf8() + "\r\n" + extra);
    }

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
    for (const QJsonValue &page : single["pages"].toArray())
        kinds << page.toObject()["kind"].toString() + ':'
                     + page.toObject()["views"].toVariant().toStringList().join(',');
    EXPECT_EQ(kinds, QStringList({"pie:nonworking", "dot:week", "logbook:", "logbook:", "logbook:"}));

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
    EXPECT_EQ(empty["label"].toString(), "/ 0 Pages");
    EXPECT_EQ(empty["pages"].toArray().size(), 1); // printing still makes the first logbook page
    EXPECT_EQ(empty["pages"].toArray()[0].toObject()["rows"].toInt(), 0);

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

class ReportDrawing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *name : {"English.lng", "resKR.rcc", "default.Ini"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(GLUCALOG_DIST_DIR "/") + name, dir.filePath(name))) << name;
        QByteArray readings;
        for (int i = 0; i < 35; ++i)
            readings += QStringLiteral("2009-03-%1 %2:00,   %3,       ,                   \r\n")
                            .arg(1 + i / 4, 2, 10, QLatin1Char('0'))
                            .arg(7 + 3 * (i % 4), 2, 10, QLatin1Char('0'))
                            .arg(100 + i)
                            .toLatin1();
        writeFile(file(), readings);
        writeFile(dir.filePath("Orvex VEV.INI"),
                  "[Print]\r\nPage=0\r\n[Report]\r\nDeviation=1\r\nPie=0\r\nAverage=0\r\nLogBook=1\r\n");
    }

    QString file() const { return dir.filePath("20090301_20090309.csv"); }

    QTemporaryDir dir;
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
    EXPECT_TRUE(written.first().startsWith(pictures + "/0000-0000-0000-0000_Noname_")) << written.first().toStdString();
    EXPECT_TRUE(written.last().endsWith("_5.jpg"));
    EXPECT_EQ(QDir(pictures).entryList(QDir::Files).size(), 5);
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
