// The report on a real printer: a cups-pdf queue, whose jobs come back as PDF
// files that pdfinfo and pdftotext read.

#include "context/TMainDM.h"
#include "meter/ui/TfrmDownload.h"
#include "report/ReportPages.h"
#include "report/ui/TfrmReport.h"
#include "shell/ui/AppShell.h"
#include "shell/ui/TfrmMain.h"
#include "store/Errors.h"
#include "support/CupsServer.h"
#include "support/MemorySecrets.h"
#include "support/PdfTools.h"
#include "support/ReportSupport.h"
#include "views/ui/TfrmDataList.h"
#include "views/ui/TfrmNewUser.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace glucalog;
using glucalog::test::CupsServer;
using glucalog::test::pdfPages;
using glucalog::test::pdfPageText;

namespace {

// Each test gets a temporary folder laid out as an installation, and start() builds a whole
// application on it. The usual order is writeSettings, start, useReadings, showReport, print,
// receivedPdf. dir and meter are declared before ctx, so the application is destroyed while its
// folder and the simulated meter still exist.
class Printing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        REQUIRE_CUPS();
        // A missing source file stops the test here with its name, because gtest skips the test
        // body after a fatal failure in SetUp.
        for (const char *name : {"English.lng", "resKR.rcc", "default.Ini"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(GLUCALOG_DIST_DIR "/") + name, dir.filePath(name))) << name;
        ASSERT_TRUE(QDir(dir.path()).mkdir("data"));
    }

    // gtest runs this even when an assertion has ended the test early, so neither the meter
    // process nor the PDFs noted by receivedPdf stay behind.
    void TearDown() override
    {
        if (meter.state() != QProcess::NotRunning) {
            meter.kill();
            meter.waitForFinished();
        }
        for (const QString &pdf : received)
            QFile::remove(pdf);
    }

    // Replaces the whole file, so nothing of an earlier case survives. The text in more follows
    // the System section directly and must open with a section header of its own, or its keys
    // would count as System keys.
    void writeSettings(const QByteArray &more)
    {
        QFile ini(dir.filePath("Orvex VEV.INI"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("[System]\r\nHID=GLC\r\nSave Folder=" + dir.filePath("data").toUtf8() + "\r\n" + more);
    }

    // Message texts are collected in messages, where the tests compare them. The new application
    // is built before the assignment would free an old one, so a test that starts twice has to
    // reset ctx in between.
    AppShell &start()
    {
        ctx = std::make_unique<AppShell>(AppPaths{dir.path(), QStringLiteral("Orvex VEV")},
                                           std::make_unique<MemorySecrets>(),
                                           [this](const QString &text) { messages << text; });
        ctx->texts().loadLanguage(ctx->paths(), 0);
        ctx->frmMain->show();
        return *ctx;
    }

    // Readings of a patient, as the logbook shows them.
    void useReadings(int count)
    {
        // The readings go straight into the shared set without a download, so the list has to be
        // told to rebuild itself.
        test::fillReadings(*ctx->mainDM->readingSet, count);
        ctx->screen<TfrmDataList>()->UpdateDataList();
    }

    // The report screen with a patient of our own on it.
    void showReport()
    {
        ctx->frmMain->actBtnReportExecute();
        ctx->setPatient(QStringLiteral("1234-5678-9012-3456"), QStringLiteral("Noname"));
        ctx->screen<TfrmNewUser>()->record().id = QStringLiteral("1234-5678-9012-3456");
    }

    // The job's PDF, once the queue has finished it.
    QString receivedPdf(const QDateTime &since)
    {
        // since must be taken before printing starts, or a quick job could be older than it. An
        // empty path means no PDF came; it is not noted for removal, and the callers assert on it.
        const QString pdf = CupsServer::instance()->waitForPdf(since);
        if (!pdf.isEmpty())
            received << pdf;
        return pdf;
    }

    QTemporaryDir dir;
    QProcess meter;
    std::unique_ptr<AppShell> ctx;
    QStringList messages;
    QStringList received;
};

} // namespace

TEST_F(Printing, TheWholeReportIsOneJobWithASheetPerPageAndThenTheMessage)
{
    struct Case
    {
        const char *settings;
        int readings;
        int sheets;
        int firstLogbookSheet;
    };
    // Grouped, trend and logbook: the trend page, readings 1-30, readings 31-35.
    // Single-block, only the logbook: one sheet, no blank one after it.
    const Case cases[] = {
        {"[Print]\r\nPage=0\r\n[Report]\r\nDeviation=1\r\nPie=0\r\nAverage=0\r\nLogBook=1\r\n", 35, 3, 2},
        {"[Print]\r\nPage=1\r\n[Report]\r\nDeviation=0\r\nPie=0\r\nAverage=0\r\nLogBook=1\r\n", 10, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.settings);
        writeSettings(c.settings);
        start();
        useReadings(c.readings);
        showReport();
        // The page count on the screen is settled first, so a wrong sheet count in the PDF below
        // points at the printing and not at the choice of pages.
        ASSERT_EQ(ctx->screen<TfrmReport>()->pageCount(), c.sheets);

        const QDateTime before = QDateTime::currentDateTime();
        ctx->screen<TfrmReport>()->btnPrint->click();
        // Comparing the whole list also proves that no second message appeared.
        EXPECT_EQ(messages, QStringList{ctx->texts().text(146)});
        const QString pdf = receivedPdf(before);
        ASSERT_FALSE(pdf.isEmpty()) << "no job came out of the queue";
        EXPECT_EQ(pdfPages(pdf), c.sheets);

        const QString first = pdfPageText(pdf, 1);
        EXPECT_TRUE(first.contains(ctx->texts().text(20))) << first.toStdString(); // the header line
        EXPECT_TRUE(first.contains(QStringLiteral("1234-5678-9012-3456"))) << first.toStdString();
        const QString table = pdfPageText(pdf, c.firstLogbookSheet);
        // The spacing between columns depends on the text extraction, so any run of white space
        // will do. Row 001 on this sheet shows that the logbook starts here.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("001\\s+2009-03-01")).match(table).hasMatch()) << table.toStdString();
        // messages belongs to the fixture and outlives ctx, so the exact comparison in the next
        // case needs it empty.
        messages.clear();
        ctx.reset();
    }
}

TEST_F(Printing, APrinterIndexThatNamesNoPrinterIsReportedBeforeAnyJob)
{
    writeSettings("[Print]\r\nPage=1\r\nIndex=7\r\n");
    start();
    useReadings(5);
    showReport();
    const int jobs = CupsServer::instance()->jobCount();
    try {
        // The handler is called directly, not through a click, because Qt does not support
        // exceptions thrown through its signal delivery.
        ctx->screen<TfrmReport>()->onReportPrint(ctx->screen<TfrmReport>()->btnPrint);
        // This records the failure without leaving the test, so the job count below is still
        // checked.
        ADD_FAILURE() << "printed on a printer that is not there";
    } catch (const GlucalogError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("printer"))) << e.what();
    }
    EXPECT_EQ(CupsServer::instance()->jobCount(), jobs);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(Printing, AfterADownloadTheAutomaticPrintingPrintsSilentlyAndWaitsForTheNextMeter)
{
    writeSettings("[Print]\r\nAutoPrint=1\r\nPage=0\r\n[Report]\r\nDeviation=1\r\nPie=1\r\nAverage=1\r\nLogBook=1\r\n");
    meter.start(QStringLiteral(GLUCALOG_METERSIM), {"--generate", "45", "--code", "GLC", "--id", "1234567890123456"});
    ASSERT_TRUE(meter.waitForReadyRead(5000));
    // The simulator's first output line is the port to connect to, so the application can only be
    // pointed at it once that line has arrived.
    const QString port = QString::fromUtf8(meter.readLine()).trimmed();
    AppShell &c = start();
    c.mainDM->download.setFixedPort(port);

    const QDateTime before = QDateTime::currentDateTime();
    c.frmMain->actBtnDownloadExecute();
    // qWaitFor keeps the event loop running, which the download and the timers need to make
    // progress.
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.screen<TfrmDataList>()->isVisible(); }, 10000)) << messages.join('\n').toStdString();
    // The timer prints, then the download screen waits for the next meter.
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.screen<TfrmDownload>()->isVisible(); }, 60000)) << messages.join('\n').toStdString();
    EXPECT_TRUE(c.mainDM->tmrSearchCOMM.isActive());
    EXPECT_FALSE(c.screen<TfrmReport>()->isVisible());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

    // The expected count comes from the same page rules as the report, and the fixed 5 below keeps
    // a mistake in those rules from confirming itself: three chart pages, then 45 readings at 30
    // to a page make two more.
    const int expected = int(reportPages(ReportChoices{}, c.mainDM->settings, PageLayout::Grouped, 45).size());
    EXPECT_EQ(expected, 5); // trend, pie, dot chart, readings 1-30, 31-45
    const QString pdf = receivedPdf(before);
    ASSERT_FALSE(pdf.isEmpty()) << "no job came out of the queue";
    EXPECT_EQ(pdfPages(pdf), expected);
    // The simulator was given the id without dashes and the test sets no patient itself, so
    // finding it here in groups of four shows that it came from the meter.
    EXPECT_TRUE(pdfPageText(pdf, 1).contains(QStringLiteral("1234-5678-9012-3456")));
}
