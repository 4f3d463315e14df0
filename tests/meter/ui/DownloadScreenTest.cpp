// A whole download through the screens, against the meter simulator on a
// pseudo-terminal.

#include "charts/ui/TfrmGraphAvg.h"
#include "charts/ui/TfrmGraphDev.h"
#include "charts/ui/TfrmGraphPie.h"
#include "context/TMainDM.h"
#include "meter/MeterFrame.h"
#include "shell/ui/DownloadHost.h"
#include "meter/ui/TfrmDownload.h"
#include "report/ui/TfrmReport.h"
#include "shell/ui/AppShell.h"
#include "shell/ui/TfrmMain.h"
#include "shell/ui/TfrmSetup.h"
#include "store/ReadingFile.h"
#include "support/MemorySecrets.h"
#include "views/PatientList.h"
#include "views/ui/TfrmDataList.h"
#include "views/ui/TfrmDataView.h"
#include "views/ui/TfrmNewUser.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace glucalog;

namespace {

// Gives a test a temporary application folder, a simulator process and the shell on top of them.
// The usual order is startMeter(), then start() with the path it returned. dir is declared first,
// so it is destroyed last, after the shell and the simulator that use its files.
class DownloadScreen : public ::testing::Test
{
protected:
    // A failed ASSERT here keeps the test body from running at all. The data folder is made by
    // hand because the settings written next name it as the save folder.
    void SetUp() override
    {
        for (const char *name : {"English.lng", "resKR.rcc", "default.Ini"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(GLUCALOG_DIST_DIR "/") + name, dir.filePath(name))) << name;
        ASSERT_TRUE(QDir(dir.path()).mkdir("data"));
        writeSettings("");
    }

    // Replaces the whole settings file. The text in more follows the [system] section directly, so
    // it has to open its own section, as "[Print]\r\nAutoPrint=1\r\n" does. Tests that want other
    // settings from the beginning call this before start().
    void writeSettings(const QByteArray &more)
    {
        QFile ini(paths().settingsFile());
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // HID is the code that the tests' own meters carry as "--code GLC". A meter started with
        // "--code XYZ" therefore counts as foreign and its readings go to the unknown patient.
        ini.write("[system]\r\nHID=GLC\r\nSave Folder=" + dir.filePath("data").toUtf8() + "\r\n" + more);
    }

    // Runs after a failed ASSERT too, so a simulator left in mid-transfer does not outlive its
    // test. The wait lets the process end before the QProcess is destroyed.
    void TearDown() override
    {
        if (meter.state() != QProcess::NotRunning) {
            meter.kill();
            meter.waitForFinished();
        }
    }

    AppPaths paths() const { return AppPaths{dir.path(), QStringLiteral("Orvex VEV")}; }

    // Starts the simulator and returns its terminal's path.
    QString startMeter(const QStringList &options)
    {
        // The simulator's first line of output is the path of its terminal. With no output within
        // five seconds the result is an empty string, which is why callers assert that the port is
        // not empty before they go on.
        meter.start(QStringLiteral(GLUCALOG_METERSIM), options);
        if (!meter.waitForReadyRead(5000))
            return QString();
        return QString::fromUtf8(meter.readLine()).trimmed();
    }

    // Builds the shell over the temporary folder and fixes the port before the window is shown, so
    // a search tries that port. An empty or missing path serves the tests that need no meter. The
    // reference stays good until ctx is replaced or the fixture goes.
    AppShell &start(const QString &port)
    {
        // Takes the place of the message box. The text is stored first, so the hook can look at
        // messages.last(), and the caller gets control back after the hook returns, as with a
        // modal box. The hook is looked up at each message, so a test may set it after start().
        ctx = std::make_unique<AppShell>(paths(), std::make_unique<MemorySecrets>(), [this](const QString &text) {
            messages << text;
            if (whileMessageShown)
                whileMessageShown();
        });
        ctx->mainDM->download.setFixedPort(port);
        ctx->frmMain->show();
        return *ctx;
    }

    QTemporaryDir dir;
    QProcess meter;
    std::unique_ptr<AppShell> ctx;
    QStringList messages;
    // Runs inside the message sink, as the user's time with a modal box.
    std::function<void()> whileMessageShown;
};

// A folder that does not exist gives an empty list too, so an empty result means that no file was
// written, whether or not the folder was made.
QStringList readingFiles(const QString &folder)
{
    return QDir(folder).entryList({"*.csv"}, QDir::Files);
}

} // namespace

// Follows a download from the button to the closed port: the screens change, the patient is taken
// from the meter's identifier, and the same 30 readings must be in the logbook and in the file on
// disk.
TEST_F(DownloadScreen, DownloadsFilesAndShowsTheMetersPatient)
{
    const QString port = startMeter({"--generate", "30", "--code", "GLC", "--id", "1234567890123456"});
    ASSERT_FALSE(port.isEmpty());
    AppShell &c = start(port);
    TMainDM &dm = *c.mainDM;

    c.frmMain->actBtnDownloadExecute();
    EXPECT_TRUE(c.screen<TfrmDownload>()->isVisible());
    EXPECT_TRUE(c.screen<TfrmDownload>()->imgLCD_OFF->isVisible());
    EXPECT_FALSE(c.screen<TfrmDownload>()->imgLCD_OFF->pixmap().isNull()); // the switched-off meter is drawn
    EXPECT_TRUE(dm.tmrSearchCOMM.isActive());

    // The end frame shows the logbook in the download screen's place and files the readings.
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.screen<TfrmDataList>()->isVisible(); }, 10000)) << messages.join('\n').toStdString();
    EXPECT_FALSE(c.screen<TfrmDownload>()->isVisible());
    EXPECT_TRUE(c.frmMain->btnDownload->isChecked()); // the buttons are left as they were
    EXPECT_EQ(c.screen<TfrmDataList>()->grdDataList->model()->rowCount(), 30);
    EXPECT_EQ(c.screen<TfrmDataList>()->grdDataList->model()->index(0, 0).data().toString(), "001");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

    // The 16 digits given to the simulator come back in groups of four, 1234567890123456 as
    // 1234-5678-9012-3456. The meter supplies no name, so a patient not yet known is listed as
    // "Noname".
    EXPECT_EQ(c.patientId(), "1234-5678-9012-3456");
    EXPECT_EQ(c.patientName(), "Noname");
    EXPECT_EQ(c.frmMain->lPatientID->text(), "1234-5678-9012-3456");
    EXPECT_EQ(c.frmMain->lPatientName->text(), "Noname");
    EXPECT_FALSE(c.frmMain->imgHasID->isHidden());
    EXPECT_FALSE(c.screen<TfrmNewUser>()->imgHasID->isHidden());

    // A patient's folder is named from identifier and name joined by an underscore, while the
    // patient's .Inf file in UserList is named from the identifier alone.
    const QString folder = dir.filePath("data/1234-5678-9012-3456_Noname");
    EXPECT_TRUE(QFile::exists(dir.filePath("data/UserList/1234-5678-9012-3456.Inf")));
    const QStringList files = QDir(folder).entryList({"*.csv"}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(dm.currentFileName, folder + "/" + files.first());
    // Reads the file back into a set of its own. Checking dm.readingSet would show what is in
    // memory and say nothing about what reached the disk.
    auto saved = std::make_unique<ReadingSet>();
    readReadingFile(*saved, dm.currentFileName);
    EXPECT_EQ(saved->count, 30);

    // The close timer lets the port go half a second later.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dm.CPort1.isOpen(); }, 30000));
    EXPECT_FALSE(dm.tmrSearchCOMM.isActive());
}

// Covers two ways a transfer can end early. When the meter hangs up, the search has to go on by
// itself. When the user goes to another screen, the port has to close.
TEST_F(DownloadScreen, LeavingTheDownloadScreenClosesThePortAndAPulledCableRestartsTheSearch)
{
    const QString port = startMeter({"--generate", "200", "--pace", "--code", "GLC", "--hangup-after", "50"});
    ASSERT_FALSE(port.isEmpty());
    AppShell &c = start(port);
    TMainDM &dm = *c.mainDM;

    c.frmMain->actBtnDownloadExecute();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dm.CPort1.isOpen(); }, 30000));
    // The meter hangs up mid-transfer: the port closes, the search runs again, nothing is saved.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dm.download.meter().downloadIndex() == 50; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dm.CPort1.isOpen(); }, 10000));
    // The 50 readings that had arrived are dropped as a whole, so a partial transfer cannot be
    // taken for a complete logbook.
    EXPECT_EQ(dm.readingSet->count, 0);
    // The user is still on the download screen, so the notice appears there and no message box is
    // raised. Leaving the screen in mid-transfer gives the same text in a box instead, as a later
    // test shows.
    EXPECT_EQ(c.screen<TfrmDownload>()->tntlNotice->text(), c.texts().text(TextLine::TransferCutOff));
    EXPECT_TRUE(c.screen<TfrmDownload>()->tntlNotice->isVisible());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_TRUE(dm.tmrSearchCOMM.isActive());
    EXPECT_TRUE(c.screen<TfrmDownload>()->isVisible());
    // Looks in the save folder itself and in the unknown patient's folder below it, the places
    // where readings without a matched patient could have ended up.
    EXPECT_TRUE(QDir(dir.filePath("data")).entryList({"*.csv"}, QDir::Files).isEmpty());
    EXPECT_TRUE(QDir(dir.filePath("data/0000-0000-0000-0000_New User")).entryList({"*.csv"}, QDir::Files).isEmpty());

    // Another screen while the port is open closes it at once.
    meter.kill();
    meter.waitForFinished();
    // The search timer is still running from the first part, so a new fixed port is enough and
    // Start download is not pressed again. The old simulator had to end first because the fixture
    // has one QProcess.
    const QString second = startMeter({"--generate", "200", "--pace", "--code", "GLC"});
    dm.download.setFixedPort(second);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dm.CPort1.isOpen(); }, 30000));
    // The port is checked straight after the call with no wait between, so the closing has to
    // happen within the change of screen and not on a later timer.
    c.frmMain->actBtnSettingExecute();
    EXPECT_FALSE(dm.CPort1.isOpen());
}

// The simulator is started without "--id", so the identifier comes from the editor. The test
// follows it from the four boxes through the saved patient file and the armed command to the bytes
// the meter logged.
TEST_F(DownloadScreen, EditorArmsTheIdentifierCommandForTheNextMeter)
{
    const QString log = dir.filePath("host.log");
    const QString port = startMeter({"--generate", "3", "--log", log});
    ASSERT_FALSE(port.isEmpty());
    AppShell &c = start(port);
    TfrmNewUser &editor = *c.screen<TfrmNewUser>();
    c.mainDM->actNewPatientShow();
    editor.eName->setText("Kim");
    const char *groups[] = {"1234", "5678", "9012", "3456"};
    for (int i = 0; i < 4; ++i)
        editor.seID[size_t(i)]->setText(groups[i]);

    // One click does three things that are checked before the meter answers: it shows the panel
    // asking for the meter to be switched on, arms the write request and saves the patient.
    editor.btnIdentifySend->click();
    EXPECT_FALSE(editor.pnlTurnOn->isHidden());
    EXPECT_TRUE(c.mainDM->download.writeRequest().writeMode);
    EXPECT_TRUE(QFile::exists(dir.filePath("data/UserList/1234-5678-9012-3456.Inf")));

    // The meter says hello, gets the command in place of the header's acknowledge, confirms.
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages.contains("ID Update complete."); }, 10000))
        << messages.join('\n').toStdString();
    EXPECT_TRUE(editor.pnlTurnOn->isHidden());
    EXPECT_FALSE(editor.imgHasID->isHidden());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !c.mainDM->CPort1.isOpen(); }, 30000));
    QFile hostLog(log);
    ASSERT_TRUE(hostLog.open(QIODevice::ReadOnly));
    // The simulator logs frames as upper-case hex with blanks between the bytes, so the expected
    // command is brought into the same form. The code and the 16 digits go in without hyphens,
    // unlike in the patient's file name.
    EXPECT_TRUE(hostLog.readAll().contains(buildIdentifierCommand("GLC", "1234567890123456").toHex(' ').toUpper()));
    // The end frame of a meter write saves no readings.
    EXPECT_TRUE(QDir(dir.filePath("data/1234-5678-9012-3456_Kim")).entryList({"*.csv"}, QDir::Files).isEmpty());
    EXPECT_TRUE(c.mainDM->download.writeRequest().writeMode); // armed until the next Start download
}

// The save must be refused before anything is armed. Otherwise a meter switched on later would be
// given an identifier that belongs to another patient. No simulator is needed, as no search may
// start.
TEST_F(DownloadScreen, RefusedEditorSaveArmsNothing)
{
    AppShell &c = start(QString());
    TfrmNewUser &editor = *c.screen<TfrmNewUser>();
    // Another patient owns the identifier the boxes will hold.
    QDir(dir.filePath("data")).mkpath("UserList");
    QFile other(dir.filePath("data/UserList/1111-1111-1111-1111.Inf"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    // The identifier is written with hyphens, in the form the editor's four boxes of "1111" make
    // together. The file is in place before the editor opens.
    other.write("[Patient Info]\r\nID=1111-1111-1111-1111\r\nName=Lee\r\n");
    other.close();
    c.mainDM->actNewPatientShow();
    for (QLineEdit *box : editor.seID)
        box->setText("1111");

    editor.NxGlyphButton1->click();
    EXPECT_EQ(editor.refusedFlag, 1);
    EXPECT_FALSE(c.mainDM->download.writeRequest().writeMode);
    EXPECT_TRUE(editor.pnlTurnOn->isHidden());
    EXPECT_FALSE(c.mainDM->tmrSearchCOMM.isActive());
}

// The port path does not exist, so the search cannot succeed and stays active for as long as the
// editor waits. That makes it certain that the change of screen is what ends it.
TEST_F(DownloadScreen, AnotherScreenEndsTheWaitForTheMeterToBeSwitchedOn)
{
    AppShell &c = start(dir.filePath("no-such-port"));
    TfrmNewUser &editor = *c.screen<TfrmNewUser>();
    c.mainDM->actNewPatientShow();
    editor.eName->setText("Kim");
    for (QLineEdit *box : editor.seID)
        box->setText("2222");
    editor.btnIdentifySend->click();
    ASSERT_FALSE(editor.pnlTurnOn->isHidden());
    ASSERT_TRUE(c.mainDM->tmrSearchCOMM.isActive());

    c.frmMain->actBtnDataViewExecute();
    EXPECT_FALSE(c.mainDM->tmrSearchCOMM.isActive());
    // Coming back to the editor must not bring the panel back with it, since the search was
    // stopped and the user would be asked to switch on a meter for nothing.
    c.mainDM->actNewPatientShow();
    EXPECT_TRUE(editor.pnlTurnOn->isHidden()) << "no search would hear the meter";
}

// Joins two conditions: a foreign meter with the wrong unit, and automatic printing with no
// printer. The first has to give one box and the second another, and the user must stay where the
// readings are.
TEST_F(DownloadScreen, AutoPrintWithoutAPrinterSaysSoAndStaysOnTheLogbook)
{
    // Replaces the settings from SetUp before the shell is started, so AutoPrint is already on
    // when the download ends.
    writeSettings("[Print]\r\nAutoPrint=1\r\n");
    const QString port = startMeter({"--generate", "5", "--code", "XYZ", "--unit", "mmol"});
    ASSERT_FALSE(port.isEmpty());
    AppShell &c = start(port);
    TMainDM &dm = *c.mainDM;
    c.frmMain->actBtnDownloadExecute();
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.screen<TfrmDataList>()->isVisible(); }, 10000));

    // A foreign meter in the other unit: both notices in one box, the readings go to the unknown patient.
    // On a busy machine the printing's second may already have passed here.
    ASSERT_GE(messages.size(), 1);
    EXPECT_TRUE(messages.first().contains(c.texts().text(177)));
    EXPECT_TRUE(messages.first().contains(c.texts().text(178)));
    // The foreign meter's readings are filed, though under the zero identifier and the name "New
    // User", and the main window shows that patient instead of one taken from the meter.
    EXPECT_EQ(c.frmMain->lPatientID->text(), "0000-0000-0000-0000");
    EXPECT_EQ(c.frmMain->lPatientName->text(), "New User");
    EXPECT_EQ(QDir(dir.filePath("data/0000-0000-0000-0000_New User")).entryList({"*.csv"}, QDir::Files).size(), 1);

    // These tests see no printer: the automatic printing says so and stays on
    // the logbook (the print tests follow it on a real queue to the next meter).
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages.size() >= 2; }, 30000));
    // Exactly two boxes: the joined notices and then the printer message. A third would mean that
    // the automatic printing had tried again, which the stopped tmrAutoPrint also rules out.
    EXPECT_EQ(messages.size(), 2) << messages.join('\n').toStdString();
    EXPECT_EQ(messages.last(), "No printer is installed.");
    EXPECT_FALSE(dm.tmrAutoPrint.isActive());
    EXPECT_TRUE(c.screen<TfrmDataList>()->isVisible());
    EXPECT_FALSE(dm.tmrSearchCOMM.isActive());
}

// Two meters in a row on the same shell, the first with five readings and the second with none.
// Without a reset between them, the first patient's five readings could be shown or filed under
// the second patient.
TEST_F(DownloadScreen, MeterWithoutReadingsFilesNoneOfTheLastDownload)
{
    const QString first = startMeter({"--generate", "5", "--code", "GLC", "--id", "1111222233334444"});
    ASSERT_FALSE(first.isEmpty());
    AppShell &c = start(first);
    TMainDM &dm = *c.mainDM;
    c.frmMain->actBtnDownloadExecute();
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.screen<TfrmDataList>()->isVisible(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dm.CPort1.isOpen(); }, 30000));
    meter.kill();
    meter.waitForFinished();

    const QString second = startMeter({"--generate", "0", "--code", "GLC", "--id", "5555666677778888"});
    // The first port has closed and its simulator has ended before the new path is set, so the
    // second Start download can only meet the second meter.
    dm.download.setFixedPort(second);
    c.frmMain->actBtnDownloadExecute();
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.screen<TfrmDataList>()->isVisible(); }, 10000));
    EXPECT_EQ(c.frmMain->lPatientID->text(), "5555-6666-7777-8888");
    EXPECT_EQ(dm.readingSet->count, 0);
    EXPECT_EQ(c.screen<TfrmDataList>()->grdDataList->model()->rowCount(), 0);
    auto saved = std::make_unique<ReadingSet>();
    // If currentFileName still led to the first meter's file, this would read back 5 readings and
    // the check would fail.
    readReadingFile(*saved, dm.currentFileName);
    EXPECT_EQ(saved->count, 0) << dm.currentFileName.toStdString();
}

// The wrong unit is chosen here to get a box that stays open after the end frame. Meanwhile
// "--after-end restart" makes the meter begin again, and what it sends must not set off a second
// download once the box closes.
TEST_F(DownloadScreen, AMeterStartingOverBehindTheEndNoticeIsNotDownloadedAgain)
{
    const QString port = startMeter({"--generate", "30", "--code", "GLC", "--id", "1234567890123456", "--unit", "mmol",
                                     "--after-end", "restart", "--no-resend"});
    ASSERT_FALSE(port.isEmpty());
    AppShell &c = start(port);
    TMainDM &dm = *c.mainDM;
    const QString folder = dir.filePath("data/1234-5678-9012-3456_Noname");

    // The unit notice stays open while the meter starts over: its hello frames
    // wait in the port.
    QStringList filesWhileShown;
    whileMessageShown = [&] {
        // Taken while the box is still open. A file already there at that moment shows that the
        // readings do not depend on when the user closes the notice.
        filesWhileShown = readingFiles(folder);
        // Two hello frames' worth of unread bytes prove both that the meter has started over and
        // that the session is not reading the port while the box is up.
        EXPECT_TRUE(QTest::qWaitFor([&] { return dm.CPort1.bytesAvailable() >= 2 * buildHelloFrame().size(); }, 10000));
    };
    c.frmMain->actBtnDownloadExecute();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.isEmpty(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dm.CPort1.isOpen(); }, 30000));

    EXPECT_EQ(filesWhileShown.size(), 1) << "the file is written before the box waits";
    // The notices are collected line by line into one text, hence the newline after text 177.
    // Comparing the whole list also shows that no second box followed.
    EXPECT_EQ(messages, QStringList{c.texts().text(177) + "\n"});
    const QStringList files = readingFiles(folder);
    ASSERT_EQ(files.size(), 1) << files.join(", ").toStdString();
    auto saved = std::make_unique<ReadingSet>();
    readReadingFile(*saved, folder + "/" + files.first());
    EXPECT_EQ(saved->count, 30);
    EXPECT_EQ(dm.readingSet->count, 30);
    EXPECT_EQ(c.screen<TfrmDataList>()->grdDataList->model()->rowCount(), 30);
    EXPECT_TRUE(readingFiles(dir.filePath("data/0000-0000-0000-0000_New User")).isEmpty());
    EXPECT_EQ(c.frmMain->lPatientID->text(), "1234-5678-9012-3456");
    // The next download waits for the next Start download.
    EXPECT_FALSE(dm.tmrSearchCOMM.isActive());
}

// Calls the download host directly, without a meter, because a transfer would not produce these
// counts on demand.
TEST_F(DownloadScreen, ProgressStaysAPlainBarWithinItsRange)
{
    AppShell &c = start(QString());
    DownloadHost &host = c.downloadHost;
    const QProgressBar &bar = *c.screen<TfrmDownload>()->CGauge1;
    // Progress values are sent one after another and the percentage is read after the last. With 4
    // announced, 1 then 2 gives 2 of 4, so 50%, and 6 is past the end and stays at 100%. With 0
    // announced, the first reading already fills the bar.
    const struct {
        int announced;
        std::vector<int> progress;
        int percent;
    } cases[] = {
        {0, {0}, 0},
        {0, {1, 2}, 100},
        {4, {1, 2}, 50},
        {4, {4, 5, 6}, 100},
        // The silence watch set it back to 0 before the meter went on past its count.
        {4, {4, 5, 0, 6}, 100},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(testing::Message() << k.announced << " announced, last progress " << k.progress.back());
        host.transferAnnounced(k.announced);
        for (int value : k.progress)
            host.setProgress(value);
        // Checked for the cases with 0 announced above all, where using the count directly as the
        // maximum would give Qt's range of 0 to 0.
        EXPECT_LT(bar.minimum(), bar.maximum()); // a range of 0 to 0 is the busy indicator
        EXPECT_EQ(bar.text().toStdString(), std::to_string(k.percent) + "%");
        // Puts the bar back so that the next case does not begin from the last one's progress.
        host.setProgress(0);
    }
}

// Settings that cannot be read would file the readings under the defaults: the
// save is refused, the readings stay in the logbook, and the logbook's save
// files them in the save folder once the settings file can be read again.
TEST_F(DownloadScreen, UnreadableSettingsFileNoReadingsUntilTheyCanBeRead)
{
    const QString settings = paths().settingsFile();
    // A folder in place of the settings file exists but cannot be read as a file, whatever rights
    // the test runs with. The file from SetUp has to go first, as mkdir fails on a name already
    // taken.
    ASSERT_TRUE(QFile::remove(settings) && QDir().mkdir(settings));
    const QString port = startMeter({"--generate", "30", "--code", "GLC", "--id", "1234567890123456"});
    ASSERT_FALSE(port.isEmpty());
    AppShell &c = start(port);
    TMainDM &dm = *c.mainDM;
    c.frmMain->actBtnDownloadExecute();
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.screen<TfrmDataList>()->isVisible(); }, 10000))
        << messages.join('\n').toStdString();
    EXPECT_EQ(c.screen<TfrmDataList>()->grdDataList->model()->rowCount(), 30);
    EXPECT_EQ(dm.readingSet->count, 30);
    ASSERT_FALSE(messages.isEmpty());
    // The message has to name the path and the system's reason, so the user can tell which file to
    // put right. It is looked for in the last message, and other text may stand around it.
    EXPECT_NE(messages.last().indexOf("Could not read \"" + settings + "\": Is a directory"), -1)
        << messages.join('\n').toStdString();
    EXPECT_NE(messages.last().indexOf("No readings are saved"), -1) << messages.last().toStdString();
    // Neither the fallback folder nor the configured one may have received anything. An empty data
    // folder also rules out a patient folder or a UserList left behind by the refused save.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("Data Files")));
    EXPECT_TRUE(QDir(dir.filePath("data")).isEmpty());
    EXPECT_TRUE(dm.currentFileName.isEmpty());

    // The logbook offers the save again; it files them once the file reads.
    TfrmDataList &logbook = *c.screen<TfrmDataList>();
    ASSERT_TRUE(logbook.btnDataSave->isVisible());
    // The folder must be removed before writeSettings(), which could not open that path for
    // writing while it is a directory.
    ASSERT_TRUE(QDir().rmdir(settings));
    writeSettings("");
    logbook.btnDataSave->click();
    EXPECT_FALSE(logbook.btnDataSave->isVisible()) << messages.last().toStdString();
    // The file now lies below the folder named in the settings, which shows that the save read
    // them again and did not use the values from the start. The identify code GLC checked below
    // comes from the same file.
    EXPECT_TRUE(dm.currentFileName.startsWith(dir.filePath("data") + "/")) << dm.currentFileName.toStdString();
    auto saved = std::make_unique<ReadingSet>();
    readReadingFile(*saved, dm.currentFileName);
    EXPECT_EQ(saved->count, 30);
    EXPECT_EQ(dm.settings.identifyCode, "GLC");
}

// A save folder on a network drive that is not connected: the message names
// it, the readings stay in the logbook and save once the drive is there. A
// later meter with other readings of the same days gets a file of its own, and
// the closing message says so.
TEST_F(DownloadScreen, AMissingSaveFolderIsNamedAndASecondSetOfThePeriodIsKeptBeside)
{
    // The folder is named in the settings but not created, which stands for the drive that is not
    // connected.
    const QString share = dir.filePath("share");
    {
        QFile ini(paths().settingsFile());
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("[system]\r\nHID=GLC\r\nSave Folder=" + share.toUtf8() + "\r\n");
    }
    // Writes the lines to a file for the simulator's "--readings" option and returns its path. The
    // QFile closes when the lambda returns, so the contents are on disk before the simulator
    // starts.
    const auto meterFile = [&](const QString &name, const QByteArray &lines) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(lines);
        return file.fileName();
    };
    // The columns are padded with blanks exactly as the program writes them, so the saved file can
    // be compared byte for byte with what the meter was given.
    const QByteArray firstLines = "2009-03-01 08:00,   100,       ,                   \r\n"
                                  "2009-03-07 20:00,   180,       ,                   \r\n";
    // A foreign meter: its patient is known only at the end, so the save is what meets the missing folder.
    const QString port = startMeter({"--readings", meterFile("first.csv", firstLines), "--code", "XYZ"});
    ASSERT_FALSE(port.isEmpty());
    AppShell &c = start(port);
    TMainDM &dm = *c.mainDM;
    c.frmMain->actBtnDownloadExecute();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.isEmpty(); }, 10000));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().startsWith(c.texts().text(TextLine::FolderNotFoundOrCreated)))
        << messages.first().toStdString();
    EXPECT_TRUE(messages.first().contains(c.texts().text(TextLine::SaveFolderNotFound).arg(share)))
        << messages.first().toStdString();
    // The program must not create the missing folder itself, or readings would end up in a place
    // that is hidden once the real drive is connected.
    EXPECT_FALSE(QFileInfo::exists(share));
    EXPECT_EQ(dm.readingSet->count, 2);
    EXPECT_EQ(c.screen<TfrmDataList>()->grdDataList->model()->rowCount(), 2);

    // The logbook offers to save them again; with the drive back, that files them.
    TfrmDataList &logbook = *c.screen<TfrmDataList>();
    ASSERT_TRUE(logbook.btnDataSave->isVisible());
    logbook.btnDataSave->click();
    // Saving again while the folder is still missing gives the same message and leaves the button
    // in place, so the user can try as often as needed.
    EXPECT_TRUE(messages.last().startsWith(c.texts().text(TextLine::FolderNotFoundOrCreated)));
    EXPECT_TRUE(logbook.btnDataSave->isVisible());
    ASSERT_TRUE(QDir().mkpath(share));
    // Emptied so that the next comparison sees the messages of the successful save alone.
    messages.clear();
    logbook.btnDataSave->click();
    EXPECT_EQ(messages, QStringList{c.texts().text(48)});
    EXPECT_FALSE(logbook.btnDataSave->isVisible());
    const QString folder = share + "/0000-0000-0000-0000_New User";
    // The file name is made from the first and last day of the readings: 2009-03-01 and 2009-03-07
    // give 20090301_20090307.csv.
    EXPECT_EQ(dm.currentFileName, folder + "/20090301_20090307.csv");
    QFile saved(dm.currentFileName);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), firstLines);

    // Another meter of those days.
    meter.kill();
    meter.waitForFinished();
    messages.clear();
    // Same first and last day as the first set but other times and values, so both sets lead to
    // the same file name while their contents differ.
    const QByteArray secondLines = "2009-03-01 09:00,    95,       ,                   \r\n"
                                   "2009-03-07 21:00,   210,       ,                   \r\n";
    const QString second = startMeter({"--readings", meterFile("second.csv", secondLines), "--code", "XYZ"});
    dm.download.setFixedPort(second);
    c.frmMain->actBtnDownloadExecute();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.isEmpty(); }, 10000));
    ASSERT_EQ(messages.size(), 1);
    // The user is told the name that was really used. The name for the period is taken, so "_2" is
    // added before the extension.
    EXPECT_TRUE(messages.first().contains(c.texts().text(TextLine::SecondReadingFile).arg("20090301_20090307_2.csv")))
        << messages.first().toStdString();
    EXPECT_EQ(dm.currentFileName, folder + "/20090301_20090307_2.csv");
    EXPECT_EQ(readingFiles(folder), QStringList({"20090301_20090307.csv", "20090301_20090307_2.csv"}));
    // The first meter's file must be unchanged to the byte: the second set is neither merged into
    // it nor written over it.
    QFile first(folder + "/20090301_20090307.csv");
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), firstLines);
}

namespace {

// Every way on from the logbook a download ends on, while the meter starts
// over behind the closed port. Screens are built as they are first shown,
// some while another one is showing.
struct OnwardCase
{
    const char *name;
    std::function<void(AppShell &)> go;
    std::function<QWidget *(AppShell &)> shown;
};

// GoogleTest finds this by the argument's type and prints the case's name in failures. Without it
// the parameter would be shown as raw bytes.
void PrintTo(const OnwardCase &c, std::ostream *os) { *os << c.name; }

// Takes over the whole DownloadScreen fixture and adds the parameter, so each way on runs with its
// own folder, simulator and shell.
class AfterADownload : public DownloadScreen, public ::testing::WithParamInterface<OnwardCase> {};

TEST_P(AfterADownload, EveryWayOnShowsItsScreen)
{
    const QString port = startMeter({"--generate", "30", "--code", "GLC", "--id", "1234567890123456",
                                     "--after-end", "restart", "--silence", "300"});
    ASSERT_FALSE(port.isEmpty());
    AppShell &c = start(port);
    // Some cases press shortcut keys, which Qt delivers to the active window, so the test waits
    // until the main window really is active.
    c.frmMain->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(c.frmMain));
    c.frmMain->actBtnDownloadExecute();
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.screen<TfrmDataList>()->isVisible(); }, 10000))
        << messages.join('\n').toStdString();
    // Waits for the close timer to let the port go. The meter is sending again by then, and the
    // later check that the port is closed would mean nothing if it had not closed before the way
    // on was taken.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !c.mainDM->CPort1.isOpen(); }, 30000));

    GetParam().go(c);
    QWidget *expected = GetParam().shown(c);
    // Checked before use, because the lookup gives a pointer and a screen that was not built could
    // not be asked whether it is visible.
    ASSERT_NE(expected, nullptr);
    EXPECT_TRUE(expected->isVisible());
    int shown = 0;
    // Adds 1 for each screen that is not hidden within the panel. The total must be 1: with 2, an
    // old screen would have stayed beside or behind the new one. Looking at direct children alone
    // leaves out forms nested inside a screen.
    for (QWidget *screen : c.frmMain->pnl1->findChildren<ScreenForm *>(Qt::FindDirectChildrenOnly))
        shown += screen->isVisibleTo(c.frmMain->pnl1);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_FALSE(c.mainDM->CPort1.isOpen());
    // The meter that started over must not have added a second file while the user moved on.
    EXPECT_EQ(readingFiles(dir.filePath("data/1234-5678-9012-3456_Noname")).size(), 1);
}

// Sends the keys to whatever has the focus, as real typing would, so a screen that swallows a
// shortcut makes the case fail. With no focus at all they go to the main window.
void key(AppShell &c, QKeySequence sequence)
{
    QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : c.frmMain;
    QTest::keySequence(focus, sequence);
}

// F3, then the patient list's row of the download.
void patientList(AppShell &c)
{
    key(c, QKeySequence(Qt::Key_F3));
    ASSERT_TRUE(c.screen<TfrmDataView>()->isVisible());
}

// Wraps the lookup in a function because the table below is built before any shell exists. The
// test calls it after the way on has been taken.
template <class Screen>
std::function<QWidget *(AppShell &)> screenOf()
{
    return [](AppShell &c) -> QWidget * { return c.builtScreen<Screen>(); };
}

// The last argument makes the case's name part of the test's name. GoogleTest allows letters,
// digits and underscores there and wants no name twice, which a new row has to respect.
INSTANTIATE_TEST_SUITE_P(
    Ways, AfterADownload,
    ::testing::Values(
        OnwardCase{"GraphButton", [](AppShell &c) { patientList(c); c.screen<TfrmDataView>()->btnGraphShow->click(); },
                   screenOf<TfrmGraphDev>()},
        OnwardCase{"OpenWithEnter",
                   [](AppShell &c) {
                       // The key goes straight to the grid, so the case depends on the row the
                       // list has selected when it opens and not on where the focus happens to be.
                       patientList(c);
                       QTest::keyClick(c.screen<TfrmDataView>()->tntstrngrd1, Qt::Key_Return);
                   },
                   screenOf<TfrmGraphDev>()},
        OnwardCase{"UserInformation",
                   [](AppShell &c) { patientList(c); c.screen<TfrmDataView>()->btnNewPatientShow1->click(); },
                   screenOf<TfrmNewUser>()},
        OnwardCase{"TrendKey", [](AppShell &c) { key(c, QKeySequence(Qt::CTRL | Qt::Key_2)); }, screenOf<TfrmGraphDev>()},
        OnwardCase{"PieKey", [](AppShell &c) { key(c, QKeySequence(Qt::CTRL | Qt::Key_3)); }, screenOf<TfrmGraphPie>()},
        OnwardCase{"DotKey", [](AppShell &c) { key(c, QKeySequence(Qt::CTRL | Qt::Key_4)); }, screenOf<TfrmGraphAvg>()},
        OnwardCase{"ChartsOneAfterAnother",
                   [](AppShell &c) {
                       // Goes through dot, pie and trend charts and ends with Ctrl+5, so the
                       // expected screen is the logbook. Screens are built and hidden in quick
                       // succession, which the count of visible screens then checks.
                       for (int k : {Qt::Key_4, Qt::Key_3, Qt::Key_2, Qt::Key_5})
                           key(c, QKeySequence(Qt::CTRL | k));
                   },
                   screenOf<TfrmDataList>()},
        OnwardCase{"PatientList", patientList, screenOf<TfrmDataView>()},
        OnwardCase{"Report", [](AppShell &c) { key(c, QKeySequence(Qt::Key_F4)); }, screenOf<TfrmReport>()},
        OnwardCase{"Settings", [](AppShell &c) { key(c, QKeySequence(Qt::Key_F5)); }, screenOf<TfrmSetup>()}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

namespace {

// Counts a frame in the simulator's log, where bytes stand as upper-case hex with blanks between
// them. A frame in any other form would be counted as 0.
int countOf(const QByteArray &log, const QByteArray &frame)
{
    return int(log.count(frame.toHex(' ').toUpper()));
}

// Leaves a transfer at about a third, then comes back while the same meter is still sending. The
// second part of the transfer has no header, so its readings have no patient and no announced
// count.
TEST_F(DownloadScreen, ADownloadLeftMidwayFilesNothingEvenWhenTheMeterGoesOn)
{
    const QString port = startMeter({"--generate", "300", "--pace", "--code", "GLC", "--id", "1234567890123456",
                                     "--silence", "300"});
    ASSERT_FALSE(port.isEmpty());
    AppShell &c = start(port);
    TMainDM &dm = *c.mainDM;
    c.frmMain->actBtnDownloadExecute();
    // Tests for 100 or more, not for exactly 100, because the meter keeps sending and the count
    // may pass 100 between two looks.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dm.download.meter().downloadIndex() >= 100; }, 20000));
    EXPECT_TRUE(c.screen<TfrmDownload>()->status().startsWith("Reading ")) << c.screen<TfrmDownload>()->status().toStdString();
    EXPECT_TRUE(c.screen<TfrmDownload>()->status().endsWith(" of 300"));

    c.frmMain->actBtnSettingExecute();
    EXPECT_FALSE(dm.CPort1.isOpen());
    // Nothing is left that could open the port again behind the settings screen.
    EXPECT_FALSE(dm.tmrSearchCOMM.isActive());
    EXPECT_FALSE(dm.tmrCloseCOMM.isActive());
    // The download screen is no longer there to show the notice, so the user is told in a box. The
    // message comes within the change of screen, and the list is compared without a wait.
    EXPECT_EQ(messages, QStringList{c.texts().text(TextLine::TransferCutOff)});
    EXPECT_EQ(dm.readingSet->count, 0);

    // Back on the download screen the meter carries on where it was: its
    // readings reach the end frame without a header, and nothing is filed.
    c.frmMain->actBtnDownloadExecute();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !c.screen<TfrmDownload>()->tntlNotice->text().isEmpty(); }, 30000));
    EXPECT_EQ(c.screen<TfrmDownload>()->tntlNotice->text(), c.texts().text(TextLine::TransferCutOff));
    EXPECT_TRUE(c.screen<TfrmDownload>()->isVisible());
    EXPECT_EQ(dm.readingSet->count, 0);
    EXPECT_TRUE(readingFiles(dir.filePath("data/1234-5678-9012-3456_Noname")).isEmpty());
    // Still the one box from leaving the screen: the second notice went to the download screen,
    // which was visible this time.
    EXPECT_EQ(messages.size(), 1);
}

TEST_F(DownloadScreen, OneSendGivesOneBoxWhileTheMeterRepeatsItsUpdateDone)
{
    const QString log = dir.filePath("host.log");
    const QString port = startMeter({"--generate", "3", "--log", log, "--silence", "200"});
    ASSERT_FALSE(port.isEmpty());
    AppShell &c = start(port);
    TMainDM &dm = *c.mainDM;
    TfrmNewUser &editor = *c.screen<TfrmNewUser>();
    dm.actNewPatientShow();
    editor.eName->setText("Kim");
    // All four boxes get the same group, which makes the identifier 1234123412341234 in the
    // command below.
    for (QLineEdit *box : editor.seID)
        box->setText("1234");

    // The user reads the box while the meter, unanswered, sends its frame again.
    const QByteArray updateDone = buildUpdateDoneFrame();
    const QString done = QStringLiteral("ID Update complete.");
    whileMessageShown = [&] {
        // Waits for the update-done box alone, so any other message passes through without a
        // delay.
        if (messages.last() == done) {
            // Three frames' worth of unread bytes means the meter has repeated itself while the
            // box was open. If each one were handled in its turn afterwards, the same box would
            // come up again.
            EXPECT_TRUE(QTest::qWaitFor([&] { return dm.CPort1.bytesAvailable() >= 3 * updateDone.size(); }, 10000));
        }
    };
    editor.btnIdentifySend->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages.contains(done); }, 10000)) << messages.join('\n').toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dm.CPort1.isOpen(); }, 10000)) << "the meter reached its end frame";
    EXPECT_EQ(messages.count(done), 1) << messages.join('\n').toStdString();

    QFile hostLog(log);
    ASSERT_TRUE(hostLog.open(QIODevice::ReadOnly));
    const QByteArray sent = hostLog.readAll();
    const QByteArray command = buildIdentifierCommand("GLC", "1234123412341234").toHex(' ').toUpper();
    // Must hold before the log is cut at the command below, since indexOf gives -1 for a command
    // that is missing. The cut leaves out replies sent before the command, so the count of 1 + 3
    // covers the update-done frame and the three readings.
    ASSERT_TRUE(sent.contains(command)) << sent.toStdString();
    // One acknowledge for the update-done frame and its repeats, one for each reading.
    EXPECT_EQ(countOf(sent.mid(sent.indexOf(command)), buildReply(frame::kReplyAcknowledge)), 1 + 3) << sent.toStdString();
}

// With AutoPrint on and nothing to print, the station has to return to waiting without anyone
// clicking. A box here would hold up every meter that comes after.
TEST_F(DownloadScreen, AnUnattendedStationGoesOnAfterAMeterWithoutReadings)
{
    writeSettings("[Print]\r\nAutoPrint=1\r\n");
    const QString empty = startMeter({"--generate", "0", "--code", "GLC", "--id", "5555666677778888"});
    ASSERT_FALSE(empty.isEmpty());
    AppShell &c = start(empty);
    TMainDM &dm = *c.mainDM;
    c.frmMain->actBtnDownloadExecute();
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.screen<TfrmDataList>()->isVisible(); }, 10000));
    // A second later the download screen waits for the next meter, with no box to click.
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.screen<TfrmDownload>()->isVisible(); }, 30000));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_TRUE(dm.tmrSearchCOMM.isActive());
    EXPECT_EQ(c.screen<TfrmDownload>()->tntlNotice->text(), c.texts().text(TextLine::MeterHoldsNoReadings));
    EXPECT_TRUE(c.screen<TfrmDownload>()->tntlNotice->isVisible());
    // An empty meter leaves no file, although its patient is known from the identifier and appears
    // in the list checked at the end.
    EXPECT_TRUE(readingFiles(dir.filePath("data/5555-6666-7777-8888_Noname")).isEmpty());

    // The next meter is served.
    meter.kill();
    meter.waitForFinished();
    const QString next = startMeter({"--generate", "4", "--code", "GLC", "--id", "1234567890123456"});
    // Start download is not pressed again. The search that the program resumed by itself has to
    // find the new port.
    dm.download.setFixedPort(next);
    ASSERT_TRUE(QTest::qWaitFor([&] { return readingFiles(dir.filePath("data/1234-5678-9012-3456_Noname")).size() == 1; }, 10000))
        << messages.join('\n').toStdString();
    // The notice about the empty meter must go once another meter is served, or it would seem to
    // speak of that one.
    EXPECT_TRUE(c.screen<TfrmDownload>()->tntlNotice->isHidden());

    // The patient list gives the empty meter's patient no period.
    c.frmMain->actBtnDataViewExecute();
    const QAbstractItemModel &list = *c.screen<TfrmDataView>()->tntstrngrd1->model();
    const auto cell = [&](int row, int column) { return list.index(row, column).data().toString(); };
    bool listed = false;
    // Searches by identifier because the row depends on how the list is ordered, and other
    // patients may be listed as well.
    for (int row = 0; row < list.rowCount(); ++row) {
        if (cell(row, PatientColumn::Id) != "5555-6666-7777-8888")
            continue;
        listed = true;
        // With no readings there is no first or last day, and a year like 1899 in this cell would
        // be a date made out of an empty value.
        EXPECT_FALSE(cell(row, PatientColumn::Period).contains("1899")) << cell(row, PatientColumn::Period).toStdString();
    }
    // Without this check the test would pass when the patient is missing from the list, as the
    // loop would then have compared nothing.
    EXPECT_TRUE(listed);
}

} // namespace
