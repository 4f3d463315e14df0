#include "cli/CliRunner.h"
#include "support/PdfTools.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using glucalog::test::runCli;
using glucalog::test::writeFile;

namespace {

class ReportCommand : public ::testing::Test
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

TEST_F(ReportCommand, WritesTheWholeReportAsPicturesOrOnePdfAndPrintsTheFiles)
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

TEST_F(ReportCommand, WrongCommandLinesAndAMissingFolderAreRefused)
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
