/*
 * Drives the whole program through its windows, against a temporary folder, a keyring held in
 * memory and a list that collects the messages. A typical test prepares files, calls start, moves
 * about through the main window or the navigator, then looks at widgets, settings in memory and
 * files. Order matters: start reads what lies in the folder by then, and a settings file changed
 * later is picked up by FormActivate. Asking the shell for a screen builds it if need be, so the
 * test about building uses builtScreen. Painting tests wait for the window to be exposed and then
 * poll its pixels.
 */
#include "charts/ui/TfrmGraphAvg.h"
#include "charts/ui/TfrmGraphDev.h"
#include "charts/ui/TfrmGraphPie.h"
#include "context/TMainDM.h"
#include "meter/ui/TfrmDownload.h"
#include "report/ui/TfrmReport.h"
#include "shell/ui/AppShell.h"
#include "shell/ui/TfrmMain.h"
#include "shell/ui/TfrmSetup.h"
#include "store/Errors.h"
#include "store/IdentifyCode.h"
#include "store/IniFile.h"
#include "store/Settings.h"
#include "support/MemorySecrets.h"
#include "support/ReportSupport.h"
#include "support/UnreadableFile.h"
#include "ui/LimitEdit.h"
#include "ui/PictureLibrary.h"
#include "views/ui/TfrmDataList.h"
#include "views/ui/TfrmDataView.h"
#include "views/ui/TfrmNewUser.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QScreen>
#include <QHash>
#include <QDir>
#include <QEventLoopLocker>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <gtest/gtest.h>

using namespace glucalog;

namespace {

// Damages the pictures of the given size in the picture library: an end
// marker where each one's image data begins.
void damagePictures(const QString &library, QSize size, int expected)
{
    QFile file(library);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // Reads a big-endian 16-bit number, as JPEG stores them. The casts matter where char is
    // signed: the height 688 is stored as 02 B0, and B0 taken as a negative char would spoil the
    // sum 2 * 256 + 176.
    const auto word = [&bytes](qsizetype at) { return quint8(bytes[at]) << 8 | quint8(bytes[at + 1]); };
    int damaged = 0;
    // FF D8 FF starts a JPEG. The search resumes three bytes on, so the same start is not found
    // twice, and pictures of other sizes are passed over.
    for (qsizetype at = bytes.indexOf("\xFF\xD8\xFF"); at >= 0; at = bytes.indexOf("\xFF\xD8\xFF", at + 3)) {
        // FF C0 opens the baseline frame header and FF DA the scan header. In the frame header the
        // marker, a two-byte length and one byte of precision come first, which puts the height at
        // offset 5 and the width at offset 7.
        const qsizetype frame = bytes.indexOf("\xFF\xC0", at);
        const qsizetype scan = bytes.indexOf("\xFF\xDA", at);
        ASSERT_GT(frame, at);
        ASSERT_GT(scan, at);
        if (word(frame + 5) != size.height() || word(frame + 7) != size.width())
            continue;
        // The scan header's length counts its own two bytes but not the marker, so marker + 2 +
        // length is the first byte of image data. The end marker FF D9 goes there: the headers
        // stay readable, and the picture fails when it is decoded.
        const qsizetype data = scan + 2 + word(scan + 2);
        bytes[data] = '\xFF';
        bytes[data + 1] = '\xD9';
        ++damaged;
    }
    // The callers name the number of pictures they expect to hit, so a library with other sizes or
    // contents stops here instead of giving a test that damages nothing.
    ASSERT_EQ(damaged, expected);
    // Two bytes were replaced by two in each damaged picture, so the contents have their old
    // length and can be written over the file from its start without moving anything in the
    // library.
    ASSERT_TRUE(file.seek(0));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A program folder of its own with the pictures and two language files.
class Shell : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Copies, because tests remove or damage the picture library, and the distribution folder
        // must stay as it is for the others.
        for (const char *name : {"English.lng", "French.lng", "resKR.rcc"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(GLUCALOG_DIST_DIR "/") + name, dir.filePath(name))) << name;
    }

    // Replaces the whole file: WriteOnly truncates, so keys from an earlier call are gone. Call it
    // before start to set what the program begins with, or afterwards to play a change made from
    // outside, which FormActivate then reads.
    void writeSettingsFile(const QByteArray &text)
    {
        QFile f(paths().settingsFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    // Built afresh at each call, so a test can ask for the settings file's path again after
    // putting a file of its own in the folder.
    AppPaths paths() const { return AppPaths{dir.path(), QStringLiteral("Orvex VEV")}; }

    AppShell &start(std::unique_ptr<MemorySecrets> store = std::make_unique<MemorySecrets>())
    {
        // The raw pointer is taken before the store is moved into the shell; it lets tests count
        // reads and writes afterwards. It is valid as long as ctx holds that shell.
        secrets = store.get();
        // The sink is handed to the constructor, so messages told during the start are collected
        // too, such as the one for a missing picture library.
        ctx = std::make_unique<AppShell>(paths(), std::move(store),
                                           [this](const QString &text) { messages << text; });
        return *ctx;
    }

    // The settings screen as the Setting button shows it.
    TfrmSetup &showSetup()
    {
        // Needs start first, as ctx is null until then. The main window is shown because isVisible
        // is false for a widget inside a hidden window.
        ctx->frmMain->show();
        ctx->frmMain->actBtnSettingExecute();
        EXPECT_TRUE(ctx->screen<TfrmSetup>()->isVisible());
        return *ctx->screen<TfrmSetup>();
    }

    // Declared before ctx and so destroyed after it: the folder is still there while the shell is
    // taken down.
    QTemporaryDir dir;
    std::unique_ptr<AppShell> ctx;
    MemorySecrets *secrets = nullptr;
    QStringList messages;
};

} // namespace

TEST_F(Shell, ButtonsShowTheirScreensAndCheckThemselves)
{
    AppShell &c = start();
    TfrmMain &main = *c.frmMain;
    main.show();
    // The screen area stays closed until a first screen is asked for.
    EXPECT_FALSE(main.pnl1->isVisible());

    main.actBtnSettingExecute();
    EXPECT_TRUE(main.pnl1->isVisible());
    EXPECT_TRUE(c.screen<TfrmSetup>()->isVisible());
    EXPECT_TRUE(main.btnSetting->isChecked());
    EXPECT_FALSE(main.btnDownload->isChecked());
    EXPECT_FALSE(c.downloadOn());

    // Download forgets the current patient, in the context and in the panel.
    c.setPatient(QStringLiteral("1234-5678-9012-3456"), QStringLiteral("Ann"));
    EXPECT_EQ(main.lPatientID->text(), "1234-5678-9012-3456");
    EXPECT_EQ(main.lPatientName->text(), "Ann");
    main.actBtnDownloadExecute();
    EXPECT_TRUE(c.screen<TfrmDownload>()->isVisible());
    EXPECT_FALSE(c.screen<TfrmSetup>()->isVisible());
    EXPECT_TRUE(main.btnDownload->isChecked());
    EXPECT_TRUE(c.downloadOn());
    EXPECT_EQ(c.patientId(), "");
    EXPECT_EQ(main.lPatientID->text(), "");
    EXPECT_FALSE(main.btnSetting->isChecked());
    EXPECT_TRUE(c.mainDM->tmrSearchCOMM.isActive());
    EXPECT_EQ(c.screen<TfrmDownload>()->CGauge1->value(), 0);

    // The data module's logbook action goes through the screen switch.
    c.mainDM->actDataListView();
    // The data module knows nothing of the buttons here, so their change shows that its action
    // took the same route as a click. Leaving the download screen also switches downloadOn off.
    EXPECT_TRUE(main.btnDataView->isChecked());
    EXPECT_FALSE(main.btnDownload->isChecked());
    EXPECT_FALSE(c.downloadOn());

    // Default graph 3 (the logbook) opens the trend chart.
    c.mainDM->settings.defaultGraph = 3;
    c.mainDM->actGraphShow();
    EXPECT_TRUE(c.screen<TfrmGraphDev>()->isVisible());
    EXPECT_FALSE(c.screen<TfrmDataList>()->isVisible());
    EXPECT_TRUE(main.btnDataView->isChecked());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

// Every intent shows its screen alone, and the buttons follow the screen shown;
// a chart asked for with a scale shows that scale.
TEST_F(Shell, EachIntentShowsItsScreenAndTheButtonsFollow)
{
    ASSERT_TRUE(QDir().mkpath(paths().defaultSaveFolder()));
    AppShell &c = start();
    TfrmMain &main = *c.frmMain;
    main.show();
    Navigator &nav = c.navigator();
    // The download screen is built at the start but not shown, so nothing counts as shown yet.
    EXPECT_EQ(nav.shownScreen(), std::nullopt);
    struct Intent
    {
        const char *name;
        std::function<void()> ask;
        ScreenId shown;
        QToolButton *checked;
    };
    // The rows run in this order in one shell, so each one also checks that the screen before it
    // was put away. Five kinds of screen besides the patient list share the patient data button,
    // and the last row returns to a screen that was shown before.
    const Intent intents[] = {
        {"download", [&] { nav.startDownload(); }, ScreenId::Download, main.btnDownload},
        {"patient list", [&] { nav.showPatientList(); }, ScreenId::DataView, main.btnDataView},
        {"logbook", [&] { nav.showLogbook(); }, ScreenId::DataList, main.btnDataView},
        {"editor", [&] { nav.showEditor(Navigator::EditorLoad::AsShown); }, ScreenId::NewUser, main.btnDataView},
        {"trend", [&] { nav.showChart(ChartKind::Trend, 1); }, ScreenId::GraphDev, main.btnDataView},
        {"dot", [&] { nav.showChart(ChartKind::Dot, 2); }, ScreenId::GraphAvg, main.btnDataView},
        {"pie", [&] { nav.showChart(ChartKind::Pie, 2); }, ScreenId::GraphPie, main.btnDataView},
        {"report", [&] { nav.showReport(); }, ScreenId::Report, main.btnReport},
        {"settings", [&] { nav.showSettings(); }, ScreenId::Setup, main.btnSetting},
        {"list again", [&] { nav.returnToPatientList(); }, ScreenId::DataView, main.btnDataView},
    };
    for (const Intent &intent : intents) {
        intent.ask();
        EXPECT_EQ(nav.shownScreen(), intent.shown) << intent.name;
        int shown = 0;
        // The screens are direct children of pnl1. Counting the visible ones catches a screen left
        // showing beneath the new one, which shownScreen alone would not reveal.
        for (QObject *child : main.pnl1->children())
            if (auto *screen = qobject_cast<ScreenForm *>(child); screen && screen->isVisible())
                ++shown;
        EXPECT_EQ(shown, 1) << intent.name;
        for (QToolButton *button : {main.btnDownload, main.btnDataView, main.btnReport, main.btnSetting})
            EXPECT_EQ(button->isChecked(), button == intent.checked) << intent.name << ' '
                                                                     << button->objectName().toStdString();
    }
    // The number given to showChart is read by chart: 1 makes the trend chart's scale a week, 2
    // makes the dot chart's a period, and the same 2 selects all days on the pie chart.
    EXPECT_EQ(c.screen<TfrmGraphDev>()->timeScale(), TimeScale::Week);
    EXPECT_EQ(c.screen<TfrmGraphAvg>()->timeScale(), TimeScale::Period);
    EXPECT_EQ(c.screen<TfrmGraphPie>()->daySelection(), DaySelection::All);

    // The end of a download puts the logbook in the download screen's place and
    // leaves the buttons as they were.
    nav.startDownload();
    nav.showLogbookAfterDownload();
    EXPECT_EQ(nav.shownScreen(), ScreenId::DataList);
    EXPECT_FALSE(c.screen<TfrmDownload>()->isVisible());
    EXPECT_TRUE(main.btnDownload->isChecked());
    EXPECT_FALSE(main.btnDataView->isChecked());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(Shell, ScreensAreBuiltWhenFirstShownOrAskedForWithTheUnitInForce)
{
    AppShell &c = start();
    // builtScreen gives null for a screen not built yet; screen would build it and spoil the
    // check. The download screen is the one in this list that exists straight after the start.
    EXPECT_NE(c.builtScreen<TfrmDownload>(), nullptr);
    EXPECT_EQ(c.builtScreen<TfrmSetup>(), nullptr);
    EXPECT_EQ(c.builtScreen<TfrmDataView>(), nullptr);
    EXPECT_EQ(c.builtScreen<TfrmDataList>(), nullptr);
    EXPECT_EQ(c.builtScreen<TfrmNewUser>(), nullptr);
    EXPECT_EQ(c.builtScreen<TfrmGraphDev>(), nullptr);
    EXPECT_EQ(c.builtScreen<TfrmGraphPie>(), nullptr);
    EXPECT_EQ(c.builtScreen<TfrmGraphAvg>(), nullptr);
    EXPECT_EQ(c.builtScreen<TfrmReport>(), nullptr);

    // The patient editor built after the unit changed shows that unit.
    TfrmMain &main = *c.frmMain;
    // Set directly, with no save or activation that would pass the unit on. The editor can
    // therefore have it only from being built after this line.
    c.mainDM->settings.displayUnit = 1;
    c.navigator().showEditor(Navigator::EditorLoad::AsShown);
    ASSERT_NE(c.builtScreen<TfrmNewUser>(), nullptr);
    // The main window is not shown in this test, so isVisible would be false whatever the shell
    // did. isVisibleTo asks whether the screen would show if pnl1 did.
    EXPECT_TRUE(c.builtScreen<TfrmNewUser>()->isVisibleTo(main.pnl1));
    EXPECT_EQ(c.builtScreen<TfrmNewUser>()->lUnit02->text(), "mmol/L");
    EXPECT_TRUE(main.btnDataView->isChecked());
    EXPECT_EQ(c.builtScreen<TfrmReport>(), nullptr);

    main.actBtnSettingExecute();
    EXPECT_TRUE(c.builtScreen<TfrmSetup>()->isVisibleTo(main.pnl1));
    EXPECT_FALSE(c.builtScreen<TfrmNewUser>()->isVisibleTo(main.pnl1));
    EXPECT_TRUE(main.btnSetting->isChecked());
    EXPECT_FALSE(main.btnDataView->isChecked());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(Shell, MissingPictureLibraryIsReportedOnceAndScreensStayPlain)
{
    // Removed before start, because a missing library is told during the start itself, while a
    // damaged picture is told at its first paint.
    QFile::remove(dir.filePath("resKR.rcc"));
    start();
    EXPECT_EQ(messages, QStringList{"DLL read Error."});
}

// Backgrounds are decoded at their first paint: each must be on the screen
// the first time its window or screen is shown.
TEST_F(Shell, EachScreenShowsItsPictureTheFirstTimeItIsShown)
{
    AppShell &c = start();
    TfrmMain &main = *c.frmMain;
    // The whole canvas, unscrolled, whatever the size of the test's screen.
    main.resize(main.maximumSize());
    main.show();
    // grabWindow reads pixels from the screen, so the window has to be there before the first
    // comparison.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    // Under the Exit button the button column shows nothing but the picture.
    const QRect belowExit(10, 730, 30, 30);
    // The picture is cut with the same rectangle as the window, which works because the background
    // begins at the window's top left corner. Both sides are turned into RGB32, since images of
    // different formats compare as unequal. Painting comes with the event loop, so the comparison
    // is repeated for up to five seconds.
    const auto mainShows = [&](const char *name) {
        const QImage expected =
            c.pictures().load(QLatin1String(name)).copy(belowExit).convertToFormat(QImage::Format_RGB32);
        return QTest::qWaitFor([&] {
            return main.screen()
                       ->grabWindow(main.winId(), belowExit.x(), belowExit.y(), belowExit.width(), belowExit.height())
                       .toImage()
                       .convertToFormat(QImage::Format_RGB32)
                == expected;
        }, 5000);
    };
    EXPECT_TRUE(mainShows("MAIN"));
    main.actBtnSettingExecute(); // opens the screen area
    EXPECT_TRUE(mainShows("MAINBACK"));
    // Asking for the nine screens builds them without showing them, so their first paint still
    // lies ahead when the loop comes to them.
    const std::pair<ScreenForm *, const char *> screens[] = {
        {c.screen<TfrmSetup>(), "SETUP"},       {c.screen<TfrmDownload>(), "DOWNLOAD"},
        {c.screen<TfrmDataList>(), "DATALIST"}, {c.screen<TfrmDataView>(), "DATAVIEW"},
        {c.screen<TfrmNewUser>(), "NEWUSER"},   {c.screen<TfrmGraphDev>(), "GRAPHDEV"},
        {c.screen<TfrmGraphPie>(), "GRAPHPIE"}, {c.screen<TfrmGraphAvg>(), "GRAPHAVG"},
        {c.screen<TfrmReport>(), "REPORT"}};
    // The colour a screen has without its picture, in the size of the corner compared below.
    QImage plain(40, 36, QImage::Format_RGB32);
    plain.fill(QColor(0xF4, 0xF7, 0xFA));
    for (const auto &[screen, name] : screens) {
        main.actShowWindowExecute(screen);
        // The corner left of the heading holds nothing but the picture.
        const QImage expected =
            c.pictures().load(QLatin1String(name)).copy(plain.rect()).convertToFormat(QImage::Format_RGB32);
        // If the picture's own corner had the plain colour, a screen that painted nothing would
        // pass. This keeps the comparison telling.
        ASSERT_NE(expected, plain) << name;
        // The grab is made from the main window, so the screen's corner has to be given in that
        // window's coordinates.
        const QPoint corner = screen->mapTo(&main, QPoint(0, 0));
        const auto onScreen = [&] {
            return main.screen()
                ->grabWindow(main.winId(), corner.x(), corner.y(), plain.width(), plain.height())
                .toImage()
                .convertToFormat(QImage::Format_RGB32);
        };
        EXPECT_TRUE(QTest::qWaitFor([&] { return onScreen() == expected; }, 30000)) << name;
    }
}

// A damaged background is found when its screen is first painted: it is told
// once, and the screen stays plain.
TEST_F(Shell, DamagedBackgroundIsToldOnceAtItsFirstShowAndTheScreenStaysPlain)
{
    // 834 by 688 is the size of the screens' pictures, and nine of them are damaged. One message
    // is due all the same, because the settings screen is the one that gets painted.
    damagePictures(dir.filePath("resKR.rcc"), QSize(834, 688), 9);
    start();
    // Still empty after the start: the library opens normally, and the damage shows when a picture
    // is decoded.
    EXPECT_TRUE(messages.isEmpty());
    TfrmSetup &setup = showSetup();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !messages.isEmpty(); }, 30000));
    const QStringList told{"Picture \"SETUP\" in resKR.rcc is not a readable JPEG."};
    EXPECT_EQ(messages, told);
    EXPECT_EQ(setup.grab(QRect(0, 0, 40, 36)).toImage().pixelColor(5, 5), QColor(0xF4, 0xF7, 0xFA));
    // grab and repaint both paint the screen again. An unchanged list shows that the failed
    // decoding is remembered and not tried and told at each paint.
    setup.repaint();
    QCoreApplication::processEvents();
    EXPECT_EQ(messages, told);
}

// So is the main window's: the program starts and tells it at the first paint.
TEST_F(Shell, DamagedMainPictureIsToldAtTheFirstPaintAndTheWindowStaysPlain)
{
    // Two pictures have the window's full size and both are damaged, but the screen area stays
    // closed here, so MAIN alone is painted and told.
    damagePictures(dir.filePath("resKR.rcc"), QSize(1024, 768), 2);
    TfrmMain &main = *start().frmMain;
    EXPECT_TRUE(messages.isEmpty());
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !messages.isEmpty(); }, 30000));
    EXPECT_EQ(messages, QStringList{"Picture \"MAIN\" in resKR.rcc is not a readable JPEG."});
    // A small patch well inside the window, away from the button column, gives the plain colour of
    // the main window, which differs from that of the screens.
    EXPECT_EQ(main.grab(QRect(600, 500, 4, 4)).toImage().pixelColor(1, 1), QColor(0xE8, 0xEE, 0xF4));
}

// The keyring can be slow to answer: the start reads the settings without it,
// and the settings screen asks it for the password it shows.
TEST_F(Shell, KeyringIsAskedWhenThePasswordIsShownNotAtStart)
{
    auto store = std::make_unique<MemorySecrets>();
    // The memory store finds an entry under the service followed directly by the key. It is filled
    // before the move, while the test still owns it.
    store->store.insert(ftpPasswordService(paths()) + ftpPasswordKey(), QStringLiteral("s3cret"));
    start(std::move(store));
    // Checked before the settings screen is shown, as showing it is what reads the password.
    EXPECT_EQ(secrets->reads, 0);
    EXPECT_EQ(showSetup().medtPW->text(), "s3cret");
}

// Nor does an activation of the window, which reads the settings file again.
TEST_F(Shell, AnActivationReadsTheSettingsFileWithoutTheKeyring)
{
    auto store = std::make_unique<MemorySecrets>();
    store->store.insert(ftpPasswordService(paths()) + ftpPasswordKey(), QStringLiteral("s3cret"));
    AppShell &c = start(std::move(store));
    // Written after the start, so the new language can come only from the activation. The count of
    // reads then covers both the start and the activation.
    writeSettingsFile("[System]\r\nLangType=1\r\n");
    c.frmMain->FormActivate();
    EXPECT_EQ(c.mainDM->settings.language, 1);
    EXPECT_EQ(secrets->reads, 0);
}

TEST_F(Shell, ASettingsSaveRefillsTheLogbookInTheNewTimeFormat)
{
    ASSERT_TRUE(QDir().mkpath(paths().defaultSaveFolder()));
    AppShell &c = start();
    test::fillReadings(*c.mainDM->readingSet, 4);
    TfrmDataList &logbook = *c.screen<TfrmDataList>();
    logbook.UpdateDataList();
    // Looks the cell up in the model at each call, so the same row gives its new text after the
    // refill.
    const auto time = [&](int row) { return logbook.grdDataList->model()->index(row, 2).data().toString(); };
    EXPECT_EQ(time(2), "PM 01:00");
    TfrmSetup &setup = showSetup();
    setup.rb24H->setChecked(true);
    // The logbook is not refilled by the test this time: the save has to do it. The same reading
    // goes from PM 01:00 to 13:00, one plus twelve hours.
    setup.actSaveSetting();
    EXPECT_EQ(time(2), "13:00");
}

TEST_F(Shell, UnitChangeStoresWholeMgdlAndShowsMmol)
{
    AppShell &c = start();
    TfrmSetup &setup = showSetup();
    EXPECT_EQ(setup.eRangeHypo->text(), "60");
    EXPECT_EQ(setup.lUnit01->text(), "mg/dL");
    // The editor, built already, follows the save.
    EXPECT_EQ(c.screen<TfrmNewUser>()->lUnit02->text(), "mg/dL");

    setup.rbMmolPerL->setChecked(true);
    setup.actSaveSetting();
    // The limit is stored in mg/dL whatever unit is shown, so changing the unit leaves the stored
    // 60 alone and changes DefUnit.
    EXPECT_EQ(IniFile(paths().defaultPatientFile()).readString("Patient Info", "HypoLimit", ""), "60");
    EXPECT_EQ(IniFile(paths().settingsFile()).readString("System", "DefUnit", ""), "1");
    setup.actDisplayLoad();
    // With the usual factor of about 18, 60 mg/dL is 3.33 mmol/L, shown with one decimal as 3.3.
    EXPECT_EQ(setup.eRangeHypo->text(), "3.3");
    EXPECT_EQ(setup.lUnit01->text(), "mmol/L");
    EXPECT_EQ(c.screen<TfrmNewUser>()->lUnit02->text(), "mmol/L");
    EXPECT_EQ(messages.last(), c.texts().text(107) + ".");

    // Saving again untouched keeps 60, not 59.
    setup.actSaveSetting();
    // Converting the shown text back would give 3.3 * 18 = 59.4 and store 59. An untouched box
    // must therefore keep the value it was filled from, or limits would drift with each save.
    EXPECT_EQ(IniFile(paths().defaultPatientFile()).readString("Patient Info", "HypoLimit", ""), "60");
}

// Limits out of order or beyond a meter are refused with a message; nothing is stored.
TEST_F(Shell, ImplausibleLimitsAreNotStored)
{
    AppContext &c = start();
    TfrmSetup &setup = showSetup();
    // Both numbers lie between 10 and 600, so it is their order, lower above upper, that gets the
    // save refused.
    setup.eRangeTargetLower->setValue(300);
    setup.eRangeTargetUpper->setValue(250);
    messages.clear();
    setup.actSaveSetting();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().startsWith("The limits must lie between 10 and 600 mg/dL")) << messages.first().toStdString();
    // The file need not exist after a refused save, so its contents are looked at only if it does.
    EXPECT_FALSE(QFile::exists(paths().defaultPatientFile()) &&
                 IniFile(paths().defaultPatientFile()).readString("Patient Info", "LowerTarget", "") == "300");
    // The settings in memory must stay as they were too, not just the file.
    EXPECT_FLOAT_EQ(c.mainDM->settings.lowerTarget, 100);
}

// The protocol and the key are saved with the rest; the fingerprint is only
// shown, and Forget takes it out of the settings file at once.
TEST_F(Shell, TheTransferPageShowsTheTrustedFingerprintAndForgetsIt)
{
    writeSettingsFile("[Internet]\r\nSave Type=1\r\nFTP Host=sftp.clinic.example\r\nProtocol=2\r\n"
                      "Host Fingerprint=SHA256:abc\r\n");
    AppShell &c = start();
    TfrmSetup &s = showSetup();
    EXPECT_EQ(s.cbProtocol->currentIndex(), 2);
    EXPECT_EQ(s.cbProtocol->currentText(), c.texts().text(TextLine::ProtocolSftp));
    EXPECT_EQ(s.edFingerprint->text(), "SHA256:abc");
    EXPECT_TRUE(s.edFingerprint->isReadOnly());

    s.edSshKey->setText("/home/nurse/.ssh/id_ed25519");
    s.actSaveSetting();
    EXPECT_EQ(c.mainDM->settings.sshKey, "/home/nurse/.ssh/id_ed25519");
    EXPECT_EQ(c.mainDM->settings.hostFingerprint, "SHA256:abc"); // same server: kept

    s.btnForgetFingerprint->click();
    EXPECT_TRUE(s.edFingerprint->text().isEmpty());
    SettingManager back;
    // Read from the file into a separate object, so the checks see what was stored and not what
    // the running program remembers. The password plays no part, hence the keyring is skipped.
    readSettings(back, paths(), c.vault(), KeyringRead::Skip);
    EXPECT_TRUE(back.hostFingerprint.isEmpty());
    EXPECT_EQ(back.transferProtocol, 2);

    // Forgetting is no change by another computer: the save asks nothing.
    QStringList questions;
    // Answering false means taking the file's version. If the save did ask, the protocol would
    // stay 2, so both the 1 read back below and the empty list show that it did not.
    c.setQuestionSink([&](const QString &text) {
        questions << text;
        return false;
    });
    s.cbProtocol->setCurrentIndex(1);
    s.actSaveSetting();
    readSettings(back, paths(), c.vault(), KeyringRead::Skip);
    EXPECT_EQ(back.transferProtocol, 1);
    EXPECT_TRUE(questions.isEmpty()) << questions.join('\n').toStdString();
}

TEST_F(Shell, EveryFieldIsSavedAndShownAgain)
{
    // A key this test does not touch on the screen, set to see at the end that a save keeps it in
    // the file.
    writeSettingsFile("[Report]\r\nLogBook=0\r\n");
    AppShell &c = start();
    TfrmSetup &s = showSetup();
    s.eIDCode[0]->setText("X");
    s.eIDCode[1]->setText("7");
    s.eIDCode[2]->setText("q");
    s.rbDDMMYYYY->setChecked(true);
    s.rb24H->setChecked(true);
    s.deSaveFolder->setText(dir.filePath("records"));
    s.cbLangType->setCurrentIndex(1);
    s.eRangeHypo->setValue(70);
    s.eRangeTargetUpper->setValue(180);
    s.eRangeTargetLower->setValue(90);
    s.rbDefDotGraph->setChecked(true);
    s.rbDefPeriod->setChecked(true);
    s.rbDefNotWorking->setChecked(true);
    s.cbGraphMax->setChecked(false);
    s.cbGraphDev->setChecked(false);
    s.rbAutoPrintON->setChecked(true);
    s.rbPageLayout2->setChecked(true);
    s.cbDotWeeks->setChecked(false);
    s.cbPieWorkingDays->setChecked(false);
    s.tntrb_FTP->setChecked(true);
    s.edFrom->setText("clinic@example.org");
    s.edTo->setText("doctor@example.org");
    s.edSubject->setText("Readings");
    s.mmMessage->setPlainText("Dear doctor,\nthe readings.");
    s.edHostName->setText("ftp.example.org");
    s.edID->setText("clinic");
    // Typed with key events and not with setText, because the program tells a password that was
    // typed from one it merely displayed. The ten characters include a space and an equals sign,
    // which an INI line could mistake.
    s.medtPW->selectAll();
    QTest::keyClicks(s.medtPW, "pa ss=word");
    EXPECT_EQ(s.medtPW->displayText(), "**********");
    s.sDirectoryEdit1->setText(dir.filePath("out"));
    s.actSaveSetting();

    const SettingManager &r = c.mainDM->settings;
    EXPECT_EQ(r.identifyCode, "X7q");
    // Choices are stored by position from zero: DDMMYYYY is the fourth date format and gives 3,
    // the dot graph is the third default graph and gives 2, and the second page layout gives 1.
    EXPECT_EQ(r.dateFormat, 3);
    EXPECT_EQ(r.timeFormat, 1);
    EXPECT_EQ(r.saveFolder, dir.filePath("records"));
    EXPECT_EQ(r.language, 1);
    EXPECT_FLOAT_EQ(r.hypoLimit, 70);
    EXPECT_FLOAT_EQ(r.upperTarget, 180);
    EXPECT_FLOAT_EQ(r.lowerTarget, 90);
    EXPECT_EQ(r.defaultGraph, 2);
    EXPECT_EQ(r.defaultTime, 2);
    EXPECT_EQ(r.defaultDay, 1);
    EXPECT_FALSE(r.graphMax);
    EXPECT_FALSE(r.graphDeviation);
    // Left alone on the screen, so it must come through the save with its default, unlike its two
    // neighbours.
    EXPECT_TRUE(r.graphHypo);
    EXPECT_TRUE(r.autoPrint);
    EXPECT_TRUE(r.autoSave);
    EXPECT_EQ(r.pageLayout, 1);
    EXPECT_FALSE(r.dotPrintWeek);
    EXPECT_FALSE(r.piePrintWorking);
    EXPECT_EQ(r.transferKind, 1);
    EXPECT_EQ(r.mailMessage, "Dear doctor,\nthe readings.");
    EXPECT_EQ(r.ftpPassword, "pa ss=word");
    EXPECT_EQ(r.transferFolder, dir.filePath("out"));
    EXPECT_EQ(c.mainDM->currentTimeFormat, "HH:MM");
    EXPECT_EQ(c.mainDM->currentDateFormat, "dd-MM-yyyy");

    QFile file(paths().settingsFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // The password goes to the keyring; the settings file must not hold it in plain text.
    EXPECT_FALSE(text.contains("pa ss=word"));
    EXPECT_TRUE(text.contains("LogBook=0"));

    // French now: the list after a save names the languages with its own lines.
    EXPECT_EQ(s.cbLangType->itemText(1), c.texts().text(163));
    EXPECT_EQ(s.btnSystem->text(), c.texts().text(118));

    // Shown again, the screen reads everything back from the files.
    c.frmMain->actBtnReportExecute();
    // Changed while the screen is hidden and without a save. If showing the screen did not fill it
    // from the files, these values would still be there.
    s.edFrom->clear();
    s.rbDefWeek->setChecked(true);
    showSetup();
    EXPECT_EQ(s.edFrom->text(), "clinic@example.org");
    EXPECT_TRUE(s.rbDefPeriod->isChecked());
    EXPECT_TRUE(s.rbDDMMYYYY->isChecked());
    EXPECT_EQ(s.eIDCode[1]->text(), "7");
    EXPECT_EQ(s.cbLangType->currentIndex(), 1);
    EXPECT_EQ(s.cbLangType->itemText(1), c.texts().text(50));
}

TEST_F(Shell, OutOfRangeNumbersCheckNoButtonAndSaveTheLast)
{
    writeSettingsFile("[DateFormat]\r\nGraph=9\r\n[Default]\r\nGraph=-1\r\n[Internet]\r\nSave Type=5\r\n"
                      "[System]\r\nHID=AB\r\n");
    AppShell &c = start();
    TfrmSetup &s = showSetup();
    // An out-of-range number leaves its whole group unchecked instead of picking a nearby button:
    // 9 for the date format, -1 for the default graph and 5 for the transfer kind.
    for (QRadioButton *rb : {s.rbYYYYMMDD, s.rbMMDDYYYY, s.rbYYYYDDMM, s.rbDDMMYYYY, s.rbDefDevGraph,
                             s.rbDefPieGraph, s.rbDefDotGraph, s.rbDefDataList, s.tntrb_Mail, s.tntrb_FTP,
                             s.tntrb_File})
        EXPECT_FALSE(rb->isChecked());
    // A two-character code leaves the boxes as they were.
    const QString boxes = s.eIDCode[0]->text() + s.eIDCode[1]->text() + s.eIDCode[2]->text();
    s.actSaveSetting();
    // The date format and the default graph both end as 3, the last of their four buttons, while
    // the transfer kind keeps its 5 though none of its three buttons is checked.
    EXPECT_EQ(c.mainDM->settings.dateFormat, 3);
    EXPECT_EQ(c.mainDM->settings.defaultGraph, 3);
    EXPECT_EQ(c.mainDM->settings.transferKind, 5);
    // The code AB never reached the boxes, so the save replaces it with what they held.
    EXPECT_EQ(c.mainDM->settings.identifyCode, boxes);
}

TEST_F(Shell, IdentifyCodeBoxesTakeOnlyLettersAndDigits)
{
    start();
    TfrmSetup &s = showSetup();
    QLineEdit *box = s.eIDCode[0];
    box->clear();
    // Sent as key presses, so that they pass the box's own filter for typed input; each of the
    // four must leave it empty.
    for (const char key : {' ', '#', '-', '.'}) {
        QTest::keyClick(box, key);
        EXPECT_EQ(box->text(), "") << key;
    }
    QTest::keyClick(box, 'k');
    EXPECT_EQ(box->text(), "k");
    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_EQ(box->text(), "");
}

// The same boxes as the identify-code tool's: typed keys move on, Backspace goes
// back, a pasted code fills all three.
TEST_F(Shell, IdentifyCodeTypedCorrectedAndPastedByKeys)
{
    AppShell &c = start();
    TfrmSetup &s = showSetup();
    s.eIDCode[0]->setFocus();
    // The focus is looked up again for each key, because a box passes it on once filled. X fills
    // the first box, # is refused, Y fills the second, the point is refused and Z fills the third.
    const auto typeKeys = [&](const QString &keys) {
        for (const QChar key : keys)
            QTest::keyClicks(s.window()->focusWidget(), QString(key));
    };
    typeKeys("X#Y.Z");
    EXPECT_EQ(s.window()->focusWidget(), s.eIDCode[2]);
    // The first Backspace empties the third box and stays there. The second finds it empty, so it
    // goes back and takes the Y from the middle box.
    QTest::keyClick(s.eIDCode[2], Qt::Key_Backspace); // the Z
    QTest::keyClick(s.eIDCode[2], Qt::Key_Backspace); // back: the Y
    EXPECT_EQ(s.window()->focusWidget(), s.eIDCode[1]);
    // The focus is on the middle box now, so 7 goes there and q into the third, which with the
    // untouched X makes X7q.
    typeKeys("7q");
    s.actSaveSetting();
    EXPECT_EQ(c.mainDM->settings.identifyCode, "X7q");

    QGuiApplication::clipboard()->setText("AB1");
    // Pasted into the middle box on purpose: the code has to fill the boxes from the first one,
    // wherever the cursor is.
    QTest::keyClick(s.eIDCode[1], Qt::Key_V, Qt::ControlModifier);
    s.actSaveSetting();
    EXPECT_EQ(c.mainDM->settings.identifyCode, "AB1");
}

TEST_F(Shell, ActivationReloadsTheLanguageAndRecaptions)
{
    writeSettingsFile("[System]\r\nLangType=1\r\n");
    AppShell &c = start();
    c.frmMain->FormActivate();
    // A table of the test's own, loaded from the same file, gives the expected texts without
    // repeating the French wording here.
    TextTable french;
    french.loadFile(dir.filePath("French.lng"));
    EXPECT_EQ(c.texts().text(110), french.text(110));
    EXPECT_EQ(c.screen<TfrmSetup>()->btnDisplay->text(), french.text(39));
    EXPECT_EQ(c.screen<TfrmNewUser>()->tntlTitle->text(), french.text(134));
    EXPECT_EQ(c.frmMain->btnReport->text(), french.text(103));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(Shell, MissingLanguageFileIsReportedOncePerChoice)
{
    writeSettingsFile("[System]\r\nLangType=4\r\n"); // Korean.lng is not in this folder
    AppShell &c = start();
    // The start and three activations come upon the same missing file, yet one message is due: it
    // is tied to the language chosen, not to the attempt.
    for (int i = 0; i < 3; ++i)
        c.frmMain->FormActivate();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("Korean.lng"));
    EXPECT_EQ(c.texts().text(110), "Searching"); // the table kept its lines

    // Another language without a file is a new choice, so it is told once more; the second
    // activation adds nothing, which makes two in all.
    writeSettingsFile("[System]\r\nLangType=10\r\n");
    c.frmMain->FormActivate();
    c.frmMain->FormActivate();
    EXPECT_EQ(messages.size(), 2);
}

TEST_F(Shell, IdentifyCodeWrittenByTheToolIsReadByTheProgram)
{
    writeSettingsFile("[System]\r\nDefUnit=0\r\n");
    // Written into a file that already has another key in the same section, before the start, so
    // the program finds the code the way the tool leaves it.
    writeIdentifyCode(paths().settingsFile(), "Q9z");
    AppShell &c = start();
    EXPECT_EQ(c.mainDM->settings.identifyCode, "Q9z");
    EXPECT_EQ(showSetup().eIDCode[2]->text(), "z");
}

TEST_F(Shell, TheToolTheCliAndTheProgramShareASettingsFileInAnyLetterCase)
{
    // Copied from another system: the program's folder holds "Orvex VEV.ini".
    const QString copied = dir.filePath("Orvex VEV.ini");
    {
        // The inner block closes the file, and so flushes it, before the path is looked up and the
        // tool's code is written into it.
        QFile f(copied);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[System]\r\nLangType=1\r\nDefUnit=1\r\n");
    }
    // An existing file is found although its ending is spelled in other letters than the program's
    // own. Without this the rest of the test would work on two files.
    ASSERT_EQ(paths().settingsFile(), copied);
    writeIdentifyCode(paths().settingsFile(), "Q9z"); // as the tool's Save does
    AppShell &c = start();
    EXPECT_EQ(c.mainDM->settings.identifyCode, "Q9z");
    EXPECT_EQ(c.mainDM->settings.language, 1);
    EXPECT_EQ(c.mainDM->settings.displayUnit, 1);
    showSetup().actSaveSetting();
    // The save has to go into the file that was found. A second one beside it would leave the tool
    // and the program with different settings.
    EXPECT_FALSE(QFile::exists(dir.filePath("Orvex VEV.INI")));
    // AutoSave was not among the keys written above, so its presence shows that the save reached
    // this file.
    EXPECT_EQ(IniFile(copied).readString("System", "AutoSave", ""), "1");
}

TEST_F(Shell, OnlyATypedPasswordGoesToTheKeyring)
{
    AppShell &c = start();
    TfrmSetup &s = showSetup();
    s.cbLangType->setCurrentIndex(1);
    s.actSaveSetting();
    EXPECT_EQ(secrets->writes, 0) << "a language change asked the keyring";

    s.actTranferLoad();
    s.medtPW->selectAll();
    QTest::keyClicks(s.medtPW, "typed");
    s.actSaveSetting();
    EXPECT_EQ(secrets->writes, 1);
    EXPECT_EQ(c.mainDM->settings.ftpPassword, "typed");
    // The password in the box is unchanged since the last save, so the keyring is left alone and
    // the count stays at one.
    s.actSaveSetting();
    EXPECT_EQ(secrets->writes, 1);
}

TEST_F(Shell, RestoringTheMinimisedWindowKeepsTheSettingsScreensEdits)
{
    AppShell &c = start();
    TfrmSetup &s = showSetup();
    // The transfer page is opened so that the test can also see, after the window is restored,
    // that the screen did not return to another page.
    s.actTranferLoad();
    s.edSubject->setText("not saved yet");
    s.rbDefWeek->setChecked(true);
    // Restoring the window can activate it, and an activation reads the settings file again. The
    // unsaved entries must survive that.
    c.frmMain->setWindowState(Qt::WindowMinimized);
    c.frmMain->setWindowState(Qt::WindowNoState);
    ASSERT_TRUE(s.isVisible());
    EXPECT_EQ(s.edSubject->text(), "not saved yet");
    EXPECT_TRUE(s.rbDefWeek->isChecked());
    EXPECT_TRUE(s.pnlTransfer->isVisible());
}

TEST_F(Shell, AnUnreadableDefaultPatientFileIsToldOnceAndBlocksNothing)
{
    QFile f(paths().defaultPatientFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 65 differs from the built-in 60, so the checks below can tell whether the file was read
    // after all.
    f.write("[Patient Info]\r\nHypoLimit=65\r\n");
    f.close();
    ASSERT_TRUE(QDir(dir.path()).mkpath("Data Files"));
    // Placed after the file has been written and closed and before the start. It has to live to
    // the end of the test, so that the later loads meet the unreadable file too.
    UnreadableFile guard(paths().defaultPatientFile());
    AppShell &c = start();
    for (int i = 0; i < 3; ++i)
        c.frmMain->FormActivate();
    ASSERT_EQ(messages.size(), 1) << messages.join('\n').toStdString();
    EXPECT_TRUE(messages[0].contains("default.Ini"));
    EXPECT_FLOAT_EQ(c.mainDM->settings.hypoLimit, 60);
    // What a meter's header asks of the editor goes on with the built-in defaults.
    EXPECT_NO_THROW(c.mainDM->session.newDefaultPatient());
    EXPECT_NO_THROW(c.mainDM->session.loadById("1234-5678-9012-3456"));
    EXPECT_FLOAT_EQ(c.screen<TfrmNewUser>()->record().hypoLimit, 60);
}

TEST_F(Shell, OnlyTheSelectedLeftButtonShowsTheFocusFrame)
{
    AppShell &c = start();
    TfrmMain &main = *c.frmMain;
    main.show();
    // A widget has the keyboard focus only in the active window, so without this and the wait
    // below the focus checks would say nothing.
    QApplication::setActiveWindow(&main);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    for (QToolButton *button : {main.btnDownload, main.btnDataView, main.btnReport, main.btnSetting})
        EXPECT_FALSE(button->hasFocus()) << "a focus frame before anything is selected";
    // A real click, because it is what gives the button its focus; calling the action would check
    // the button without it.
    QTest::mouseClick(main.btnDownload, Qt::LeftButton);
    ASSERT_TRUE(main.btnDownload->hasFocus());
    // The logbook's chart button, after a download ended on the logbook.
    c.mainDM->actGraphShow();
    EXPECT_TRUE(main.btnDataView->isChecked());
    // The chart moves the checked state to another button without a click. The focus must leave
    // the old one, or its frame would mark a button that is no longer selected.
    EXPECT_FALSE(main.btnDownload->hasFocus());
}

TEST_F(Shell, AnEmptiedOrNonNumericLimitIsRefused)
{
    AppShell &c = start();
    TfrmSetup &s = showSetup();
    s.actDisplayLoad();
    // Two ways to hold no number: an empty box, and a lone point, which can be typed as the
    // beginning of a number.
    for (const char *typed : {"", "."}) {
        SCOPED_TRACE(typed);
        s.eRangeHypo->selectAll();
        QTest::keyClick(s.eRangeHypo, Qt::Key_Delete);
        QTest::keyClicks(s.eRangeHypo, typed);
        // Cleared in each round, so the comparison covers this save's message alone.
        messages.clear();
        s.actSaveSetting();
        EXPECT_EQ(messages, QStringList{c.texts().text(200)});
        EXPECT_FALSE(QFile::exists(paths().defaultPatientFile())) << "saved anyway";
        // The page with the faulty box stays open for the correction, and after the loop the same
        // screen saves a proper 70.
        EXPECT_TRUE(s.pnlDisplay->isVisible());
    }
    s.eRangeHypo->selectAll();
    QTest::keyClicks(s.eRangeHypo, "70");
    s.actSaveSetting();
    EXPECT_EQ(IniFile(paths().defaultPatientFile()).readString("Patient Info", "HypoLimit", ""), "70");
}

TEST_F(Shell, ChartsTakeTheUnitsAxisTitleWhenPreparedNotOnlyWhenShown)
{
    AppShell &c = start();
    // The two screens have different types, so the list names their common base; a plain braced
    // list would not compile.
    for (ChartScreen *chart : std::initializer_list<ChartScreen *>{c.screen<TfrmGraphDev>(), c.screen<TfrmGraphAvg>()}) {
        // The click handler prepares the chart while the screen stays hidden, as the next check
        // confirms. The axis title must be right already then.
        chart->btnWeekClick();
        EXPECT_FALSE(chart->isVisible());
        EXPECT_EQ(chart->cht1->leftAxis.title, "mg/dL");
    }
    // Changed with no save to announce it, so the second loop shows that preparing the chart reads
    // the unit afresh.
    c.mainDM->settings.displayUnit = 1;
    for (ChartScreen *chart : std::initializer_list<ChartScreen *>{c.screen<TfrmGraphDev>(), c.screen<TfrmGraphAvg>()}) {
        chart->btn24HourClick();
        EXPECT_EQ(chart->cht1->leftAxis.title, "mmol/L");
    }
}

TEST_F(Shell, HeadingsTitlesAndHintsFollowTheLanguage)
{
    AppShell &c = start();
    TfrmMain &main = *c.frmMain;
    main.show();
    const QRect subtitle(TfrmMain::kButtonColumnWidth, 360, 834, 36);
    // Taken while the language is still English, to be compared with the same areas after the
    // change. grab paints a widget even if it is not on the screen, so the settings screen need
    // not be shown.
    const QImage englishMain = main.grab(subtitle).toImage();
    const QImage englishBand = c.screen<TfrmSetup>()->grab(QRect(0, 0, 834, 36)).toImage();

    writeSettingsFile("[System]\r\nLangType=1\r\n");
    main.FormActivate();
    TextTable french;
    french.loadFile(dir.filePath("French.lng"));
    const std::pair<ScreenForm *, int> headings[] = {
        {c.screen<TfrmDownload>(), 183}, {c.screen<TfrmDataView>(), 184}, {c.screen<TfrmDataList>(), 185},
        {c.screen<TfrmNewUser>(), 186},  {c.screen<TfrmGraphDev>(), 187}, {c.screen<TfrmGraphAvg>(), 188},
        {c.screen<TfrmGraphPie>(), 189}, {c.screen<TfrmSetup>(), 190},    {c.screen<TfrmReport>(), 191}};
    // Each heading is compared with its own line of the French file, so two headings exchanged by
    // mistake would be noticed.
    for (const auto &[screen, line] : headings)
        EXPECT_EQ(screen->headerText(), french.text(line)) << line;
    // Painted, not only held: the pictures carry no English of their own.
    EXPECT_NE(main.grab(subtitle).toImage(), englishMain);
    EXPECT_NE(c.screen<TfrmSetup>()->grab(QRect(0, 0, 834, 36)).toImage(), englishBand);

    EXPECT_EQ(c.screen<TfrmGraphDev>()->tntlTitle->text(), french.text(192));
    EXPECT_EQ(c.screen<TfrmGraphAvg>()->tntlTitle->text(), french.text(193));
    EXPECT_EQ(c.screen<TfrmSetup>()->edFrom->placeholderText(), french.text(196));
    EXPECT_EQ(c.screen<TfrmSetup>()->mmMessage->placeholderText(), french.text(198));
    EXPECT_EQ(c.screen<TfrmSetup>()->edID->placeholderText(), french.text(199));
}

TEST_F(Shell, BuiltInTransferTextsAreHintsAndAnEmptyBoxKeepsThem)
{
    AppShell &c = start();
    TfrmSetup &s = showSetup();
    // The built-in texts appear as placeholders, so the boxes themselves are empty and there is
    // nothing to delete before typing.
    EXPECT_EQ(s.edFrom->text(), "");
    EXPECT_EQ(s.edSubject->text(), "");
    EXPECT_EQ(s.edID->text(), "");
    s.edTo->setText("doctor@example.org");
    s.actSaveSetting();
    // A box left empty is saved as its built-in text, not as an empty setting, while the one
    // filled in is saved as typed.
    EXPECT_EQ(c.mainDM->settings.mailFrom, "Mail address");
    EXPECT_EQ(c.mainDM->settings.mailTo, "doctor@example.org");
    EXPECT_EQ(c.mainDM->settings.mailMessage, "Mail Message");
    EXPECT_EQ(c.mainDM->settings.ftpUser, "User ID");
}

TEST_F(Shell, ExitEndsTheProgramEvenWhileSomethingHoldsTheLoop)
{
    AppShell &c = start();
    c.frmMain->show();
    // A pending keyring job holds the loop like this when EXIT is the click that
    // activated the window: closing the last window alone then quits nothing.
    QEventLoopLocker pending;
    // Queued to run once the loop has started, since exec does not return until the program ends.
    // Nothing after exec could click the button.
    QTimer::singleShot(0, c.frmMain, [&] { QTest::mouseClick(c.frmMain->btnExit, Qt::LeftButton); });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // Ends the loop if the button does not, so a failure shows as the code 99 after thirty seconds
    // instead of a test that hangs.
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    watchdog.start(30000);
    EXPECT_EQ(QApplication::exec(), 0) << "EXIT left the program running";
    EXPECT_FALSE(c.frmMain->isVisible());
}

// The test's screen (800 x 800) is narrower than the window's 1024 x 768: the
// window keeps to it, and a control the keyboard reaches scrolls into view.
TEST_F(Shell, TheWindowFitsItsScreenAndTheFocusScrollsIntoView)
{
    AppShell &c = start();
    TfrmMain &main = *c.frmMain;
    main.show();
    QApplication::setActiveWindow(&main);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    const QRect free = main.screen()->availableGeometry();
    // On a wider screen the window would fit without scrolling and the test would show nothing, so
    // it stops here.
    ASSERT_LT(free.width(), TfrmMain::kClientWidth);
    EXPECT_LE(main.width(), free.width());
    EXPECT_LE(main.height(), free.height());

    main.actBtnSettingExecute();
    QWidget *save = c.screen<TfrmSetup>()->NxGlyphButton1;
    QWidget *viewport = main.canvasArea->viewport();
    // The button's rectangle is taken into the viewport's coordinates and has to lie wholly
    // inside, so a button half in view does not count.
    const auto shown = [&] { return viewport->rect().contains(QRect(save->mapTo(viewport, QPoint(0, 0)), save->size())); };
    ASSERT_FALSE(shown()) << "the save button starts beyond the right edge";
    // Focus is given with the reason the Tab key has, to take the way of a keyboard user.
    save->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(shown());
}

// The program starts on the defaults and says so once, naming the file and why;
// the settings screen does not replace the file; told again when it breaks anew.
TEST_F(Shell, AnUnreadableSettingsFileIsNamedOnceAndNotReplaced)
{
    const QString file = paths().settingsFile();
    // A folder in the file's place cannot be read as a file, whatever rights the user has, so the
    // failure does not depend on who runs the test.
    ASSERT_TRUE(QDir().mkdir(file));
    AppShell &c = start();
    for (int i = 0; i < 3; ++i)
        c.frmMain->FormActivate();
    ASSERT_EQ(messages.size(), 1) << messages.join('\n').toStdString();
    EXPECT_NE(messages[0].indexOf("Could not read \"" + file + "\": Is a directory"), -1) << messages[0].toStdString();
    EXPECT_NE(messages[0].indexOf("default settings"), -1) << messages[0].toStdString();

    TfrmSetup &setup = showSetup();
    // Here the save throws instead of telling a message. Neither the folder nor the default
    // patient file may have changed, so a save that cannot write the settings leaves no half of
    // itself behind.
    EXPECT_THROW(setup.actSaveSetting(), GlucalogError);
    EXPECT_TRUE(QFileInfo(file).isDir());
    EXPECT_FALSE(QFileInfo::exists(paths().defaultPatientFile()));

    ASSERT_TRUE(QDir().rmdir(file));
    writeSettingsFile("[System]\r\nHID=Q9z\r\n");
    // Counted from here, because the steps above may have added messages of their own. Reading the
    // mended file must add none.
    const qsizetype told = messages.size();
    c.frmMain->FormActivate();
    EXPECT_EQ(messages.size(), told);
    EXPECT_EQ(c.mainDM->settings.identifyCode, "Q9z");

    // The length is given because the text holds a zero byte, at which the constructor would
    // otherwise stop: ten bytes for the section line, nine for the code and the last two make 21.
    writeSettingsFile(QByteArray("[System]\r\nHID=Q9z\r\n\x00\x01", 21));
    c.frmMain->FormActivate();
    c.frmMain->FormActivate();
    // The good read in between ended the first failure, so this one is told again, but once for
    // the two activations.
    ASSERT_EQ(messages.size(), told + 1);
    EXPECT_NE(messages.last().indexOf("\"" + file + "\": it is not a text file"), -1) << messages.last().toStdString();
}

// The settings file may be shared with other computers (the program kept in the
// shared folder): a save over another computer's save asks first; the default
// shows theirs, overwriting stores mine.
TEST_F(Shell, SettingsSaveOverAnotherComputersSaveAsksReloadTheirsOrOverwriteWithMine)
{
    writeSettingsFile("[E-Mail]\r\nFrom=first@clinic.example\r\n");
    start();
    QStringList asked;
    // The sink refers to this variable, so changing it later changes the answer given to the next
    // question.
    bool overwrite = false;
    ctx->setQuestionSink([&](const QString &question) {
        asked << question;
        return overwrite;
    });
    const auto from = [&] { return IniFile(paths().settingsFile()).readString("E-Mail", "From", ""); };
    TfrmSetup &setup = showSetup();
    EXPECT_EQ(setup.edFrom->text(), "first@clinic.example");

    // Written after the screen was filled, which makes the file differ from what the program last
    // read. That difference is what the save asks about.
    writeSettingsFile("[E-Mail]\r\nFrom=theirs@clinic.example\r\n");
    setup.edFrom->setText("mine@clinic.example");
    setup.actSaveSetting();
    EXPECT_EQ(asked, QStringList{ctx->texts()
                                     .text(TextLine::SettingsChangedElsewhere)
                                     .arg(QDir::toNativeSeparators(paths().settingsFile()))});
    // The answer was no, so the file keeps the other text and the screen takes it over; the
    // address typed here is dropped.
    EXPECT_EQ(from(), "theirs@clinic.example");
    EXPECT_EQ(setup.edFrom->text(), "theirs@clinic.example");

    // Changed once more, since after the reload the program knows the file as it was and would
    // otherwise save without asking.
    writeSettingsFile("[E-Mail]\r\nFrom=theirs again@clinic.example\r\n");
    overwrite = true;
    setup.edFrom->setText("mine@clinic.example");
    setup.actSaveSetting();
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(from(), "mine@clinic.example");
    // Saved from the file it wrote: the next save asks nothing.
    setup.edFrom->setText("mine too@clinic.example");
    setup.actSaveSetting();
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(from(), "mine too@clinic.example");
}
