/*
 * Checks how a patient record is kept as text on disk, how its file and folder names are formed,
 * and how a patient is looked up by identifier with a default file to fall back on. Tests either
 * write raw bytes and read them into a record, or write a record and compare the bytes, the single
 * keys or the record read back. The file tests share a temporary directory helper, and the lookup
 * tests build on it with a save folder, a default file and marker error texts. Many start from a
 * filled record, so that a field left over from before the call shows. A result of false means
 * there was no file to use, while GlucalogError means that something stood in the way.
 */
#include "store/Patient.h"

#include "store/Errors.h"
#include "store/IniFile.h"
#include "support/UnreadableFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

#include <cstring>

using namespace glucalog;

namespace {

// GoogleTest builds a new fixture object for each test, so each starts with its own empty
// directory and cannot see files left by another.
class PatientFile : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so no test works on paths without a
    // directory behind them.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // This joins names and creates nothing, so tests also use it for files that must be missing.
    QString path(const QString &name) const { return dir.filePath(name); }

    // The bytes go out without text translation, so the line ends in the literal are those on
    // disk. A second call with the same name replaces the content, which is how tests swap the
    // default file. The file closes on return, before the caller opens the path.
    QString write(const QString &name, const QByteArray &content) const
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path(name);
    }

    // Gives the raw bytes, because key order, blank lines and line ends would not show in values
    // read through IniFile.
    QByteArray contents(const QString &name) const
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    // A record that differs from the defaults in every field.
    static UserRecord sample()
    {
        UserRecord r;
        r.id = QStringLiteral("1234-5678-9012-3456");
        r.name = QStringLiteral("Ann Lee");
        r.birth = *dt::encode(1975, 4, 30);
        r.gender = false;
        r.model = QStringLiteral("GM 550");
        // The record holds its comment in encoded form; here that is
        // checks_SPACE_at_SPACE_noon_NEWLINE_, the same text the file gets.
        r.comment = encodeComment(QStringLiteral("checks at noon\r\n"));
        r.upperTarget = 180;
        r.lowerTarget = 80;
        r.hyperLimit = 300;
        r.hypoLimit = 70;
        // The times carry seconds because writing lengthens short forms: "06:15" would come back
        // as "06:15:00" and no longer equal this record.
        r.workingTimes.BF_Breakfast = QStringLiteral("06:15:00");
        r.workingTimes.AF_Breakfast = QStringLiteral("08:30:00");
        r.workingTimes.BF_Lunch = QStringLiteral("12:00:00");
        r.workingTimes.AF_Lunch = QStringLiteral("13:45:00");
        r.workingTimes.BF_Dinner = QStringLiteral("18:00:00");
        r.workingTimes.AF_Dinner = QStringLiteral("20:00:00");
        r.workingTimes.Night = QStringLiteral("23:30:00");
        // The two sets differ in the first and last entry, so a read or write that mixes up their
        // sections fails the comparison.
        r.notWorkingTimes = r.workingTimes;
        r.notWorkingTimes.BF_Breakfast = QStringLiteral("08:00:00");
        r.notWorkingTimes.Night = QStringLiteral("00:30:00");
        // Index 0 is Sunday. The values alternate, so a shift by one day changes the result.
        r.workingDays = {true, false, true, false, true, false, true};
        return r;
    }

    // Its destructor removes the directory and what the test left in it.
    QTemporaryDir dir;
};

} // namespace

// Indexes 0 to 6 run in day order from BF_Breakfast to Night, and both the time sets and their key
// names use them.
TEST(PatientRecord, DefaultsAndKeys)
{
    const UserRecord r;
    EXPECT_EQ(r.name, "Noname");
    EXPECT_TRUE(r.gender);
    EXPECT_EQ(r.workingTimes.timeOfDay(0), dt::encodeTime(5, 0));
    EXPECT_EQ(r.notWorkingTimes.timeOfDay(6), dt::encodeTime(22, 0));
    EXPECT_EQ(TimeRecord::key(3), "AF_Lunch");
    // WEN is the spelling used in the files. With another one, Wednesday's stored setting would be
    // passed over and its default used.
    EXPECT_EQ(UserRecord::dayKey(3), "WEN");

    // text() gives a reference into the record, so assigning to index 6 sets Night. The text is
    // kept as given; hour 25 is rejected when timeOfDay() parses it, which then has no value.
    TimeRecord t;
    t.text(6) = QStringLiteral("25:00");
    EXPECT_EQ(t.Night, "25:00");
    EXPECT_FALSE(t.timeOfDay(6));
}

// A CR LF pair becomes one mark, not two, and decoding restores the pair. This lets a comment of
// several lines fit in one INI value.
TEST(PatientRecord, CommentEncoding)
{
    EXPECT_EQ(encodeComment(QStringLiteral("two words\r\n")), "two_SPACE_words_NEWLINE_");
    EXPECT_EQ(encodeComment(QStringLiteral("a b\r\nc\r\n")), "a_SPACE_b_NEWLINE_c_NEWLINE_");
    EXPECT_EQ(decodeComment(QStringLiteral("a_SPACE_b_NEWLINE_c_NEWLINE_")), "a b\r\nc\r\n");
}

TEST(PatientRecord, Places)
{
    EXPECT_EQ(patientFilePath(QStringLiteral("/data"), QStringLiteral("1111-2222-3333-4444")),
              "/data/UserList/1111-2222-3333-4444.Inf");
    // A slash that already ends the save folder is not doubled.
    EXPECT_EQ(patientFilePath(QStringLiteral("/data/"), QStringLiteral("1")), "/data/UserList/1.Inf");
    EXPECT_EQ(patientFolderPath(QStringLiteral("/data"), QStringLiteral("1"), QStringLiteral("Ann")),
              "/data/1_Ann");
    // Without a name the underscore stays, since it is what marks the end of the identifier when a
    // folder name is taken apart.
    EXPECT_EQ(patientFolderPath(QStringLiteral("/data/"), QStringLiteral("1"), QString()), "/data/1_");
    EXPECT_EQ(patientCopyPath(QStringLiteral("/data/1_Ann")), "/data/1_Ann/pat.Inf");
}

// Every path that builds or lists a patient folder asks these; a name that
// could leave the save folder must fail here, or it fails nowhere.
TEST(PatientRecord, FolderNameAndItsSafety)
{
    struct Case { const char *id, *name; bool safe; };
    // The name may be empty but the identifier may not. Both kinds of slash are refused, and so is
    // a line break. A blank inside a name is fine.
    const Case cases[] = {
        {"1111-2222", "Ann", true},      {"1111-2222", "", true},       {"1111-2222", "Ann Lee", true},
        {"", "Ann", false},              {".", "Ann", false},           {"..", "Ann", false},
        {"1/2", "Ann", false},           {"1\\2", "Ann", false},        {"1", "../x", false},
        {"1", "a/b", false},             {"1", "..", false},            {"1", "Ann\nLee", false},
    };
    for (const Case &c : cases) {
        const QString id = QString::fromUtf8(c.id), name = QString::fromUtf8(c.name);
        EXPECT_EQ(isSafePatientFolder(id, name), c.safe) << c.id << " / " << c.name;
        // The name is joined for unsafe pairs as well, so building it is no check: callers have to
        // ask isSafePatientFolder themselves.
        EXPECT_EQ(patientFolderName(id, name), id + "_" + name);
    }
    // The first underscore ends the identifier, so "1111_Ann_Lee" still gives "1111" although the
    // name holds another one.
    EXPECT_EQ(patientIdOfFolder(QStringLiteral("1111_Ann_Lee")), "1111");
    EXPECT_EQ(patientIdOfFolder(QStringLiteral("1111_")), "1111");
    // Nothing before the underscore and no underscore at all give the same empty answer: not a
    // patient folder.
    EXPECT_EQ(patientIdOfFolder(QStringLiteral("_Ann")), QString());
    EXPECT_EQ(patientIdOfFolder(QStringLiteral("charts")), QString());
}

TEST_F(PatientFile, MissingFileOrEmptyPathLeavesRecordUntouched)
{
    UserRecord r = sample();
    EXPECT_FALSE(readPatient(r, QString(), false));
    EXPECT_FALSE(readPatient(r, path("none.Inf"), false));
    // A directory that bears the file's name counts as a missing file, not as an error.
    QDir(dir.path()).mkdir(QStringLiteral("folder.Inf"));
    EXPECT_FALSE(readPatient(r, path("folder.Inf"), false));
    EXPECT_EQ(r, sample());
}

// Unlike a missing file, an empty one is a successful read: the fields of the earlier record are
// replaced by defaults instead of staying behind.
TEST_F(PatientFile, EmptyFileReadsEveryDefault)
{
    UserRecord r = sample();
    ASSERT_TRUE(readPatient(r, write("p.Inf", ""), false));
    EXPECT_EQ(r, UserRecord());
}

TEST_F(PatientFile, ReadsMissingAndUnreadableKeysAsDefaults)
{
    // Each bad value falls back by itself. Month 13 gives birth 0, "yes" is no integer and leaves
    // the gender at true, and "abc" gives the default 100. Fractions are rounded: 180.4 to 180 and
    // 249.5 to 250. SUN and SAT are set here because their default is off.
    const QString file = write("p.Inf",
                               "[Patient Info]\r\nID=1111-2222-3333-4444\r\nBirth=1980-13-01\r\n"
                               "SEX=yes\r\nUpperTarget=180.4\r\nLowerTarget=abc\r\nHyperLimit=249.5\r\n"
                               "[Working Time]\r\nNight=21:00\r\n"
                               "[Is Working]\r\nSUN=1\r\nSAT=1\r\nWED=0\r\n");
    UserRecord r;
    ASSERT_TRUE(readPatient(r, file, false));
    EXPECT_EQ(r.id, "1111-2222-3333-4444");
    EXPECT_EQ(r.name, "Noname");
    EXPECT_TRUE(r.gender);
    EXPECT_EQ(r.birth, 0.0);
    EXPECT_EQ(r.upperTarget, 180.0f);
    EXPECT_EQ(r.lowerTarget, 100.0f);
    EXPECT_EQ(r.hyperLimit, 250.0f);
    EXPECT_EQ(r.hypoLimit, 60.0f);
    // Reading keeps the time as it was typed; seconds are added on writing.
    EXPECT_EQ(r.workingTimes.Night, "21:00");
    EXPECT_EQ(r.workingTimes.BF_Lunch, "11:00");
    EXPECT_EQ(r.notWorkingTimes.Night, "22:00");
    // "WED" is no key of ours: Wednesday keeps its default.
    for (int day = 0; day < 7; ++day)
        EXPECT_TRUE(r.workingDays[day]) << day;
}

// Section and key names match in either case, and a file with bare LF line ends reads as well.
TEST_F(PatientFile, ReadsWednesdayFromWenAndBooleansAsIntegers)
{
    const QString file = write("p.Inf", "[patient info]\nsex=0\n[IS WORKING]\nwen=0\nmon=2\ntue=-1\nthu=x\n");
    UserRecord r;
    ASSERT_TRUE(readPatient(r, file, false));
    EXPECT_FALSE(r.gender);
    // Sunday and Saturday are not in the file and default to false, the weekdays to true. 2 and -1
    // count as true because they are not zero, "x" is no number and leaves Thursday's default, and
    // wen=0 switches Wednesday off.
    const std::array<bool, 7> expected = {false, true, true, false, true, true, false};
    EXPECT_EQ(r.workingDays, expected);
}

TEST_F(PatientFile, LimitsConvertBetweenUnits)
{
    // Rounding comes before the conversion: 180.4 becomes 180, then 180 / 18.01 = 9.9944. Dividing
    // first would give 10.0167.
    const QString file = write("p.Inf", "[Patient Info]\r\nUpperTarget=180.4\r\nHypoLimit=70\r\n");
    UserRecord r;
    ASSERT_TRUE(readPatient(r, file, true));
    EXPECT_FLOAT_EQ(r.upperTarget, 180.0 / 18.01);
    EXPECT_NEAR(r.upperTarget, 9.994447, 1e-6);
    // HyperLimit is not in the file, so this is the default of 500: defaults are converted like
    // values that were read.
    EXPECT_FLOAT_EQ(r.hyperLimit, 500.0 / 18.01);

    UserRecord back;
    // 9.994447 * 18.01 is just under 180, so cutting off the fraction would store 179. Rounding
    // lets limits survive a read and write in the other unit without drifting.
    back.upperTarget = 9.994447f;
    back.lowerTarget = r.lowerTarget;
    back.hyperLimit = r.hyperLimit;
    back.hypoLimit = r.hypoLimit;
    ASSERT_TRUE(writePatient(back, path("w.Inf"), true));
    const IniFile written(path("w.Inf"));
    EXPECT_EQ(written.readString("Patient Info", "UpperTarget", ""), "180");
    EXPECT_EQ(written.readString("Patient Info", "LowerTarget", ""), "100");
    EXPECT_EQ(written.readString("Patient Info", "HyperLimit", ""), "500");
    EXPECT_EQ(written.readString("Patient Info", "HypoLimit", ""), "70");

    // 180.5 + 0.5 gives 181, 79.4 + 0.5 = 79.9 gives 79, and -1.5 + 0.5 gives -1, where rounding
    // away from zero would give -2.
    UserRecord plain;
    plain.upperTarget = 180.5f;
    plain.lowerTarget = 79.4f;
    plain.hypoLimit = -1.5f; // floor(x + 0.5) rounds halves up, also below zero
    ASSERT_TRUE(writePatient(plain, path("plain.Inf"), false));
    const IniFile plainFile(path("plain.Inf"));
    EXPECT_EQ(plainFile.readString("Patient Info", "UpperTarget", ""), "181");
    EXPECT_EQ(plainFile.readString("Patient Info", "LowerTarget", ""), "79");
    EXPECT_EQ(plainFile.readString("Patient Info", "HypoLimit", ""), "-1");
}

TEST_F(PatientFile, WritesEveryFieldInOrderAndReadsItBack)
{
    UserRecord r = sample();
    r.workingTimes.BF_Breakfast = QStringLiteral("6:15"); // short forms are written long
    ASSERT_TRUE(writePatient(r, path("p.Inf"), false));
    // Comparing bytes fixes the order of sections and keys, the blank line between sections and
    // the CR LF that a new file gets.
    EXPECT_EQ(contents("p.Inf"),
              "[Patient Info]\r\n"
              "ID=1234-5678-9012-3456\r\n"
              "Name=Ann Lee\r\n"
              "Birth=1975-04-30\r\n"
              "SEX=0\r\n"
              "Model=GM 550\r\n"
              "Comment=checks_SPACE_at_SPACE_noon_NEWLINE_\r\n"
              "UpperTarget=180\r\n"
              "LowerTarget=80\r\n"
              "HyperLimit=300\r\n"
              "HypoLimit=70\r\n"
              "\r\n"
              "[Working Time]\r\n"
              "BF_Breakfast=06:15:00\r\n"
              "AF_Breakfast=08:30:00\r\n"
              "BF_Lunch=12:00:00\r\n"
              "AF_Lunch=13:45:00\r\n"
              "BF_Dinner=18:00:00\r\n"
              "AF_Dinner=20:00:00\r\n"
              "Night=23:30:00\r\n"
              "\r\n"
              "[Not Working Time]\r\n"
              "BF_Breakfast=08:00:00\r\n"
              "AF_Breakfast=08:30:00\r\n"
              "BF_Lunch=12:00:00\r\n"
              "AF_Lunch=13:45:00\r\n"
              "BF_Dinner=18:00:00\r\n"
              "AF_Dinner=20:00:00\r\n"
              "Night=00:30:00\r\n"
              "\r\n"
              "[Is Working]\r\n"
              "SUN=1\r\nMON=0\r\nTUE=1\r\nWEN=0\r\nTHU=1\r\nFRI=0\r\nSAT=1\r\n");

    // The result equals sample() and not r, whose "6:15" was lengthened on the way to the file.
    UserRecord back;
    ASSERT_TRUE(readPatient(back, path("p.Inf"), false));
    EXPECT_EQ(back, sample());
    EXPECT_EQ(decodeComment(back.comment), "checks at noon\r\n");

    UserRecord unknownBirth;
    ASSERT_TRUE(writePatient(unknownBirth, path("zero.Inf"), false));
    // The target starts with a known birth date, so the 0 must come from reading the file.
    UserRecord zero = sample();
    ASSERT_TRUE(readPatient(zero, path("zero.Inf"), false));
    EXPECT_EQ(zero.birth, 0.0);
    EXPECT_EQ(zero.workingTimes.BF_Breakfast, "05:00:00");
}

// The encoded text goes into the file as it stands in the record, and the reader gets it back
// still encoded; decoding is left to the caller.
TEST_F(PatientFile, CommentRoundTripsEncoded)
{
    UserRecord r;
    r.comment = encodeComment(QStringLiteral("two words\r\n"));
    ASSERT_TRUE(writePatient(r, path("p.Inf"), false));
    EXPECT_EQ(IniFile(path("p.Inf")).readString("Patient Info", "Comment", ""), "two_SPACE_words_NEWLINE_");
    UserRecord back;
    ASSERT_TRUE(readPatient(back, path("p.Inf"), false));
    EXPECT_EQ(decodeComment(back.comment), "two words\r\n");
}

TEST_F(PatientFile, LineBreaksCannotStartNewKeys)
{
    UserRecord r;
    // This comment was not encoded beforehand. Its line breaks must still not reach the file,
    // where "b" would begin a line of its own. A lone LF is stored as the same mark as CR LF, so
    // it comes back as CR LF.
    r.comment = QStringLiteral("a\r\nb\nc");
    ASSERT_TRUE(writePatient(r, path("p.Inf"), false));
    UserRecord back;
    ASSERT_TRUE(readPatient(back, path("p.Inf"), false));
    EXPECT_EQ(decodeComment(back.comment), "a\r\nb\r\nc");

    // A name has no encoding for line breaks, so the write is refused; otherwise the text after
    // the break would read as a SEX key.
    r.name = QStringLiteral("Ann\r\nSEX=0");
    // Taken before the call to show that the refusal leaves the existing file as it was.
    const QByteArray before = contents("p.Inf");
    EXPECT_THROW(writePatient(r, path("p.Inf"), false), GlucalogError);
    EXPECT_EQ(contents("p.Inf"), before);
}

TEST_F(PatientFile, WriteKeepsOtherKeysAndLineEnds)
{
    write("p.Inf",
          "; kept\n[Patient Info]\nID=old\nDoctor=Dr. Who\nWED=1\n\n[Clinic]\nRoom=12\n");
    // Keys already there are changed in place, so ID stays first. Missing ones go after the
    // section's last key, which puts Name behind WED. Comments, foreign keys and sections stay,
    // and new lines take the LF the file already uses.
    ASSERT_TRUE(writePatient(sample(), path("p.Inf"), false));
    const QByteArray text = contents("p.Inf");
    EXPECT_FALSE(text.contains('\r'));
    EXPECT_TRUE(text.startsWith("; kept\n[Patient Info]\nID=1234-5678-9012-3456\nDoctor=Dr. Who\nWED=1\nName=Ann Lee\n"));
    const IniFile ini(path("p.Inf"));
    EXPECT_EQ(ini.readString("Clinic", "Room", ""), "12");
    UserRecord back;
    ASSERT_TRUE(readPatient(back, path("p.Inf"), false));
    EXPECT_EQ(back, sample());
}

TEST_F(PatientFile, EmptyPathWritesNothingAndUnwritableFileThrows)
{
    EXPECT_FALSE(writePatient(sample(), QString(), false));
    // writePatient does not make a missing folder: the caller has to create it first, as
    // storePatient does below.
    EXPECT_THROW(writePatient(sample(), path("missing/p.Inf"), false), GlucalogError);
    EXPECT_FALSE(QFile::exists(path("missing/p.Inf")));
}

TEST_F(PatientFile, AFileThatCannotBeReadIsNotReplaced)
{
    // The Clinic key is not part of the record. A write that replaced the file without reading it
    // would lose that key, so a failed read has to stop the write.
    const QByteArray content = "[Patient Info]\r\nID=1234-5678-9012-3456\r\nClinic=keep\r\n";
    const QString file = write("1234-5678-9012-3456.Inf", content);
    {
        // The guard lasts for this block; the bytes are read back after it has gone.
        UnreadableFile guard(file);
        UserRecord r = sample();
        // A file that exists but cannot be read throws instead of returning false, so a caller
        // cannot take it for an unknown patient.
        EXPECT_THROW(readPatient(r, file, false), GlucalogError);
        try {
            writePatient(sample(), file, false);
            ADD_FAILURE() << "the write went through";
        } catch (const GlucalogError &e) {
            EXPECT_TRUE(e.message().contains(file)) << e.message().toStdString();
        }
    }
    QFile back(file);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), content);
}

TEST_F(PatientFile, FindsFileWhateverTheCaseOfItsName)
{
    for (const char *name : {"a.INF", "b.inf"}) {
        const QString stored = QString::fromLatin1(name);
        write(stored, "[Patient Info]\r\nName=Found\r\n");
        // The first two characters are the letter and the dot, so "a.INF" is asked for as "a.Inf"
        // and "b.inf" as "b.Inf".
        const QString asked = stored.left(2) + QStringLiteral("Inf");
        UserRecord r;
        ASSERT_TRUE(readPatient(r, path(asked), false)) << name;
        EXPECT_EQ(r.name, "Found");

        // The existing file is rewritten instead of getting a twin.
        r.name = QStringLiteral("Changed");
        ASSERT_TRUE(writePatient(r, path(asked), false));
        EXPECT_FALSE(QFile::exists(path(asked)));
        EXPECT_EQ(IniFile(path(stored)).readString("Patient Info", "Name", ""), "Changed");
    }
}

namespace {

// Sets up what a lookup needs: an existing save folder, a default file outside it, and texts by
// which a test can tell which error was raised.
class LoadByIdentifier : public PatientFile
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the paths below lie in its directory.
        PatientFile::SetUp();
        saveFolder = path("Data");
        // UserList is left out on purpose, so tests can see whether a lookup creates it.
        ASSERT_TRUE(QDir().mkdir(saveFolder));
        // 200 and 90 differ from the built-in 400 and 100, so the limits show whether this file
        // was read.
        defaultFile = write("default.Ini", "[Patient Info]\r\nUpperTarget=200\r\nLowerTarget=90\r\n");
    }

    // The file is named after the record's own identifier, because a file that names another
    // patient is refused. The result of mkdir is ignored: the folder may exist already, and a real
    // failure shows in the write.
    void storePatient(const UserRecord &r)
    {
        QDir().mkdir(saveFolder + QStringLiteral("/UserList"));
        ASSERT_TRUE(writePatient(r, patientFilePath(saveFolder, r.id), false));
    }

    // The editor's identifier decides which patient is looked up; the main window's one names the
    // record when that patient has no file.
    bool load(UserRecord &r, const QString &editorId, const QString &mainWindowId,
              const QString &folder, bool toMmol = false)
    {
        return loadPatientByIdentifier(r, editorId, mainWindowId, folder, defaultFile, toMmol, errors);
    }

    QString saveFolder;
    QString defaultFile;
    // In order: the text for an empty save folder, the heading for a folder that cannot be used,
    // the text for a file that is not the wanted patient's, and the detail for a missing save
    // folder. %1 takes the path.
    const PatientFolderErrors errors{QStringLiteral("line 175"), QStringLiteral("line 166"),
                                     QStringLiteral("no patient in %1"),
                                     QStringLiteral("no save folder %1")};
};

// Returns an empty text when nothing was thrown, so a comparison with an expected message also
// fails if the call went through. Exceptions of other types pass on to the test.
QString errorOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const GlucalogError &e) {
        return e.message();
    }
    return QString();
}

} // namespace

TEST_F(LoadByIdentifier, ReadsAnExistingPatient)
{
    storePatient(sample());
    UserRecord r;
    // The main window's identifier has no effect once the editor's patient is found, and a slash
    // at the end of the folder is accepted.
    EXPECT_TRUE(load(r, sample().id, QStringLiteral("9999-9999-9999-9999"), saveFolder + "/"));
    EXPECT_EQ(r, sample());

    EXPECT_TRUE(load(r, sample().id, QString(), saveFolder, true));
    EXPECT_FLOAT_EQ(r.upperTarget, 180.0 / 18.01);
}

TEST_F(LoadByIdentifier, UnknownPatientFallsBackToTheDefaultFile)
{
    struct Case { const char *mainWindowId; const char *expectedId; };
    // With no identifier from the main window the record gets the all-zero one, otherwise the main
    // window's. The editor's unknown identifier is kept in neither case.
    for (const Case c : {Case{"", "0000-0000-0000-0000"},
                         Case{"4444-3333-2222-1111", "4444-3333-2222-1111"}}) {
        UserRecord r = sample();
        EXPECT_FALSE(load(r, QStringLiteral("1234-0000-0000-0000"), QLatin1String(c.mainWindowId), saveFolder));
        EXPECT_EQ(r.id, QLatin1String(c.expectedId));
        EXPECT_EQ(r.name, "Noname");
        EXPECT_EQ(r.upperTarget, 200.0f);
        EXPECT_EQ(r.lowerTarget, 90.0f);
        EXPECT_EQ(r.workingTimes, TimeRecord());
    }
    // A lookup makes the UserList folder but no file for the unknown patient.
    EXPECT_TRUE(QFileInfo(saveFolder + QStringLiteral("/UserList")).isDir());
    EXPECT_FALSE(QFile::exists(patientFilePath(saveFolder, QStringLiteral("1234-0000-0000-0000"))));
}

TEST_F(LoadByIdentifier, EmptyEditorIdentifierStartsFromTheDefaultFile)
{
    // The default file names no patient: the unknown identifier is looked up.
    UserRecord unknown = sample();
    unknown.id = unknownPatientId();
    unknown.name = QStringLiteral("Walk-in");
    storePatient(unknown);
    UserRecord r;
    // The result is true because the unknown patient has a file. The main window's identifier,
    // which has none, is not looked up here.
    EXPECT_TRUE(load(r, QString(), QStringLiteral("4444-3333-2222-1111"), saveFolder));
    EXPECT_EQ(r.name, "Walk-in");

    // The default file's own identifier is looked up, and stays when it has no file.
    write("default.Ini", "[Patient Info]\r\nID=5555-0000-0000-0000\r\nUpperTarget=210\r\n");
    // The main window's identifier does not replace one that the default file supplies, unlike in
    // the fallback test above.
    EXPECT_FALSE(load(r, QString(), QStringLiteral("4444-3333-2222-1111"), saveFolder));
    EXPECT_EQ(r.id, "5555-0000-0000-0000");
    EXPECT_EQ(r.upperTarget, 210.0f);
}

TEST_F(LoadByIdentifier, AnUnreadableDefaultFileGivesTheBuiltInDefaults)
{
    // A meter's download loads its patient this way: it must not stop there.
    UnreadableFile guard(defaultFile);
    // Run in both units because the built-in limits need converting too: 400 / 18.01 is about
    // 22.21.
    for (const bool mmol : {false, true}) {
        UserRecord r = sample();
        EXPECT_NO_THROW(EXPECT_FALSE(load(r, QStringLiteral("1234-0000-0000-0000"), QString(), saveFolder, mmol)));
        EXPECT_EQ(r.id, unknownPatientId());
        EXPECT_EQ(r.name, "Noname");
        EXPECT_FLOAT_EQ(r.upperTarget, mmol ? 400 / 18.01 : 400);
        // An empty editor identifier reads the default file before any lookup, a different path to
        // the same unreadable file.
        UserRecord fresh = sample();
        EXPECT_NO_THROW(load(fresh, QString(), QString(), saveFolder, mmol));
        EXPECT_EQ(fresh.id, unknownPatientId());
    }
}

TEST_F(LoadByIdentifier, FolderProblemsRaiseTheCallersTexts)
{
    UserRecord r = sample();
    // An empty save folder is reported by its text alone, without the heading that the other
    // folder errors carry.
    EXPECT_EQ(errorOf([&] { load(r, sample().id, QString(), QString()); }), "line 175");
    // The save folder itself is not made (a drive that is not connected): the message names it.
    EXPECT_EQ(errorOf([&] { load(r, sample().id, QString(), path("gone")); }),
              "line 166\nno save folder " + path("gone"));
    EXPECT_FALSE(QFile::exists(path("gone")));

    // A file where the folder belongs cannot be used as one.
    write("Data/UserList", "");
    // Creating the folder fails because the name is taken, and the system's own text for that
    // follows the quoted path.
    EXPECT_EQ(errorOf([&] { load(r, sample().id, QString(), saveFolder); }),
              "line 166\n\"" + saveFolder + "/UserList\": " + QString::fromLocal8Bit(std::strerror(EEXIST)));
    // None of the three failed lookups changed the caller's record.
    EXPECT_EQ(r, sample());
}

TEST_F(LoadByIdentifier, RefusesIdentifiersThatAreNoFileName)
{
    // This file lies one level above UserList, where "../secret" would lead if the identifier were
    // put into a path unchecked.
    write("Data/secret.Inf", "[Patient Info]\r\nName=Outside\r\n");
    for (const char *id : {"../secret", "..", "a/b", "a\\b"}) {
        UserRecord r = sample();
        const QString message = errorOf([&] { load(r, QLatin1String(id), QString(), saveFolder); });
        EXPECT_TRUE(message.contains(QLatin1String(id))) << id << ": " << message.toStdString();
        EXPECT_EQ(r, sample()) << id;
    }
    // The identifier is refused before the lookup creates its folder, so nothing is left on disk.
    EXPECT_FALSE(QFile::exists(saveFolder + QStringLiteral("/UserList")));
}

TEST_F(LoadByIdentifier, AFileNamingAnotherPatientIsRefusedByName)
{
    // UserList/<id>.Inf and a folder's pat.Inf are both looked up by an identifier.
    const QString other = QStringLiteral("6666-0000-0000-0000");
    const QString folder = patientFolderPath(saveFolder, other, QStringLiteral("Bea"));
    ASSERT_TRUE(QDir().mkpath(folder) && QDir().mkpath(saveFolder + QStringLiteral("/UserList")));
    const QString listed = patientFilePath(saveFolder, other);
    const QString copy = patientCopyPath(folder);
    for (const QString &file : {listed, copy}) {
        // The file is named after 6666-0000-0000-0000, but the record inside carries sample()'s
        // identifier.
        ASSERT_TRUE(writePatient(sample(), file, false));
        UserRecord r;
        const QString message = errorOf([&] { readPatientAs(r, file, other, false, errors.notAPatientFile); });
        EXPECT_TRUE(message.contains(QDir::toNativeSeparators(file))) << message.toStdString();
        // The identifier is compared before the caller's record is filled, so a refusal leaves it
        // at its defaults.
        EXPECT_EQ(r, UserRecord());
    }
    UserRecord r;
    // A mismatch is an error for the lookup too: it does not fall back to the default file as for
    // an unknown patient.
    EXPECT_FALSE(errorOf([&] { load(r, other, QString(), saveFolder); }).isEmpty());

    // A file without an identifier names no patient: refused by name too; the right one reads.
    write("Data/UserList/6666-0000-0000-0000.Inf", "[Patient Info]\r\nName=Bea\r\n");
    EXPECT_EQ(errorOf([&] { readPatientAs(r, listed, other, false, errors.notAPatientFile); }),
              "no patient in " + QDir::toNativeSeparators(listed));
    EXPECT_EQ(errorOf([&] { load(r, other, QString(), saveFolder); }), "no patient in " + QDir::toNativeSeparators(listed));
    EXPECT_EQ(r, UserRecord());
    // The copy still holds sample(), so asking for that identifier succeeds although the folder is
    // named after another. What counts is the identifier inside the file, not its path.
    EXPECT_TRUE(readPatientAs(r, copy, sample().id, false, errors.notAPatientFile));
    EXPECT_EQ(r, sample());
}
