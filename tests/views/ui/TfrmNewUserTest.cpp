/*
 * Drives the patient editor with key presses, mouse clicks and direct calls inside a throwaway
 * program folder, then checks what reached the disk, the main window's labels and the message
 * list. A test usually stores patients first, calls start() to build the application shell over
 * that folder, and opens a stored patient with edit() or begins a new one on the editor itself.
 * Saving then either changes the patient files and folders or must leave them exactly as they
 * were, which is checked by comparing snapshots of the whole folder. The shell, the folder and the
 * collected messages and failures are shared through the fixture, and TearDown fails a test whose
 * events let a failure escape.
 */
#include "support/MemorySecrets.h"
#include "views/ui/TfrmNewUser.h"

#include "context/TMainDM.h"
#include "shell/ui/AppShell.h"
#include "shell/ui/GlucalogApplication.h"
#include "shell/ui/TfrmMain.h"
#include "shell/ui/TfrmSetup.h"
#include "store/Errors.h"
#include "store/IniFile.h"
#include "store/SafeSave.h"
#include "ui/LimitEdit.h"
#include "views/PatientEditorTestSupport.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace glucalog;
using namespace glucalog::test;

namespace {


// Four hyphen-separated groups of four, one group for each identifier box of the editor. Tests
// about a clash store a patient under both.
const QString kAnnId = QStringLiteral("1111-2222-3333-4444");
const QString kBenId = QStringLiteral("2222-3333-4444-5555");

// A program folder with its pictures, English texts and default patient file,
// and a save folder "Data" beside them.
class PatientEditorScreen : public ::testing::Test
{
protected:
    // A failed ASSERT here makes GoogleTest skip the test body, so the tests can rely on the
    // copied files and the save folder being there.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        for (const char *name : {"English.lng", "resKR.rcc", "default.Ini"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(GLUCALOG_DIST_DIR "/") + name, dir.filePath(name))) << name;
        ASSERT_TRUE(QDir().mkpath(save()));
        // A failure escaping an event would open a modal box: collect it instead.
        previousFailure = app()->showFailure;
        // The handler captures the fixture, while the application object outlives it, so TearDown
        // has to put the previous handler back.
        app()->showFailure = [this](const QString &message) { failures << message; };
    }

    void TearDown() override
    {
        // The shell goes first, while the collecting handler is still installed, so a failure
        // reported during its destruction is counted by the check below too.
        ctx.reset();
        app()->showFailure = previousFailure;
        EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
    }

    // The cast is unchecked: the test program has to create a GlucalogApplication as its one
    // application object before these tests run.
    static GlucalogApplication *app() { return static_cast<GlucalogApplication *>(QCoreApplication::instance()); }

    QString save() const { return dir.filePath("Data"); }
    QString userFile(const QString &id) const { return patientFilePath(save(), id); }
    QString folder(const QString &id, const QString &name) const { return patientFolderPath(save(), id, name); }

    // Writes the settings file, then builds and shows the shell that works with it. displayUnit 0
    // shows glucose in mg/dL and 1 in mmol/L. The returned editor belongs to ctx and dies with it.
    TfrmNewUser &start(int displayUnit = 0)
    {
        writeTextFile(dir.filePath("Orvex VEV.INI"),
                      QStringLiteral("[System]\r\nSave Folder=%1\r\nDefUnit=%2\r\nHID=Q7z\r\n")
                          .arg(save())
                          .arg(displayUnit)
                          .toUtf8());
        // make_unique finishes the new shell before the assignment destroys the old one. A test
        // that starts twice therefore resets ctx in between, so that two shells never share the
        // folder.
        ctx = std::make_unique<AppShell>(AppPaths{dir.path(), QStringLiteral("Orvex VEV")},
                                           std::make_unique<MemorySecrets>(),
                                           [this](const QString &text) { messages << text; });
        // The window has to be really shown: edit() checks the editor with isVisible(), which is
        // true only when its parents are visible as well.
        ctx->frmMain->show();
        ctx->frmMain->FormActivate(); // the language file's lines
        return *ctx->screen<TfrmNewUser>();
    }

    // What the patient list's edit button does for a stored patient.
    TfrmNewUser &edit(const QString &id, const QString &name)
    {
        TfrmNewUser &editor = *ctx->screen<TfrmNewUser>();
        ctx->frmMain->pnl1->show(); // the screen area, as any main button shows it
        ctx->setPatient(id, name);
        // The editor loads the patient whose identifier stands in this box, so it must be filled
        // before the editor is shown.
        editor.eUserID->setText(id);
        ctx->mainDM->actNewPatientShow();
        EXPECT_TRUE(editor.isVisible());
        return editor;
    }

    // Selecting everything first makes the first key replace the old text. Key events also pass
    // through the box's own input handling, which setText would bypass. An empty text sends no
    // keys and so leaves the old content standing.
    static void type(QLineEdit *box, const QString &text)
    {
        box->selectAll();
        QTest::keyClicks(box, text);
    }

    // Splits "1234-5678-9012-3456" into 1234, 5678, 9012 and 3456 and types one group into each
    // box, as a user would.
    static void typeId(TfrmNewUser &editor, const QString &id)
    {
        const IdGroups groups = splitIdGroups(id);
        for (int i = 0; i < 4; ++i)
            type(editor.seID[i], groups[i]);
    }

    // Messages are compared through the loaded language file by line number, so the tests don't
    // depend on the wording.
    QString text(int line) const { return ctx->texts().text(line); }
    QString shownId() const { return ctx->frmMain->lPatientID->text(); }
    QString shownName() const { return ctx->frmMain->lPatientName->text(); }

    QTemporaryDir dir;
    // Members are destroyed in reverse order, so messages would vanish before the shell whose
    // callback appends to it. TearDown avoids that by resetting ctx while the whole fixture is
    // alive.
    std::unique_ptr<AppShell> ctx;
    QStringList messages;
    QStringList failures;
    std::function<void(const QString &)> previousFailure;
};

// Covers the full round trip: defaults, a save through the controls, the file's raw values, then a
// reload over a blanked editor.
TEST_F(PatientEditorScreen, NewPatientIsSavedAndShownAgainFromDisk)
{
    TfrmNewUser &editor = start();
    // The new-patient button: defaults under the unknown identifier, nothing stored.
    ctx->frmMain->actShowWindowExecute(&editor);
    editor.actNewUserLoad();
    editor.actUserInformationLoad();
    EXPECT_EQ(editor.eName->text(), "New User");
    EXPECT_EQ(shownId(), unknownPatientId());
    EXPECT_EQ(editor.seID3->text(), "0000");
    EXPECT_EQ(editor.eBirthYear->text(), "Year");
    EXPECT_EQ(editor.eTargetUpper->text(), "400");
    EXPECT_EQ(editor.lHCode->text(), "Q7z");
    // Showing the defaults must not create a patient file for the unknown identifier.
    EXPECT_FALSE(QFile::exists(userFile(unknownPatientId())));

    typeId(editor, "1234-5678-9012-3456");
    type(editor.eName, "Anna Berg");
    type(editor.eBirthYear, "1970");
    // The list indexes start at 0, so 2 is March and 14 is the 15th, which gives the stored birth
    // date 1970-03-15.
    editor.cbBirthMonth->setCurrentIndex(2);
    editor.cbBirthDay->setCurrentIndex(14);
    QTest::mouseClick(editor.rbFemale, Qt::LeftButton);
    type(editor.eMeterModel, "GM 550");
    editor.mmComments->setPlainText("a b\nc");
    type(editor.eLimitsHypo, "70");
    editor.tpBeforeBreakfastW->setText("06:30:00");
    QTest::mouseClick(editor.cbWork_SAT, Qt::LeftButton);
    QTest::mouseClick(editor.btnPatientSave, Qt::LeftButton);

    EXPECT_EQ(messages, QStringList{text(107)});
    EXPECT_EQ(editor.refusedFlag, 0);
    EXPECT_EQ(shownId(), "1234-5678-9012-3456");
    EXPECT_EQ(shownName(), "Anna Berg");
    const QString file = userFile("1234-5678-9012-3456");
    const IniFile ini(file);
    EXPECT_EQ(ini.readString("Patient Info", "Name", ""), "Anna Berg");
    EXPECT_EQ(ini.readString("Patient Info", "Birth", ""), "1970-03-15");
    EXPECT_EQ(ini.readString("Patient Info", "SEX", ""), "0");
    // Blanks and line ends are stored as words so that the comment fits on one INI line. The text
    // "a b\nc" has no final line end, but the stored form gains one.
    EXPECT_EQ(ini.readString("Patient Info", "Comment", ""), "a_SPACE_b_NEWLINE_c_NEWLINE_");
    EXPECT_EQ(ini.readString("Patient Info", "HypoLimit", ""), "70");
    EXPECT_EQ(ini.readString("Working Time", "BF_Breakfast", ""), "06:30:00");
    // The test never touched this time, so the value is the default that was saved along with the
    // edited ones.
    EXPECT_EQ(ini.readString("Not Working Time", "Night", ""), "22:00:00");
    EXPECT_EQ(ini.readString("Is Working", "SAT", ""), "1");
    // A patient is stored twice, in the save folder under the identifier and in the patient's own
    // folder. Both files must be equal byte for byte.
    QFile a(file), b(patientCopyPath(folder("1234-5678-9012-3456", "Anna Berg")));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());

    // A new patient again, then the saved one by its identifier.
    editor.actNewUserLoad();
    // The blank year proves that the editor was cleared, so the values checked after the next load
    // can only come from the file.
    EXPECT_EQ(editor.eBirthYear->text(), "Year");
    editor.eUserID->setText("1234-5678-9012-3456");
    editor.actUserInformationLoad();
    EXPECT_EQ(editor.eName->text(), "Anna Berg");
    EXPECT_EQ(editor.seID4->text(), "3456");
    EXPECT_EQ(editor.eBirthYear->text(), "1970");
    EXPECT_EQ(editor.cbBirthMonth->currentText(), "3");
    EXPECT_EQ(editor.cbBirthDay->currentText(), "15");
    EXPECT_TRUE(editor.rbFemale->isChecked());
    EXPECT_EQ(editor.mmComments->toPlainText(), "a b\nc");
    // The record keeps the final line end that the stored form added, while the box above shows
    // the comment without it.
    EXPECT_EQ(editor.record().comment, "a b\r\nc\r\n");
    EXPECT_EQ(editor.tpBeforeBreakfastW->text(), "06:30:00");
    EXPECT_EQ(editor.eLimitsHypo->text(), "70");
    EXPECT_TRUE(editor.cbWork_SAT->isChecked());
    EXPECT_FALSE(editor.cbNWork_SAT->isChecked());
}

TEST_F(PatientEditorScreen, NameChangeRenamesTheFolderWithItsReadings)
{
    storePatient(save(), kAnnId, "Anna");
    start();
    TfrmNewUser &editor = edit(kAnnId, "Anna");
    EXPECT_EQ(editor.eName->text(), "Anna");
    EXPECT_EQ(editor.eMeterModel->text(), "GM 550");

    type(editor.eName, "Anna Berg");
    QTest::mouseClick(editor.btnPatientSave, Qt::LeftButton);
    EXPECT_EQ(messages, QStringList{text(125)});
    EXPECT_FALSE(QFileInfo::exists(folder(kAnnId, "Anna")));
    // The readings file was in the old folder, so finding it here shows that the folder was moved
    // with its contents and not created afresh.
    EXPECT_TRUE(QFile::exists(folder(kAnnId, "Anna Berg") + "/20090301_20090315.csv"));
    EXPECT_EQ(patientFileValue(patientCopyPath(folder(kAnnId, "Anna Berg")), "Name"), "Anna Berg");
    EXPECT_EQ(patientFileValue(userFile(kAnnId), "Name"), "Anna Berg");
    EXPECT_EQ(shownName(), "Anna Berg");
}

TEST_F(PatientEditorScreen, IdentifierOfAnotherPatientIsRefusedAndNothingChanges)
{
    storePatient(save(), kAnnId, "Anna");
    storePatient(save(), kBenId, "Ben");
    start();
    TfrmNewUser &editor = edit(kAnnId, "Anna");
    // The snapshot covers the whole program folder, so a stray temporary file or a half-done
    // rename would show up as a difference too.
    const auto before = diskSnapshot(dir.path());

    typeId(editor, kBenId);
    type(editor.eName, "Anna Berg");
    QTest::mouseClick(editor.btnPatientSave, Qt::LeftButton);
    EXPECT_EQ(messages, QStringList{text(171)});
    EXPECT_EQ(editor.refusedFlag, 1);
    EXPECT_EQ(diskSnapshot(dir.path()), before);
    EXPECT_EQ(shownId(), kAnnId);

    // A new identifier nobody has moves the patient: message line 107.
    typeId(editor, "9999-2222-3333-4444");
    // The refusal left the typed name in its box, so this save changes both identifier and name,
    // and the folder checked below carries "Anna Berg".
    QTest::mouseClick(editor.btnPatientSave, Qt::LeftButton);
    EXPECT_EQ(messages.last(), text(107));
    EXPECT_EQ(editor.refusedFlag, 0);
    EXPECT_FALSE(QFile::exists(userFile(kAnnId)));
    EXPECT_TRUE(QFile::exists(folder("9999-2222-3333-4444", "Anna Berg") + "/20090301_20090315.csv"));
}

// The save is called directly here because it throws. From a mouse click the failure would end up
// in the application's handler and fail the test in TearDown.
TEST_F(PatientEditorScreen, UnsafeIdentifierOrNameIsRefusedWithAMessage)
{
    storePatient(save(), kAnnId, "Anna");
    start();
    TfrmNewUser &editor = edit(kAnnId, "Anna");
    const auto before = diskSnapshot(dir.path());

    type(editor.eName, "../../evil");
    try {
        editor.btnPatientSaveClick();
        // Reached only if nothing was thrown. FAIL records the failure and leaves the test at
        // once.
        FAIL() << "saved";
    } catch (const GlucalogError &e) {
        EXPECT_TRUE(e.message().contains("\"../../evil\" cannot be used")) << e.message().toStdString();
    }
    type(editor.eName, "Anna");
    // The name is valid again at this point, so the path characters in the second identifier group
    // are the only reason left to refuse.
    type(editor.seID2, "..\\x");
    EXPECT_THROW(editor.btnPatientSaveClick(), GlucalogError);
    EXPECT_EQ(diskSnapshot(dir.path()), before);
    EXPECT_EQ(shownId(), kAnnId);
    EXPECT_EQ(shownName(), "Anna");
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(PatientEditorScreen, SaveThatFailsLeavesTheDiskAsItWas)
{
    storePatient(save(), kAnnId, "Anna");
    start();
    TfrmNewUser &editor = edit(kAnnId, "Anna");
    const auto before = diskSnapshot(dir.path());

    // A birth date that does not exist, with a new name: checked before the rename.
    type(editor.eName, "Anna Berg");
    type(editor.eBirthYear, "2001");
    editor.cbBirthMonth->setCurrentIndex(1);
    // Index 1 is February and index 29 the 30th, so the controls ask for 2001-02-30.
    editor.cbBirthDay->setCurrentIndex(29);
    EXPECT_THROW(editor.btnPatientSaveClick(), GlucalogError);
    EXPECT_EQ(diskSnapshot(dir.path()), before);
    // The controls are read into the record before the date is rejected. The record therefore
    // already holds the new name, with birth left at 0, although disk and main window still say
    // Anna.
    EXPECT_EQ(editor.record().name, "Anna Berg");
    EXPECT_EQ(editor.record().birth, 0.0);
    EXPECT_EQ(shownName(), "Anna");

    // A meal time that is no time of day.
    editor.cbBirthDay->setCurrentIndex(0);
    editor.tpNightNW->setText("25:00:00");
    EXPECT_THROW(editor.btnPatientSaveClick(), GlucalogError);
    EXPECT_EQ(diskSnapshot(dir.path()), before);

    // A patient folder that cannot be made (a file has its name).
    editor.tpNightNW->setText("22:00:00");
    typeId(editor, "7777-2222-3333-4444");
    type(editor.eName, "Carl");
    // A plain file at the folder's path makes creating the folder impossible. The snapshot is
    // taken after it, so the blocking file counts as part of the expected state.
    writeTextFile(folder("7777-2222-3333-4444", "Carl"), "in the way");
    const auto blocked = diskSnapshot(dir.path());
    // Clears the shell's current identifier, so that Anna is no longer the patient being changed
    // and the save is for a new one.
    ctx->setPatient("", "Noname");
    EXPECT_THROW(editor.btnPatientSaveClick(), GlucalogError);
    EXPECT_EQ(diskSnapshot(dir.path()), blocked);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(PatientEditorScreen, RenameOntoAnExistingFolderKeepsTheOldIdentity)
{
    storePatient(save(), kAnnId, "Anna");
    // The target folder exists even though no patient file names it, so the rename is refused
    // because of the folder alone.
    QDir().mkpath(folder(kAnnId, "Anna Berg"));
    start();
    TfrmNewUser &editor = edit(kAnnId, "Anna");
    const auto before = diskSnapshot(dir.path());

    type(editor.eName, "Anna Berg");
    type(editor.eMeterModel, "GM 700");
    // A mouse click works here because this refusal is reported as a message and not thrown,
    // unlike the failures in the tests above.
    QTest::mouseClick(editor.btnPatientSave, Qt::LeftButton);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("exists already")) << messages[0].toStdString();
    EXPECT_EQ(editor.refusedFlag, 1);
    EXPECT_EQ(diskSnapshot(dir.path()), before);
    // Only the identity falls back to the stored one. The typed meter model stays in its box,
    // which is why the second save below stores "GM 700".
    EXPECT_EQ(editor.eName->text(), "Anna");
    EXPECT_EQ(editor.record().name, "Anna");
    EXPECT_EQ(shownName(), "Anna");

    // Under the kept identity the other changes can be saved.
    QTest::mouseClick(editor.btnPatientSave, Qt::LeftButton);
    EXPECT_EQ(messages.last(), text(125));
    EXPECT_EQ(patientFileValue(userFile(kAnnId), "Model"), "GM 700");
}

TEST_F(PatientEditorScreen, MeterIdentifierMetFirstIsStoredAsNonameTheUnknownOneIsNot)
{
    TfrmNewUser &editor = start();
    // As the download session leaves the main window for an accepted meter.
    ctx->setPatient("5555-6666-7777-8888", "New User");
    editor.eUserID->setText("5555-6666-7777-8888");
    editor.actUserInformationLoad();
    EXPECT_EQ(editor.eName->text(), "Noname");
    EXPECT_EQ(shownName(), "Noname");
    // Loading is enough to store this patient: the identifier has no file yet, so one is written
    // under the name "Noname" without any click on save.
    EXPECT_EQ(patientFileValue(userFile("5555-6666-7777-8888"), "Name"), "Noname");
    EXPECT_TRUE(QFile::exists(patientCopyPath(folder("5555-6666-7777-8888", "Noname"))));
    EXPECT_TRUE(messages.isEmpty());

    // The second half repeats the steps with the unknown identifier, where loading must show the
    // defaults and write nothing.
    const auto before = diskSnapshot(dir.path());
    ctx->setPatient(unknownPatientId(), "New User");
    editor.eUserID->setText(unknownPatientId());
    editor.actUserInformationLoad();
    EXPECT_EQ(editor.eName->text(), "New User");
    EXPECT_EQ(editor.seID1->text(), "0000");
    EXPECT_EQ(shownId(), unknownPatientId());
    EXPECT_EQ(diskSnapshot(dir.path()), before);
}

TEST_F(PatientEditorScreen, ShortIdentifierGroupsSurviveASecondSave)
{
    TfrmNewUser &editor = start();
    editor.actNewUserLoad();
    editor.actUserInformationLoad();
    type(editor.seID1, "ab");
    type(editor.eName, "Dora");
    editor.btnPatientSaveClick();
    // Only the first group was typed. The others keep the "0000" of a new patient, and the short
    // group is neither padded nor cut.
    EXPECT_TRUE(QFile::exists(userFile("ab-0000-0000-0000")));
    EXPECT_EQ(editor.seID1->text(), "ab");
    EXPECT_EQ(editor.seID2->text(), "0000");
    editor.btnPatientSaveClick();
    // The second save must recognise the identifier as unchanged and report an update. If the
    // short group were read back differently, it would count as another patient.
    EXPECT_EQ(messages, (QStringList{text(107), text(125)}));
}

TEST_F(PatientEditorScreen, LimitsShowInTheDisplayUnitAndAreStoredInMgdl)
{
    storePatient(save(), kAnnId, "Anna");
    // The limit is written straight into the stored file before the shell starts, so the editor
    // meets it as existing data in mg/dL.
    IniFile ini(userFile(kAnnId));
    ini.writeString("Patient Info", "UpperTarget", "180");
    ini.save();
    start(1);
    TfrmNewUser &editor = edit(kAnnId, "Anna");
    // 180 times about 0.0555 is 9.99, shown as 10.0, and 60 becomes 3.33, shown as 3.3.
    EXPECT_EQ(editor.eTargetUpper->text(), "10.0");
    EXPECT_EQ(editor.eLimitsHypo->text(), "3.3");
    QTest::mouseClick(editor.btnPatientSave, Qt::LeftButton);
    EXPECT_EQ(patientFileValue(userFile(kAnnId), "UpperTarget"), "180");
    // Turning the shown 3.3 back into mg/dL would give about 59.4, so a stored 60 proves that
    // saving an untouched limit doesn't take over the rounding of the display.
    EXPECT_EQ(patientFileValue(userFile(kAnnId), "HypoLimit"), "60");
}

TEST_F(PatientEditorScreen, SettingsSaveReloadsThePatientInTheNewUnit)
{
    storePatient(save(), kAnnId, "Anna");
    start();
    TfrmNewUser &editor = edit(kAnnId, "Anna");
    EXPECT_FLOAT_EQ(editor.record().lowerTarget, 100);

    ctx->frmMain->actBtnSettingExecute();
    ctx->screen<TfrmSetup>()->rbMmolPerL->setChecked(true);
    ctx->screen<TfrmSetup>()->actSaveSetting();
    // The record holds limits in the display unit, so after the reload the lower target of 100
    // mg/dL reads about 5.55.
    EXPECT_FLOAT_EQ(editor.record().lowerTarget, static_cast<float>(100 * 0.05552470849528039496));
    EXPECT_EQ(messages, QStringList{text(107) + "."});
}

TEST_F(PatientEditorScreen, WeekdayBoxesAndTimePickersFollowTheirRules)
{
    TfrmNewUser &editor = start();
    // Each weekday has a working and a non-working box. Checking one clears the other, so a day is
    // never both.
    QTest::mouseClick(editor.cbWork_SUN, Qt::LeftButton);
    EXPECT_TRUE(editor.cbWork_SUN->isChecked());
    EXPECT_FALSE(editor.cbNWork_SUN->isChecked());
    QTest::mouseClick(editor.cbNWork_SUN, Qt::LeftButton);
    EXPECT_TRUE(editor.cbNWork_SUN->isChecked());
    EXPECT_FALSE(editor.cbWork_SUN->isChecked());
    QTest::mouseClick(editor.cbNWork_WED, Qt::LeftButton);
    EXPECT_FALSE(editor.cbWork_WED->isChecked());

    for (QLineEdit *picker : {editor.tpAfterLunchNW, editor.tpCurTimePicker}) {
        picker->setText("12:30:00");
        // setText leaves the cursor at the end, and the digits have to start at the hours. Typing
        // 2460 needs no colons: hour 24 and minute 60 are out of range and both end as 00.
        picker->setCursorPosition(0);
        QTest::keyClicks(picker, "2460");
        EXPECT_EQ(picker->text(), "00:00:00") << picker->objectName().toStdString();
    }
}

} // namespace

// A patient the download or glucalog-cli stores without the editor is stored
// as the editor would give it back after showing it.
TEST_F(PatientEditorScreen, TheEditorGivesBackWhatTheSessionStoresForARecordItShows)
{
    for (int unit : {0, 1}) {
        SCOPED_TRACE(unit);
        TfrmNewUser &editor = start(unit);
        PatientSession &session = ctx->mainDM->session;
        UserRecord shown;
        // The groups are cut by position, four characters each with one skipped between them:
        // "ab-1", "-345", "-7" and an empty one. Joined with hyphens they give the "ab-1--345--7-"
        // expected below.
        shown.id = QStringLiteral("ab-12-3456-7");
        shown.name = QStringLiteral("Dora");
        // A record without a birth date. The editor can't show that as empty here, so it comes
        // back as 1 January 1990.
        shown.birth = 0.0;
        shown.gender = false;
        shown.comment = encodeComment(QStringLiteral("a b\r\nc"));
        // Limits are held in the display unit, so each pass needs numbers that make sense in its
        // own unit.
        shown.upperTarget = unit ? 10.0f : 180.0f;
        shown.lowerTarget = unit ? 4.5f : 80.0f;
        shown.hypoLimit = unit ? 3.0f : 60.0f;
        shown.hyperLimit = unit ? 20.0f : 360.0f;
        shown.workingTimes.text(2) = QStringLiteral("7:5:0");
        shown.workingDays = {true, false, true, false, true, false, true};
        session.record() = shown;
        session.showRecord();
        // Worked out before the save, because the save overwrites the editor's record with what
        // its controls hold.
        const UserRecord expected = editorReadBack(session.record(), unit != 0);
        // The editor's own save reads its controls back into the record.
        editor.actNewUserSave();
        EXPECT_EQ(editor.record(), expected);
        EXPECT_EQ(expected.birth, *dt::encode(1990, 1, 1));
        EXPECT_EQ(expected.id, "ab-1--345--7-");
        // Ends this pass's shell before the next start() builds another. The editor and session
        // references are dead from here on.
        ctx.reset();
    }
}

// Another computer saved the patient while the editor showed it: the save asks,
// and the default reloads theirs into the editor; overwriting stores mine.
TEST_F(PatientEditorScreen, SaveOverAnotherComputersSaveAsksReloadTheirsOrOverwriteWithMine)
{
    storePatient(save(), kAnnId, "Anna");
    start();
    QStringList asked;
    bool overwrite = false;
    // The sink looks at overwrite each time a question comes, so changing the variable further
    // down changes the next answer. False means reload theirs.
    ctx->setQuestionSink([&](const QString &question) {
        asked << question;
        return overwrite;
    });
    TfrmNewUser &editor = edit(kAnnId, "Anna");
    // Reads the stored file before rewriting it, so only the meter model differs from what the
    // editor loaded, as if another computer had saved it.
    const auto theirSave = [&](const QString &model) {
        UserRecord theirs;
        readPatient(theirs, userFile(kAnnId), false);
        theirs.model = model;
        writePatient(theirs, userFile(kAnnId), false);
    };

    theirSave("GM 700");
    type(editor.eMeterModel, "mine");
    QTest::mouseClick(editor.btnPatientSave, Qt::LeftButton);
    EXPECT_EQ(asked, QStringList{text(TextLine::PatientChangedElsewhere).arg(QDir::toNativeSeparators(userFile(kAnnId)))});
    EXPECT_EQ(editor.eMeterModel->text(), "GM 700");
    EXPECT_EQ(patientFileValue(userFile(kAnnId), "Model"), "GM 700");
    // Reloading is not a save, so neither a success message nor a refusal may appear.
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

    // A further outside change is needed, since the reload brought the editor up to date with the
    // file and a plain save would no longer ask.
    theirSave("GM 800");
    overwrite = true;
    type(editor.eMeterModel, "mine");
    QTest::mouseClick(editor.btnPatientSave, Qt::LeftButton);
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(patientFileValue(userFile(kAnnId), "Model"), "mine");
    EXPECT_EQ(messages, QStringList{text(TextLine::UpdatedAndSaved)});
}

// Another computer stores the same new identifier just as this one saves (its
// file appears between the look and the save): the editor shows their patient,
// says so, and writes nothing of its own.
TEST_F(PatientEditorScreen, NewIdentifierStoredElsewhereAtTheSameTimeIsShownAndTold)
{
    TfrmNewUser &editor = start();
    ctx->frmMain->actShowWindowExecute(&editor);
    editor.actNewUserLoad();
    editor.actUserInformationLoad();
    typeId(editor, kBenId);
    type(editor.eName, "Anna Berg");

    // The hook captures nothing, so the path reaches it through a static variable. It is assigned
    // in a separate statement because a static's initialiser runs only once per process.
    static QString theirs;
    theirs = userFile(kBenId);
    setSaveStepHook([](SaveStep step, const QString &path) {
        // Creates the other computer's file just as the save is about to link its own into place,
        // so any earlier look still found the identifier free. NewOnly refuses an existing file,
        // so a repeated step can't write it twice.
        if (step == SaveStep::Link && path == theirs) {
            QFile file(path);
            if (file.open(QIODevice::NewOnly))
                file.write("[Patient Info]\r\nID=" + kBenId.toUtf8() + "\r\nName=Ben\r\nModel=GM 700\r\n");
        }
        return 0;
    });
    QTest::mouseClick(editor.btnPatientSave, Qt::LeftButton);
    // The hook outlasts the test unless it is removed, and would then also run during the saves of
    // later tests.
    setSaveStepHook(nullptr);
    EXPECT_EQ(messages, QStringList{text(TextLine::PatientRegisteredElsewhere).arg(kBenId)});
    EXPECT_EQ(editor.eName->text(), "Ben");
    EXPECT_EQ(editor.eMeterModel->text(), "GM 700");
    EXPECT_EQ(shownName(), "Ben");
    EXPECT_EQ(patientFileValue(userFile(kBenId), "Name"), "Ben");
    // The folder for the name typed here must not remain, as the identifier now belongs to Ben.
    EXPECT_FALSE(QFileInfo::exists(folder(kBenId, "Anna Berg")));
}
