/*
 * Presses the logbook's export button, answers the file dialog that opens and checks the file that
 * results: CSV by default, a FHIR bundle with the report inside it, or a CSV of one period of a
 * history. The fixture copies the program's files into a temporary folder, starts the shell there
 * and fills the reading set from the FHIR fixture. The button press does not return until the
 * dialog closes, so exportWith answers from a timer that runs inside the dialog's own event loop.
 * The refusals are tested without a dialog, by calling exportFhir directly.
 */
#include "report/ui/ReportSources.h"
#include "context/TMainDM.h"
#include "shell/ui/AppShell.h"
#include "shell/ui/TfrmMain.h"
#include "store/Errors.h"
#include "store/Patient.h"
#include "views/PatientList.h"
#include "support/FhirSupport.h"
#include "support/FileBytes.h"
#include "support/MemorySecrets.h"
#include "support/MeterDownloads.h"
#include "support/ReportSupport.h"
#include "views/ui/TfrmDataList.h"
#include "views/ui/TfrmNewUser.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

using namespace glucalog;

namespace {

class LogbookExport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT leaves SetUp at once, and gtest then skips the test body, so no test
        // runs on a half-built folder.
        for (const char *name : {"English.lng", "resKR.rcc", "default.Ini"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(GLUCALOG_DIST_DIR "/") + name, dir.filePath(name)));
        test::writeBytes(dir.filePath("Orvex VEV.INI"),
                         "[System]\r\nSave Folder=" + dir.filePath("data").toUtf8()
                             + "\r\n[Report]\r\nDeviation=0\r\nPie=0\r\nAverage=0\r\nLogBook=1\r\n");
        ctx = std::make_unique<AppShell>(AppPaths{dir.path(), "Orvex VEV"}, std::make_unique<MemorySecrets>(),
                                           [this](const QString &m) { messages << m; });
        // The fixture does not show the main window, so the activation handler is called by hand.
        ctx->frmMain->FormActivate();
        *ctx->mainDM->readingSet = *test::fhirFixture();
        // The ID and name return in the suggested file name and in the bundle; the birth date set
        // below returns there as 1961-07-04.
        ctx->setPatient(QStringLiteral("1234-5678-9012-3456"), QStringLiteral("Ann Lee"));
        ctx->screen<TfrmNewUser>()->record().birth = *dt::encode(1961, 7, 4);
    }

    // Presses Export; `answer` gets the dialog once it is open and closes it.
    void exportWith(const std::function<void(QFileDialog &)> &answer)
    {
        bool answered = false;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // Gives null until a QFileDialog is the active modal widget, so earlier ticks do
            // nothing.
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog || answered)
                return;
            // Set before the wait below: qWaitFor runs the event loop, this timer keeps ticking in
            // it, and a later tick would answer the dialog a second time.
            answered = true;
            // The dialog lists its folder in the background and may select in the
            // list when that ends: answer once the test's folder is listed.
            auto *files = dialog->findChild<QFileSystemModel *>();
            // A failed ASSERT leaves just this lambda; the dialog then stays open until giveUp
            // closes it.
            ASSERT_NE(files, nullptr);
            // Attached before setDirectory, so a listing that ends quickly is still recorded.
            QSignalSpy listed(files, &QFileSystemModel::directoryLoaded);
            dialog->setDirectory(dir.path());
            // A folder listed before may not be listed again: go on either way.
            static_cast<void>(QTest::qWaitFor([&] { return !listed.isEmpty(); }, 10000));
            answer(*dialog);
        });
        QTimer giveUp;
        giveUp.setSingleShot(true);
        // After 30 seconds this closes whatever modal window is open, so the blocked button press
        // returns and the test fails instead of hanging.
        QObject::connect(&giveUp, &QTimer::timeout, [] {
            if (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
        });
        poll.start();
        giveUp.start(30000);
        // Blocks in the dialog's event loop. The lambdas above refer to locals of this method,
        // which holds because both timers are destroyed when it returns.
        ctx->screen<TfrmDataList>()->btnExportCsvClick();
        EXPECT_TRUE(answered) << "no export dialog";
    }

    // Declared before ctx and so destroyed after it: the folder still exists while the shell shuts
    // down.
    QTemporaryDir dir;
    std::unique_ptr<AppShell> ctx;
    QStringList messages;
};

// Picks the second file type with the keyboard, so the dialog's own change handling runs: it
// enables the report box and gives the suggested name its .json suffix. The PDF inside the bundle
// must equal, byte for byte, one made from the same shell right afterwards.
TEST_F(LogbookExport, FhirChoiceNamesTheFileJsonAndWritesTheBundleWithTheReport)
{
    const QString out = dir.filePath("bundle.json");
    QByteArray expectedPdf;
    // The report's footer prints the day: an export that straddles midnight is made again.
    for (QDate day; day != QDate::currentDate();) {
        // The loop starts from an invalid date, so the first pass runs. The day is noted before
        // the export; if it has changed once both PDFs exist, both are made again.
        day = QDate::currentDate();
        exportWith([&](QFileDialog &dialog) {
            EXPECT_EQ(dialog.nameFilters(), QStringList({"CSV (*.csv)", "FHIR (JSON) (*.json)"}));
            auto *withReport = dialog.findChild<QCheckBox *>(QStringLiteral("chkWithReport"));
            ASSERT_NE(withReport, nullptr);
            EXPECT_EQ(withReport->text(), "Include the report (PDF)");
            EXPECT_FALSE(withReport->isEnabled()); // CSV first
            auto *types = dialog.findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
            ASSERT_NE(types, nullptr);
            types->setFocus();
            QTest::keyClick(types, Qt::Key_Down); // as a user picks the second type
            EXPECT_TRUE(withReport->isEnabled());
            auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            EXPECT_EQ(name->text(), "1234-5678-9012-3456_Ann Lee_2026-03-28_2026-03-30.json");
            withReport->setChecked(true);
            name->setText(QStringLiteral("bundle.json")); // as a user types it
            // QFileDialog declares accept protected, QDialog public; the virtual call through the
            // base still runs the file dialog's version.
            static_cast<QDialog &>(dialog).accept(); // as the Save button does
        });
        expectedPdf = programReportPdf(*ctx, QStringLiteral("BLOOD GLUCOSE REPORT"));
    }
    const QJsonObject bundle = test::jsonObject(test::fileBytes(out));
    EXPECT_EQ(test::resourcesOf(bundle, "Observation").size(), test::fhirFixtureObservations().size());
    const QJsonObject patient = test::resourcesOf(bundle, "Patient").at(0);
    EXPECT_EQ(patient["identifier"][0]["value"].toString(), "1234-5678-9012-3456");
    EXPECT_EQ(patient["identifier"][0]["system"].toString(), "urn:glucalog:patient-id");
    EXPECT_EQ(patient["birthDate"].toString(), "1961-07-04");
    const auto reports = test::resourcesOf(bundle, "DiagnosticReport");
    // ASSERT, because the next line reads the first report.
    ASSERT_EQ(reports.size(), 1u);
    const QByteArray pdf = QByteArray::fromBase64(reports[0]["presentedForm"][0]["data"].toString().toLatin1());
    EXPECT_TRUE(pdf.startsWith("%PDF-"));
    // Compared inside EXPECT_TRUE, so a mismatch does not print two whole PDFs.
    EXPECT_TRUE(pdf == expectedPdf);
}

// Leaves the file type alone and just types a name, so the header row shows which format the
// dialog starts with.
TEST_F(LogbookExport, CsvStaysTheDefault)
{
    const QString out = dir.filePath("readings.csv");
    exportWith([&](QFileDialog &dialog) {
        dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("readings.csv"));
        static_cast<QDialog &>(dialog).accept();
    });
    EXPECT_TRUE(test::fileBytes(out).startsWith("number,date,time,"));
}

// With readings loaded, the all-zero ID with the name Noname counts as no patient; with the
// patient back, a count of 0 is refused too. Neither call may leave a file behind.
TEST_F(LogbookExport, FhirNeedsGlucoseReadingsAndAKnownPatient)
{
    const QString out = dir.filePath("bundle.json");
    ctx->setPatient(QStringLiteral("0000-0000-0000-0000"), QStringLiteral("Noname"));
    EXPECT_EQ(test::failureOf([&] { ctx->screen<TfrmDataList>()->exportFhir(out, false); }),
              "These readings belong to no patient: choose or store the patient first.");
    ctx->setPatient(QStringLiteral("1234-5678-9012-3456"), QStringLiteral("Ann Lee"));
    ctx->mainDM->readingSet->count = 0;
    EXPECT_EQ(test::failureOf([&] { ctx->screen<TfrmDataList>()->exportFhir(out, true); }),
              "There are no glucose readings to export.");
    EXPECT_FALSE(QFile::exists(out));
}

// A history's export holds its period's readings, each once, however many
// downloads they come from, in a file named after the period.
TEST_F(LogbookExport, AHistoryExportsThePeriodItShowsEachReadingOnce)
{
    const QString save = dir.filePath("data");
    UserRecord record;
    record.id = QStringLiteral("1234-5678-9012-3456");
    record.name = QStringLiteral("Ann Lee");
    ASSERT_TRUE(QDir().mkpath(save + "/UserList"));
    ASSERT_TRUE(writePatient(record, patientFilePath(save, record.id), false));
    const QString folder = patientFolderPath(save, record.id, record.name);
    ASSERT_TRUE(QDir().mkpath(folder));
    const DateTime today = dt::wholeDays(dt::now());
    // 100 days ending today with 8 readings a day, spread over several downloads that overlap.
    const test::MeterDownloads meter = test::meterDownloads(today - 99, 100, 8, 40);
    test::writeDownloads(meter, folder);
    PatientEntry entry;
    entry.id = record.id;
    entry.name = record.name;
    entry.recordFile = patientFilePath(save, record.id);
    QString warning;
    ctx->mainDM->session.openHistory(entry, folder, &warning);
    // Both ends belong to the window: today - 59 to today is 60 days.
    ctx->mainDM->session.setHistoryWindow(ChartWindow{today - 59, today});

    const QString out = dir.filePath("history.csv");
    exportWith([&](QFileDialog &dialog) {
        auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->text(), QStringLiteral("1234-5678-9012-3456_Ann Lee_%1_%2.csv")
                                    .arg(dt::format(today - 59, "yyyy-mm-dd"), dt::format(today, "yyyy-mm-dd")));
        name->setText(QStringLiteral("history.csv"));
        static_cast<QDialog &>(dialog).accept();
    });
    // The file ends in a line break, which would otherwise give an empty last row.
    const QStringList rows = QString::fromUtf8(test::fileBytes(out)).split("\r\n", Qt::SkipEmptyParts);
    // 60 days of 8 readings make 480 rows, plus the header: 481.
    ASSERT_EQ(rows.size(), 60 * 8 + 1);
    QSet<QString> times;
    // Fields 1 and 2 are date and time. The set drops repeats, so 480 entries mean that no reading
    // came twice from overlapping downloads.
    for (const QString &row : rows.mid(1))
        times.insert(row.section(',', 1, 2));
    EXPECT_EQ(times.size(), 60 * 8);
    // Row 1 lies on the window's first day: the export runs from the oldest reading on.
    EXPECT_TRUE(rows[1].startsWith("1," + dt::format(today - 59, "yyyy-mm-dd"))) << rows[1].toStdString();
}

} // namespace
