/*
 * Checks the patient editor in two layers: functions that turn control texts into stored values
 * and back, and functions that load and save patient files on disk. The disk tests share a fixture
 * that builds a new temporary save folder before the test body runs and hands its paths and
 * message texts over in `places`. Tests of a refused or failed save compare a snapshot of the
 * whole temporary directory from before the call with one from after it, so a half-made change is
 * noticed as well as a wrong message. What a save moves, removes or refuses depends on the
 * previous identity and the file stamp passed with it.
 */
#include "views/PatientEditor.h"

#include "store/IniFile.h"
#include "store/SafeSave.h"
#include "support/FileBytes.h"
#include "views/PatientList.h"
#include "views/PatientEditorTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

using namespace glucalog;
using namespace glucalog::test;

namespace {

// ---- Rules of the controls ----

TEST(PatientEditorControls, IdentifierGroupsSplitAtFixedPlacesAndJoinWithDashes)
{
    // Four characters and a dash make a stride of five, so the groups of a full identifier start
    // at characters 0, 5, 10 and 15.
    EXPECT_EQ(splitIdGroups("1234-5678-9012-3456"), (IdGroups{"1234", "5678", "9012", "3456"}));
    EXPECT_EQ(splitIdGroups("abcd-0000-0000-0000"), (IdGroups{"abcd", "0000", "0000", "0000"}));
    // A text that ends early leaves the later groups empty instead of failing; there are still
    // four groups.
    EXPECT_EQ(splitIdGroups("12"), (IdGroups{"12", "", "", ""}));
    EXPECT_EQ(joinIdGroups({"abcd", "0000", "0000", "0000"}), "abcd-0000-0000-0000");
    // Joining neither pads nor skips: the empty second group keeps its dash, which gives two
    // dashes in a row.
    EXPECT_EQ(joinIdGroups({"12", "", "3", "4"}), "12--3-4");
}

// `name` becomes the suffix of the generated test name, so GoogleTest needs it to be unique and
// free of blanks and punctuation.
struct PickerCase
{
    const char *name;
    const char *typed;
    const char *corrected;
};

class PickerCorrection : public ::testing::TestWithParam<PickerCase>
{
};

TEST_P(PickerCorrection, WrapsOnlyThePartsThatArePresent)
{
    EXPECT_EQ(correctedPickerTime(GetParam().typed), GetParam().corrected);
}

// A part equal to its limit becomes "00" and does not carry into the part before it: "13:05:60"
// gives "13:05:00", not "13:06:00". An hour of 60 is left as it is, since for hours the wrapping
// value is 24. "12:60:30 PM" loses what follows the eighth character, and its 60 minutes wrap,
// giving "12:00:30".
INSTANTIATE_TEST_SUITE_P(
    Times, PickerCorrection,
    ::testing::Values(PickerCase{"HoursAndMinutes", "24:60", "00:00"},
                      PickerCase{"AllThree", "24:60:60", "00:00:00"},
                      PickerCase{"SecondsOnly", "13:05:60", "13:05:00"},
                      PickerCase{"ValidTimeUnchanged", "23:59:59", "23:59:59"},
                      PickerCase{"HoursOnly", "24", "00"},
                      PickerCase{"SixtyHoursAreNotWrapped", "60:24:24", "60:24:24"},
                      PickerCase{"KeepsFirstEightCharacters", "12:60:30 PM", "12:00:30"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PatientEditorControls, BirthDateFromTheThreeFields)
{
    EXPECT_EQ(birthFromFields("Year", "1", "1"), *dt::encode(1990, 1, 1)); // unknown year
    // A month or day that is no number, or is empty, counts as 1 instead of failing.
    EXPECT_EQ(birthFromFields("1970", "x", ""), *dt::encode(1970, 1, 1));
    // Blanks around the year are dropped, and 29 February is accepted because 2008 is a leap year.
    EXPECT_EQ(birthFromFields(" 2008 ", "2", "29"), *dt::encode(2008, 2, 29));
    // Numbers that make no date throw, unlike texts that are no number: 2009 is no leap year,
    // April has 30 days, there is no month 13, and the years 0 and 10000 are out of range.
    for (const auto &[year, month, day] : {std::tuple{"2009", "2", "29"}, {"2001", "4", "31"},
                                           {"0", "1", "1"}, {"10000", "1", "1"}, {"2001", "13", "1"}}) {
        EXPECT_THROW(birthFromFields(year, month, day), GlucalogError) << year << "-" << month << "-" << day;
    }

    // A stored birth of 0.0 means unknown. It shows as "Year", 1 and 1, and feeding those three
    // back gives 1 January 1990, so an unknown birth does not come back as 0.0.
    const BirthFields unknown = birthFields(0.0);
    EXPECT_EQ(unknown.year, "Year");
    EXPECT_EQ(unknown.month, 1);
    EXPECT_EQ(unknown.day, 1);
    const BirthFields known = birthFields(*dt::encode(1975, 4, 30));
    EXPECT_EQ(known.year, "1975");
    EXPECT_EQ(known.month, 4);
    EXPECT_EQ(known.day, 30);
}

TEST(PatientEditorControls, MealTimesAreStoredInTheLongFormAndCheckedAsTimes)
{
    // A picker text without seconds gets ":00" added, and below a one-digit hour is padded to two
    // digits.
    EXPECT_EQ(pickerTimeText("05:00"), "05:00:00");
    EXPECT_EQ(mealTimeText("7:05:09"), "07:05:09");
    for (const char *bad : {"25:00:00", "12:__:00", "", "noon"})
        EXPECT_THROW(mealTimeText(bad), GlucalogError) << bad;
    // The correction tested above would turn an hour of 24 into "00"; this function does not do so
    // itself, so a text has to be corrected before it comes here.
    EXPECT_THROW(pickerTimeText("24:00"), GlucalogError);
}

TEST(PatientEditorControls, CommentLinesEachEndWithABreakAndComeBackAsTyped)
{
    // Blanks and line breaks become marker words, so the stored comment stays on one line. The
    // last line gets a break too: one break typed, two stored.
    const QString stored = commentFromMemo("a b\nc");
    EXPECT_EQ(stored, "a_SPACE_b_NEWLINE_c_NEWLINE_");
    // The break after the last line is dropped on the way back; otherwise each load and save would
    // add an empty line to the memo.
    EXPECT_EQ(memoTextOfComment(decodeComment(stored)), "a b\nc");
    // An empty memo has no line to end, so it stores no break.
    EXPECT_EQ(commentFromMemo(""), "");
    // A trailing empty line survives a second round unchanged.
    const QString twice = commentFromMemo(memoTextOfComment(decodeComment(commentFromMemo("x\n"))));
    EXPECT_EQ(twice, commentFromMemo("x\n"));
}

TEST(PatientEditorControls, WeekdayBoxPartnerIsSevenOnRoundTheTable)
{
    // The four values agree with (index + 7) mod 14: 6 gives 13, and 13 gives 20 mod 14 = 6.
    // Taking the partner twice leads back to the first box.
    EXPECT_EQ(weekdayPartner(0), 7);
    EXPECT_EQ(weekdayPartner(6), 13);
    EXPECT_EQ(weekdayPartner(7), 0);
    EXPECT_EQ(weekdayPartner(13), 6);
}

// ---- Patient files on disk ----

class PatientEditorFiles : public ::testing::Test
{
protected:
    // A failed ASSERT in here makes GoogleTest skip the test body, so no test runs against a
    // folder that was not made.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir().mkpath(save()));
        // The hypo limit is 54 here, while the test that removes this file expects one built from
        // 60, so the two sources can be told apart.
        writeTextFile(dir.filePath("default.Ini"),
                      "[Patient Info]\r\nUpperTarget=180\r\nLowerTarget=70\r\nHyperLimit=300\r\nHypoLimit=54\r\n");
        places.saveFolder = save();
        places.defaultPatientFile = dir.filePath("default.Ini");
        // Filled by position, so the order has to match the members. The tests recognise a failure
        // by these texts; %1 is replaced by a path in "changed" and "deleted" and by the
        // identifier in "registered".
        places.errors = {QStringLiteral("save folder not set"), QStringLiteral("folder not created"),
                         QStringLiteral("no patient in %1"),
                         QStringLiteral("save folder %1 not found"), QStringLiteral("changed: %1"),
                         QStringLiteral("deleted: %1"), QStringLiteral("registered: %1")};
    }

    QString save() const { return dir.filePath("Data"); }
    QString userFile(const QString &id) const { return patientFilePath(save(), id); }
    QString folder(const QString &id, const QString &name) const { return patientFolderPath(save(), id, name); }

    // Birth and comment are filled on purpose: a load that forgets to reset the record is then
    // noticed by what is left over.
    static UserRecord patient(const QString &id, const QString &name)
    {
        UserRecord r;
        r.id = id;
        r.name = name;
        r.birth = *dt::encode(1970, 3, 15);
        r.comment = commentFromMemo("first line\nsecond");
        return r;
    }

    // Deletes its directory when the fixture is destroyed, so nothing passes from one test to the
    // next.
    QTemporaryDir dir;
    // Tests change this freely, because GoogleTest builds a new fixture object for each test.
    PatientPlaces places;
};

TEST_F(PatientEditorFiles, LoadFindsThePatientFileOrStartsFromTheDefaults)
{
    storePatient(save(), "1111-2222-3333-4444", "Ann");
    UserRecord record;
    EXPECT_EQ(loadEditorPatient(record, "1111-2222-3333-4444", "", "", places), EditorLoad::Show);
    EXPECT_EQ(record.name, "Ann");
    EXPECT_EQ(record.model, "GM 550");

    // A meter's identifier met for the first time: stored at once as "Noname".
    record.model = "left from Ann";
    // The record still holds Ann's data from the call before, so the empty model below proves a
    // reset, and the upper target of 180 can be traced to the default file. The name passed in,
    // "New User", is not the one the record gets.
    EXPECT_EQ(loadEditorPatient(record, "5555-6666-7777-8888", "5555-6666-7777-8888", "New User", places),
              EditorLoad::ShowAndSave);
    EXPECT_EQ(record.id, "5555-6666-7777-8888");
    EXPECT_EQ(record.name, "Noname");
    EXPECT_EQ(record.model, "");
    EXPECT_FLOAT_EQ(record.upperTarget, 180);

    // Readings of unknown owner are shown as "New User", never stored.
    EXPECT_EQ(loadEditorPatient(record, unknownPatientId(), "", "Noname", places), EditorLoad::Show);
    EXPECT_EQ(record.id, unknownPatientId());
    // The name passed in was "Noname", so "New User" is chosen by the loader for this identifier.
    EXPECT_EQ(record.name, "New User");

    // The same identifier without the meter's one in the third argument gives Hold. It still has
    // no file: the earlier ShowAndSave only told the caller to save, the load itself wrote
    // nothing.
    EXPECT_EQ(loadEditorPatient(record, "5555-6666-7777-8888", "", "", places), EditorLoad::Hold);
    EXPECT_FALSE(QFile::exists(userFile("5555-6666-7777-8888")));
}

TEST_F(PatientEditorFiles, LoadWithoutDefaultFileDoesNotInheritThePreviousPatient)
{
    QFile::remove(places.defaultPatientFile);
    places.displayMmol = true;
    UserRecord record = patient("1111-2222-3333-4444", "Ann");
    // Together with the birth and comment from patient(), this makes a record that differs from
    // the expected result in each field checked below.
    record.gender = false;
    EXPECT_EQ(loadEditorPatient(record, "9999-0000-0000-0000", "9999-0000-0000-0000", "New User", places),
              EditorLoad::ShowAndSave);
    EXPECT_EQ(record.id, "9999-0000-0000-0000");
    EXPECT_EQ(record.birth, 0.0);
    EXPECT_TRUE(record.gender);
    EXPECT_EQ(record.comment, "");
    // With `displayMmol` set, the built-in limit comes out divided by 18.01: 60 becomes about
    // 3.33.
    EXPECT_FLOAT_EQ(record.hypoLimit, static_cast<float>(60 / 18.01));

    UserRecord fresh = patient("1111-2222-3333-4444", "Ann");
    // Called directly, the defaults carry no identifier; loadEditorPatient puts in the one it was
    // asked for.
    loadDefaultPatient(fresh, places);
    EXPECT_EQ(fresh.id, "");
    EXPECT_EQ(fresh.name, "Noname");
}

TEST_F(PatientEditorFiles, LoadFailsWithTheCallersTextsWhenTheFoldersAreUnusable)
{
    UserRecord record;
    places.saveFolder.clear();
    try {
        loadEditorPatient(record, unknownPatientId(), "", "", places);
        // FAIL returns from the test, so a load that does not throw ends it here.
        FAIL();
    } catch (const GlucalogError &e) {
        EXPECT_EQ(e.message(), "save folder not set");
    }
    // Neither "missing" nor "Data" below it exists. The message is then the caller's text, a line
    // break and details that name the folder, hence the checks for start and content instead of
    // equality.
    places.saveFolder = dir.filePath("missing/Data");
    try {
        loadEditorPatient(record, unknownPatientId(), "", "", places);
        FAIL();
    } catch (const GlucalogError &e) {
        EXPECT_TRUE(e.message().startsWith("folder not created\n")) << e.what();
        EXPECT_TRUE(e.message().contains(dir.filePath("missing/Data"))) << e.what();
    }
}

TEST_F(PatientEditorFiles, IdentifierCheckSeesPatientFilesInAnyCase)
{
    QDir().mkpath(save() + "/UserList");
    // Programs write ".Inf" here, so on a file system that respects case a plain check for the
    // usual path would miss this file.
    writeTextFile(save() + "/UserList/1111-2222-3333-4444.INF", "[Patient Info]\r\nName=Ann\r\n");
    EXPECT_TRUE(userIdExists(save(), "1111-2222-3333-4444"));
    EXPECT_FALSE(userIdExists(save(), "1111-2222-3333-4445"));
    EXPECT_FALSE(userIdExists("", "1111-2222-3333-4444"));
    // Taken from the save folder, this path leads to the very file above; an identifier with path
    // parts must still not count as found.
    EXPECT_FALSE(userIdExists(save(), "../Data/UserList/1111-2222-3333-4444"));

    // The second argument is the identifier the patient has now. Keeping it is Unchanged although
    // its file exists; without that rule a patient would be told that his own identifier is taken.
    EXPECT_EQ(checkNewIdentifier("1111-2222-3333-4444", "1111-2222-3333-4444", save()), IdentifierCheck::Unchanged);
    EXPECT_EQ(checkNewIdentifier("1111-2222-3333-4444", "0000-0000-0000-0000", save()), IdentifierCheck::Taken);
    EXPECT_EQ(checkNewIdentifier("2222-2222-3333-4444", "1111-2222-3333-4444", save()), IdentifierCheck::Changed);
}

TEST_F(PatientEditorFiles, NewPatientGetsItsFileAndItsFolderWithTheCopy)
{
    places.loadedMmol = true;
    UserRecord record = patient("1234-5678-9012-3456", "Ann Lee");
    record.upperTarget = 180;
    // The record holds its limits divided by 18.01, so 180 becomes about 9.99. As `loadedMmol` is
    // set, the save has to convert them back, and the file says "180" again.
    for (float *limit : {&record.upperTarget, &record.lowerTarget, &record.hyperLimit, &record.hypoLimit})
        *limit = static_cast<float>(*limit / 18.01);
    savePatientFiles(record, places);

    const QString file = userFile("1234-5678-9012-3456");
    const QString copy = patientCopyPath(folder("1234-5678-9012-3456", "Ann Lee"));
    EXPECT_EQ(patientFileValue(file, "Name"), "Ann Lee");
    EXPECT_EQ(patientFileValue(file, "Birth"), "1970-03-15");
    EXPECT_EQ(patientFileValue(file, "Comment"), "first_SPACE_line_NEWLINE_second_NEWLINE_");
    EXPECT_EQ(patientFileValue(file, "UpperTarget"), "180");
    // Read as bytes, so key order and line ends have to agree as well as the values.
    QFile a(file), b(copy);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());

    // An empty name is allowed: the folder then ends in "_".
    places.loadedMmol = false;
    savePatientFiles(patient("1234-0000-0000-0000", ""), places);
    EXPECT_TRUE(QFile::exists(patientCopyPath(save() + "/1234-0000-0000-0000_")));
}

TEST_F(PatientEditorFiles, NewIdentityMovesTheFolderAndRemovesTheOldFile)
{
    storePatient(save(), "1111-2222-3333-4444", "Ann");
    // The last argument says who the patient was before. Just the name changes here, so the file
    // in "UserList", named by identifier, keeps its path while the folder moves.
    savePatientFiles(patient("1111-2222-3333-4444", "Ann Lee"), places, PatientIdentity{"1111-2222-3333-4444", "Ann"});
    EXPECT_FALSE(QFileInfo::exists(folder("1111-2222-3333-4444", "Ann")));
    // The reading file was there before the save; finding it under the new name shows that the
    // folder was moved and not made anew.
    EXPECT_TRUE(QFile::exists(folder("1111-2222-3333-4444", "Ann Lee") + "/20090301_20090315.csv"));
    EXPECT_EQ(patientFileValue(userFile("1111-2222-3333-4444"), "Name"), "Ann Lee");
    EXPECT_EQ(patientFileValue(patientCopyPath(folder("1111-2222-3333-4444", "Ann Lee")), "Name"), "Ann Lee");

    // Now the identifier changes, which renames both folder and patient file. The old patient file
    // has to go, or the patient would be listed twice.
    savePatientFiles(patient("9999-2222-3333-4444", "Ann Lee"), places,
                     PatientIdentity{"1111-2222-3333-4444", "Ann Lee"});
    EXPECT_FALSE(QFile::exists(userFile("1111-2222-3333-4444")));
    EXPECT_EQ(patientFileValue(userFile("9999-2222-3333-4444"), "ID"), "9999-2222-3333-4444");
    EXPECT_TRUE(QFile::exists(folder("9999-2222-3333-4444", "Ann Lee") + "/20090301_20090315.csv"));
    EXPECT_EQ(QDir(save()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              (QStringList{"9999-2222-3333-4444_Ann Lee", "UserList"}));
}

// What a save killed part-way leaves: a folder the list lost, and the
// temporaries of atomic saves that never reached their rename.
TEST_F(PatientEditorFiles, TheNextSaveMakesWholeWhatAnInterruptedSaveLeft)
{
    storePatient(save(), "1111-2222-3333-4444", "Ann");
    storePatient(save(), "2222-2222-3333-4444", "Bob");
    // Bob's folder with its copy stays, but the list no longer knows him.
    ASSERT_TRUE(QFile::remove(userFile("2222-2222-3333-4444")));
    const QString ann = folder("1111-2222-3333-4444", "Ann");
    // Takes the name from the program's own function, so the test follows the format of the
    // temporaries.
    const auto temporary = [](const QString &folder, const char *name) {
        return folder + "/" + QString::fromUtf8(saveTemporaryName(name));
    };
    const QStringList strays{temporary(save() + "/UserList", "1111-2222-3333-4444.Inf"),
                             temporary(save() + "/UserList", "2222-2222-3333-4444.inf"), temporary(ann, "pat.Inf"),
                             temporary(ann, "20090301_20090315.csv")};
    // Names that look much like temporaries but are not the program's. They must survive, since a
    // clean-up by a loose pattern would delete a user's files.
    const QStringList others{ann + "/pat.Inf.bak", ann + "/notes.txt.Ab12Cd", ann + "/pat.Inf.Qw3rTy",
                             userFile("1111-2222-3333-4444") + ".Ab12Cd"};
    for (const QString &path : strays + others) {
        writeTextFile(path, "[Patient Info]\r\nID=1111-2222-3333-4444\r\n");
        // Strays and others are both made old enough, so the name alone can explain why one group
        // goes and the other stays.
        test::ageFile(path, kStaleTemporaryAge + 60);
    }

    // The save is for Ann, yet it has to bring Bob back too.
    savePatientFiles(patient("1111-2222-3333-4444", "Ann"), places, PatientIdentity{"1111-2222-3333-4444", "Ann"});

    for (const QString &path : strays)
        EXPECT_FALSE(QFile::exists(path)) << path.toStdString();
    for (const QString &path : others)
        EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
    EXPECT_EQ(patientFileValue(userFile("2222-2222-3333-4444"), "Name"), "Bob");
    // The model cannot be read from the folder's name, so it must have come from the copy inside
    // the folder.
    EXPECT_EQ(patientFileValue(userFile("2222-2222-3333-4444"), "Model"), "GM 550");

    PatientList list;
    list.rebuild(save());
    QStringList listed;
    for (const PatientEntry &p : list.patients())
        listed << p.id + " " + p.name;
    // Sorted because the list's own order depends on file times, which this test does not set.
    listed.sort();
    EXPECT_EQ(listed, (QStringList{"1111-2222-3333-4444 Ann", "2222-2222-3333-4444 Bob"}));
}

struct UnsafeCase
{
    const char *name;
    const char *id;
    const char *patientName;
};

// The parameter comes through WithParamInterface because PatientEditorFiles already derives from
// Test; TestWithParam would bring in that base a second time.
class PatientEditorUnsafeNames : public PatientEditorFiles, public ::testing::WithParamInterface<UnsafeCase>
{
};

TEST_P(PatientEditorUnsafeNames, AreRefusedBeforeAnythingIsWritten)
{
    // Gives the save a folder to move and a file to replace, so a check that came too late would
    // show in the snapshot.
    storePatient(save(), "1111-2222-3333-4444", "Ann");
    const auto before = diskSnapshot(dir.path());
    try {
        savePatientFiles(patient(GetParam().id, GetParam().patientName), places,
                         PatientIdentity{"1111-2222-3333-4444", "Ann"});
        FAIL() << "saved";
    } catch (const GlucalogError &e) {
        EXPECT_TRUE(e.message().contains("cannot be used")) << e.message().toStdString();
    }
    EXPECT_EQ(diskSnapshot(dir.path()), before);
}

// Slashes and dot names could lead a path out of its folder. Blanks and quotes at the ends are
// refused because ini readers of the Windows kind strip them: "Bob " would be read back as "Bob"
// and no longer fit its folder.
INSTANTIATE_TEST_SUITE_P(
    Identities, PatientEditorUnsafeNames,
    ::testing::Values(UnsafeCase{"SlashInId", "../x-0000-0000-0000", "Ann"},
                      UnsafeCase{"BackslashInId", "1111\\2222-3333-4444", "Ann"},
                      UnsafeCase{"DotId", ".", "Ann"},
                      UnsafeCase{"DotDotId", "..", "Ann"},
                      UnsafeCase{"ControlInId", "1111-2222-3333-444\n", "Ann"},
                      UnsafeCase{"SlashInName", "1111-2222-3333-4444", "../../evil"},
                      UnsafeCase{"BackslashInName", "1111-2222-3333-4444", "a\\b"},
                      UnsafeCase{"DotDotName", "1111-2222-3333-4444", ".."},
                      UnsafeCase{"TabInName", "1111-2222-3333-4444", "Ann\tLee"},
                      UnsafeCase{"BlankBeforeName", "1111-2222-3333-4444", " Bob"},
                      UnsafeCase{"BlankAfterName", "1111-2222-3333-4444", "Bob "},
                      UnsafeCase{"QuotedName", "1111-2222-3333-4444", "\"Q\""},
                      UnsafeCase{"SingleQuotedName", "1111-2222-3333-4444", "'Q'"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PatientEditorFiles, ExistingTargetFolderKeepsEverythingWhereItWas)
{
    storePatient(save(), "1111-2222-3333-4444", "Ann");
    // Even an empty folder under the wanted name is a clash. The first save meets it by a new
    // name, the second by a new identifier, and neither may merge into it or replace it.
    QDir().mkpath(folder("1111-2222-3333-4444", "Ann Lee"));
    QDir().mkpath(folder("2222-2222-3333-4444", "Ann"));
    const auto before = diskSnapshot(dir.path());
    EXPECT_THROW(savePatientFiles(patient("1111-2222-3333-4444", "Ann Lee"), places,
                                  PatientIdentity{"1111-2222-3333-4444", "Ann"}),
                 PatientFolderClash);
    EXPECT_THROW(savePatientFiles(patient("2222-2222-3333-4444", "Ann"), places,
                                  PatientIdentity{"1111-2222-3333-4444", "Ann"}),
                 PatientFolderClash);
    EXPECT_EQ(diskSnapshot(dir.path()), before);
}

TEST_F(PatientEditorFiles, FolderThatCannotBeMadeLeavesNothingBehind)
{
    // A file where the patient's folder should be.
    writeTextFile(folder("1234-5678-9012-3456", "Ann"), "in the way");
    const auto before = diskSnapshot(dir.path());
    try {
        savePatientFiles(patient("1234-5678-9012-3456", "Ann"), places);
        FAIL();
    } catch (const GlucalogError &e) {
        // The details after the line break must name the patient's folder, the one that could not
        // be made.
        EXPECT_TRUE(e.message().startsWith("folder not created\n")) << e.what();
        EXPECT_TRUE(e.message().contains(folder("1234-5678-9012-3456", "Ann"))) << e.what();
    }
    EXPECT_EQ(diskSnapshot(dir.path()), before); // "UserList" made on the way is gone again

    // A file where "UserList" should be.
    QFile::remove(folder("1234-5678-9012-3456", "Ann"));
    writeTextFile(save() + "/UserList", "in the way");
    const auto blocked = diskSnapshot(dir.path());
    EXPECT_THROW(savePatientFiles(patient("1234-5678-9012-3456", "Ann"), places), GlucalogError);
    EXPECT_EQ(diskSnapshot(dir.path()), blocked);

    places.saveFolder.clear();
    try {
        savePatientFiles(patient("1234-5678-9012-3456", "Ann"), places);
        FAIL();
    } catch (const GlucalogError &e) {
        EXPECT_EQ(e.message(), "save folder not set");
    }
}

TEST_F(PatientEditorFiles, FailedWriteAfterTheRenameMovesTheFolderBack)
{
    storePatient(save(), "1111-2222-3333-4444", "Ann");
    // A folder where the new patient file should be: the rename succeeds, the write cannot.
    QDir().mkpath(userFile("2222-2222-3333-4444"));
    // Holds Ann's folder under its old name, so equality needs the folder moved back and her old
    // patient file still in place.
    const auto before = diskSnapshot(dir.path());
    EXPECT_THROW(savePatientFiles(patient("2222-2222-3333-4444", "Ann"), places,
                                  PatientIdentity{"1111-2222-3333-4444", "Ann"}),
                 GlucalogError);
    EXPECT_EQ(diskSnapshot(dir.path()), before);
}

TEST_F(PatientEditorFiles, UnusablePreviousIdentityIsNeitherRemovedNorMoved)
{
    // A patient file outside "UserList" that an unsafe identifier would point at.
    writeTextFile(save() + "/victim.Inf", "keep me");
    // A path through "UserList/.." resolves on Unix only if "UserList" exists, so the folder is
    // made to let the unsafe path really reach its target.
    QDir().mkpath(save() + "/UserList");
    // "UserList/../victim.Inf" is the file above, which removing the old patient file would hit.
    // The unusable identity is ignored and the new patient is still saved.
    savePatientFiles(patient("1234-5678-9012-3456", "Ann"), places, PatientIdentity{"../victim", "x"});
    EXPECT_TRUE(QFile::exists(save() + "/victim.Inf"));
    EXPECT_TRUE(QFile::exists(userFile("1234-5678-9012-3456")));
}

} // namespace

// Another computer saved between this one's load and its save: the save
// refuses, naming the file or the identifier, and changes nothing on disk.
TEST_F(PatientEditorFiles, ASaveFromAStaleLoadChangesNothing)
{
    const QString ann = QStringLiteral("1111-2222-3333-4444");
    const QString bob = QStringLiteral("2222-2222-3333-4444");
    struct Case
    {
        const char *what;
        QString saved;                              // the identifier this computer saves
        std::optional<PatientIdentity> previous;    // a new identity for Ann
        std::function<void(const QString &)> other; // what the other computer did meanwhile
        QString message;
    };
    // The first two cases save Ann over a file that has changed or gone. In the third a new
    // patient, in the fourth Ann under a new identifier, wants an identifier registered in the
    // meantime.
    const Case cases[] = {
        {"changed", ann, std::nullopt,
         [&](const QString &save) { writePatient(patient(ann, "Ann"), patientFilePath(save, ann), false); },
         "changed: " + QDir::toNativeSeparators(userFile(ann))},
        {"deleted", ann, std::nullopt,
         [&](const QString &save) {
             QDir(patientFolderPath(save, ann, "Ann")).removeRecursively();
             QFile::remove(patientFilePath(save, ann));
         },
         "deleted: " + QDir::toNativeSeparators(userFile(ann))},
        {"registered", bob, std::nullopt, [&](const QString &save) { storePatient(save, bob, "Bob"); },
         "registered: " + bob},
        {"taken by a new identity", bob, PatientIdentity{ann, "Ann"},
         [&](const QString &save) { storePatient(save, bob, "Bob"); }, "registered: " + bob},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one fixture, so the save folder is emptied before each of them.
        ASSERT_TRUE(QDir(save()).removeRecursively() && QDir().mkpath(save()));
        storePatient(save(), ann, "Ann");
        // The file the load saw: Ann's own when she is edited or gets a new identity, otherwise
        // the file of the new identifier, which does not exist yet.
        const QString loadedFrom = c.saved == ann || c.previous ? userFile(ann) : userFile(c.saved);
        // The stamp has to be taken before `other` runs; taken later, it would match the changed
        // disk and no save would be refused.
        const LoadedFile loaded{loadedFrom, fileStamp(loadedFrom)};
        c.other(save());
        // Taken after the other computer's change, because that change is what must survive.
        const auto before = diskSnapshot(dir.path());
        try {
            savePatientFiles(patient(c.saved, "Ann"), places, c.previous, loaded);
            // ADD_FAILURE goes on where FAIL would return, so the snapshot is still compared and
            // the remaining cases run.
            ADD_FAILURE() << "saved over the other computer's save";
        } catch (const GlucalogError &e) {
            EXPECT_EQ(e.message(), c.message);
        }
        EXPECT_EQ(diskSnapshot(dir.path()), before);
    }
}

// The file a save leaves is the one the next save expects: a patient saved
// again and again from the same computer is never refused.
TEST_F(PatientEditorFiles, EachSaveGivesTheNextOneItsFile)
{
    // There is no file yet, so the first stamp is that of a missing file and the first save
    // creates it.
    std::optional<LoadedFile> loaded =
        LoadedFile{userFile("1111-2222-3333-4444"), fileStamp(userFile("1111-2222-3333-4444"))};
    for (int n = 0; n < 3; ++n) {
        UserRecord record = patient("1111-2222-3333-4444", "Ann");
        record.model = QString::number(n);
        // The returned value replaces the old one: the save has just rewritten the file, so the
        // earlier stamp would make the next round look like another computer's change.
        loaded = savePatientFiles(record, places, std::nullopt, loaded);
        EXPECT_EQ(loaded->path, userFile("1111-2222-3333-4444"));
        EXPECT_EQ(patientFileValue(userFile("1111-2222-3333-4444"), "Model"), QString::number(n));
    }
}
