// Files at the edges: what a save may replace and remove, what a loader may read.

#include "charts/NotesFile.h"
#include "report/ReadingsCsv.h"
#include "store/Errors.h"
#include "store/IniFile.h"
#include "store/InputFile.h"
#include "store/Patient.h"
#include "store/Paths.h"
#include "store/ReadingFile.h"
#include "store/SafeSave.h"
#include "store/Settings.h"
#include "store/TextTable.h"
#include "support/FileBytes.h"
#include "support/MemorySecrets.h"
#include "support/ReportSupport.h"
#include "views/PatientEditor.h"
#include "views/PatientList.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

using namespace glucalog;
using glucalog::test::fileBytes;
using glucalog::test::writeBytes;

namespace {

// Looks at the entry itself through lstat, so a symbolic link would be reported as a link and not
// as what it leads to. The mask drops the permission bits, leaving only the kind to compare before
// and after a save. If the call fails, the test fails and the zeroed struct gives 0.
mode_t fileType(const QString &path)
{
    struct stat st = {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_mode & S_IFMT;
}

// A file system object of each kind a path may name; false when this system
// does not let the test make it.
struct Special
{
    const char *name;
    std::function<bool(const QString &)> make;
};

bool makeFifo(const QString &path) { return ::mkfifo(QFile::encodeName(path).constData(), 0644) == 0; }

// Both SpecialTarget tests run once for each entry. A maker that returns false leads to a skipped
// test, not a failed one.
const Special kSpecials[] = {
    {"Fifo", makeFifo},
    {"Device", [](const QString &path) { // a second /dev/null
         // Making a device node normally needs privileges, so an ordinary user gets false here and
         // the device case is skipped.
         return ::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0644, makedev(1, 3)) == 0;
     }},
    {"Directory", [](const QString &path) { return QDir().mkdir(path); }},
    {"Socket", [](const QString &path) {
         const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address = {};
         address.sun_family = AF_UNIX;
         const QByteArray name = QFile::encodeName(path);
         // The name must be strictly shorter than sun_path, so that a zero byte from the
         // initialiser is left to end it. With the 108 bytes Linux gives, 107 fit and 108 do not;
         // a long temporary folder can therefore make this case skip.
         if (fd < 0 || size_t(name.size()) >= sizeof address.sun_path)
             return false;
         std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
         // It is bind that creates the entry in the file system. Closing the descriptor does not
         // remove it, so the path still names a socket when the test uses it.
         const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
         ::close(fd);
         return bound;
     }},
};

// GoogleTest finds this by argument-dependent lookup and prints the name in its messages;
// otherwise it would fall back to a dump of the object's bytes.
void PrintTo(const Special &special, std::ostream *os) { *os << special.name; }

class SpecialTarget : public ::testing::TestWithParam<Special>
{
};

} // namespace

// A save replaces only a regular file: anything else is refused and stays what it was.
TEST_P(SpecialTarget, IsRefusedByASaveAndLeftAsItWas)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("out.csv"));
    if (!GetParam().make(target))
        GTEST_SKIP() << "cannot make one here";
    // Taken before the save, since a save that renamed a new file over the target would turn, say,
    // a FIFO into a regular file.
    const mode_t before = fileType(target);

    const std::string error = test::failureOf([&] { saveFileAtomically(target, "new"); });
    EXPECT_NE(error.find(target.toStdString()), std::string::npos) << error;
    EXPECT_EQ(fileType(target), before);
    // QDir lists FIFOs, sockets and devices only with the System flag; without it the target
    // itself would be missing from the list. A single entry also shows that the refused save left
    // no temporary behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{"out.csv"});
}

// And a loader reads none of them: at once, without waiting for a writer.
TEST_P(SpecialTarget, IsRefusedByALoaderAtOnce)
{
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("in.csv"));
    if (!GetParam().make(input))
        GTEST_SKIP() << "cannot make one here";
    // Opening a FIFO to read normally blocks until someone opens it to write, and nobody does
    // here. A loader that simply opened the path would hang this test rather than fail it. The
    // third argument is the wording that appears before the quoted path in the message.
    const std::string error =
        test::failureOf([&] { readInputFile(input, kReadingFileCap, QStringLiteral("the reading file")); });
    EXPECT_NE(error.find("Could not read the reading file \"" + input.toStdString() + "\""), std::string::npos)
        << error;
}

// The generator turns each name into the end of a test name, so the names must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, SpecialTarget, ::testing::ValuesIn(kSpecials),
                         [](const auto &info) { return std::string(info.param.name); });

// Endless and huge inputs are refused, naming the file and, for a file, the limit.
TEST(InputFile, EndlessAndHugeInputsAreRefusedByTheirSize)
{
    QTemporaryDir dir;
    const QString sparse = dir.filePath(QStringLiteral("sparse.csv"));
    {
        QFile f(sparse);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Growing an empty file leaves a hole, which takes hardly any disk space where the file
        // system supports sparse files. The LL suffix matters: 3 << 30 does not fit in a 32-bit
        // int.
        ASSERT_TRUE(f.resize(3LL << 30)); // 3 GiB of nothing
    }
    const QString justOver = dir.filePath(QStringLiteral("over.csv"));
    // One byte past the cap, the smallest size that must be refused; the file of exactly the cap
    // further down must load whole, so the limit is inclusive.
    writeBytes(justOver, QByteArray(int(kReadingFileCap) + 1, 'x'));
    // An endless device has no size worth checking, so it is refused by its kind. The empty
    // description leaves just the quoted path after "Could not read".
    EXPECT_EQ(test::failureOf([&] { readInputFile(QStringLiteral("/dev/zero"), kReadingFileCap, QString()); }),
              "Could not read \"/dev/zero\": it is not a regular file");
    for (const QString &path : {sparse, justOver}) {
        SCOPED_TRACE(path.toStdString());
        const std::string error = test::failureOf([&] { readInputFile(path, kReadingFileCap, QString()); });
        EXPECT_EQ(error, QStringLiteral("Could not read \"%1\": it is larger than 1 MiB, the limit for this kind "
                                        "of file")
                             .arg(path)
                             .toStdString());
    }
    const QString atTheCap = dir.filePath(QStringLiteral("full.csv"));
    writeBytes(atTheCap, QByteArray(int(kReadingFileCap), 'x'));
    EXPECT_EQ(readInputFile(atTheCap, kReadingFileCap, QString()).size(), kReadingFileCap);
}

// Every loader of outside files goes through the same door.
TEST(InputFile, EveryLoaderRefusesAFifo)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("pipe"));
    // An assertion, because without the FIFO the checks below would be about an absent file.
    ASSERT_TRUE(makeFifo(fifo));
    ReadingSet set;
    EXPECT_NE(test::failureOf([&] { readReadingFile(set, fifo); }).find("not a regular file"), std::string::npos);
    // The loaders report the refusal in different ways: IniFile through a flag the caller has to
    // ask for, readPatient by returning false, and the others by an error that says the path is
    // not a regular file.
    EXPECT_TRUE(IniFile(fifo).unreadable());
    UserRecord record;
    EXPECT_FALSE(readPatient(record, fifo, false)); // no patient file: the caller says which it looked for
    TextTable texts;
    EXPECT_NE(test::failureOf([&] { texts.loadFile(fifo); }).find("not a regular file"), std::string::npos);
    EXPECT_NE(test::failureOf([&] { readNotesFile(fifo); }).find("not a regular file"), std::string::npos);
}

namespace {

// Files of the user's beside the save's target, named like the temporaries of old.
const QStringList kNeighbours{"report.pdf.backup", "d.csv.orig01", "pat.Inf.v2copy", "pat.Inf.Ab12Cd",
                              "20090301_20090310.csv.zz9YY8", "Orvex VEV.INI.bak001", "default.Ini.Qw3rTy"};

// The name is also a key: kPlantedLinks picks its save by it, and the test of a linked save folder
// chooses kinds by it. Renaming an entry means changing those places too.
struct SaveKind
{
    const char *name;
    // Saves into folder (the save folder's patient folder where the kind has one);
    // returns the folder the save wrote in.
    std::function<QString(const QString &root)> save;
};

// The same identifier is spelled out in the PATIENT macro and in the expected paths below, so they
// have to change together.
const QString kId = QStringLiteral("1234-5678-9012-3456");

PatientPlaces placesIn(const QString &root)
{
    PatientPlaces p;
    p.saveFolder = root;
    p.defaultPatientFile = root + QStringLiteral("/default.Ini");
    p.errors.saveFolderEmpty = QStringLiteral("no save folder");
    p.errors.folderNotCreated = QStringLiteral("no folder");
    return p;
}

// Starts from the default record so that its limits pass the check made on saving. Identifier and
// name together give the folder "1234-5678-9012-3456_Ann Lee".
UserRecord annLee()
{
    UserRecord record = defaultPatientRecord(false);
    record.id = kId;
    record.name = QStringLiteral("Ann Lee");
    return record;
}

// Each save must be repeatable in the same root and return the same folder, because EverySave runs
// it twice and puts files in that folder between the runs.
const SaveKind kSaveKinds[] = {
    {"AnyFile", [](const QString &root) {
         saveFileAtomically(root + QStringLiteral("/pat.Inf"), "x");
         return root;
     }},
    {"ReadingFile", [](const QString &root) {
         ReadingSet set;
         test::fillReadings(set, 8);
         // The file's name does not follow the date passed here: with these eight readings the
         // tests below expect 20090301_20090302.csv, although the date is 1 April 2009.
         const QString file = saveReadingSetForPatient(set, kId, QStringLiteral("Ann Lee"), root, TextTable(),
                                                       *dt::encode(2009, 4, 1), true);
         return QFileInfo(file).absolutePath();
     }},
    {"PatientFiles", [](const QString &root) {
         savePatientFiles(annLee(), placesIn(root), std::nullopt);
         return patientFolderPath(root, kId, QStringLiteral("Ann Lee"));
     }},
    {"Settings", [](const QString &root) {
         MemorySecrets secrets;
         PasswordVault vault(secrets);
         writeSettings(SettingManager(), AppPaths{root, AppPaths::mainProgramName()}, vault);
         return root;
     }},
    {"Csv", [](const QString &root) {
         ReadingSet set;
         test::fillReadings(set, 8);
         saveReadingsCsv(set, root + QStringLiteral("/d.csv"));
         return root;
     }},
    {"Notes", [](const QString &root) {
         writeNotesFile(root + QStringLiteral("/20090301_20090310.csv.txt"), QStringLiteral("note"));
         return root;
     }},
    {"PatientNotes", [](const QString &root) {
         const QString folder = patientFolderPath(root, kId, QStringLiteral("Ann Lee"));
         // The result is ignored on purpose: on a second save the folder is already there, and in
         // the link tests a link may stand in its place, which mkdir leaves alone. Only the last
         // level is made, so root must exist.
         QDir().mkdir(folder);
         // For this screen and index the notes path ends in .D24 in place of .csv, which is the
         // name the NotesFile row of kPlantedLinks relies on.
         writeNotesFile(notesFilePath(folder + QStringLiteral("/20090301_20090310.csv"), NotesScreen::Trend, 0),
                        QStringLiteral("note"));
         return folder;
     }},
};

void PrintTo(const SaveKind &kind, std::ostream *os) { *os << kind.name; }

class EverySave : public ::testing::TestWithParam<SaveKind>
{
};

} // namespace

// No save takes a user's file for its own temporary, whatever its name.
TEST_P(EverySave, LeavesBackupNamedNeighbours)
{
    QTemporaryDir dir;
    const QString folder = GetParam().save(dir.path()); // makes the folder the next save writes in
    // Each name ends in a dot and six characters, the shape of a common temporary file name.
    // "pat.Inf.Ab12Cd", for one, looks just like a leftover from saving pat.Inf, so a clean-up
    // that went by that pattern would delete it.
    for (const QString &name : kNeighbours) {
        writeBytes(folder + QLatin1Char('/') + name, "the user's");
        // Twice the stale age, so the neighbours cannot survive merely for being too recent to
        // clear away.
        test::ageFile(folder + QLatin1Char('/') + name, 2 * kStaleTemporaryAge);
    }
    // If the second save wrote in another folder, the neighbours would be untouched for the wrong
    // reason and the test would prove nothing.
    ASSERT_EQ(GetParam().save(dir.path()), folder);
    for (const QString &name : kNeighbours)
        EXPECT_EQ(fileBytes(folder + QLatin1Char('/') + name), "the user's") << name.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Kinds, EverySave, ::testing::ValuesIn(kSaveKinds),
                         [](const auto &info) { return std::string(info.param.name); });

namespace {

// A link planted in the save folder where the program keeps a file, or as the
// folder it keeps it in, pointing outside the save folder.
struct PlantedLink
{
    const char *name;
    // A path the chosen save writes to, or a folder on the way to it. If the save did not use that
    // path it would succeed, and the test would report that it saved through the link.
    const char *link;     // from the save folder
    bool toFolder;        // the link leads to a folder, else to a file
    const char *saveKind; // a kind of kSaveKinds
};

void PrintTo(const PlantedLink &c, std::ostream *os) { *os << c.name; }

class LinkInSaveFolder : public ::testing::TestWithParam<PlantedLink>
{
};

// A macro and not a constant, because adjacent string literals are joined at compile time: PATIENT
// "/pat.Inf" becomes one literal that fits a const char pointer.
#define PATIENT "1234-5678-9012-3456_Ann Lee"

const PlantedLink kPlantedLinks[] = {
    {"ReadingFile", PATIENT "/20090301_20090302.csv", false, "ReadingFile"},
    {"PatientFolderOfReadings", PATIENT, true, "ReadingFile"},
    {"PatientFile", "UserList/1234-5678-9012-3456.Inf", false, "PatientFiles"},
    {"PatientCopy", PATIENT "/pat.Inf", false, "PatientFiles"},
    {"UserListFolder", "UserList", true, "PatientFiles"},
    {"PatientFolderOfPatientFiles", PATIENT, true, "PatientFiles"},
    {"NotesFile", PATIENT "/20090301_20090310.D24", false, "PatientNotes"},
    {"PatientFolderOfNotes", PATIENT, true, "PatientNotes"},
};

#undef PATIENT

} // namespace

// No file the program keeps in the save folder is written through a link: the
// save is refused naming the link, the link stays, and nothing outside changes.
TEST_P(LinkInSaveFolder, IsRefusedNamingItAndLeftAsItIs)
{
    const PlantedLink &c = GetParam();
    QTemporaryDir dir;
    const QString save = dir.filePath(QStringLiteral("Data Files"));
    const QString outside = dir.filePath(QStringLiteral("elsewhere"));
    const QString link = save + QLatin1Char('/') + QLatin1String(c.link);
    // Makes only the parent of the link, since the link's own place must be free. For a file in
    // the patient's folder that includes the patient's folder; for the patient's folder itself it
    // is just the save folder.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(link).path()));
    ASSERT_TRUE(QDir().mkpath(outside));
    // A folder link leads to the outside folder itself, so anything written through it would show
    // up as a new entry there. A file link leads to a file with known content, so an overwrite
    // shows in its bytes.
    const QString target = c.toFolder ? outside : outside + QStringLiteral("/victim");
    if (!c.toFolder)
        writeBytes(target, "someone else's");
    // The first argument is what the link points to, the second is where the link is made.
    ASSERT_TRUE(QFile::link(target, link));
    const auto outsideEntries = [&] {
        return QDir(outside).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    // Taken after the victim file is written, so that it counts as part of the starting state.
    const QStringList before = outsideEntries();

    // The names are wrapped because comparing two const char pointers with == would compare
    // addresses, not text.
    const auto kind = std::find_if(std::begin(kSaveKinds), std::end(kSaveKinds), [&](const SaveKind &k) {
        return QLatin1String(k.name) == QLatin1String(c.saveKind);
    });
    ASSERT_NE(kind, std::end(kSaveKinds));
    // Three outcomes are told apart: a save that returns went through the link, LinkRefused must
    // name the link, and any other GlucalogError means the save failed for a reason this test is
    // not about. Handlers are tried in order, so LinkRefused stands before the general one.
    try {
        kind->save(save);
        ADD_FAILURE() << "saved through the link";
    } catch (const LinkRefused &e) {
        EXPECT_TRUE(e.message().contains(link)) << e.what();
    } catch (const GlucalogError &e) {
        ADD_FAILURE() << "refused for another reason: " << e.what();
    }
    // A save that renamed its new file over the link would leave a regular file here, whose link
    // target is empty.
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), target);
    EXPECT_EQ(outsideEntries(), before);
    if (!c.toFolder) {
        EXPECT_EQ(fileBytes(target), "someone else's");
    }
}

INSTANTIATE_TEST_SUITE_P(Places, LinkInSaveFolder, ::testing::ValuesIn(kPlantedLinks),
                         [](const auto &info) { return std::string(info.param.name); });

// The save folder itself is the user's choice and may be a link; so may a file the user names.
TEST(LinkInSaveFolder, TheSaveFolderItselfAndTheUsersOwnFilesMayBeLinks)
{
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("share"));
    ASSERT_TRUE(QDir().mkpath(real));
    const QString save = dir.filePath(QStringLiteral("Data Files"));
    ASSERT_TRUE(QFile::link(real, save));
    // The kinds that write into a patient's folder or UserList.
    for (const SaveKind &kind : kSaveKinds) {
        // The other kinds write straight into the root, so they would say nothing about the
        // folders below a linked save folder.
        const QLatin1String name(kind.name);
        if (name == QLatin1String("ReadingFile") || name == QLatin1String("PatientFiles")
            || name == QLatin1String("PatientNotes")) {
            EXPECT_NO_THROW(kind.save(save)) << kind.name;
        }
    }
    // Checked through the real folder and not through the link, to show that the files arrived
    // where the link leads.
    EXPECT_TRUE(QFileInfo::exists(real + QStringLiteral("/1234-5678-9012-3456_Ann Lee/20090301_20090302.csv")));

    const QString exported = dir.filePath(QStringLiteral("export.csv"));
    writeBytes(real + QStringLiteral("/mine.csv"), "old");
    ASSERT_TRUE(QFile::link(real + QStringLiteral("/mine.csv"), exported));
    ReadingSet set;
    test::fillReadings(set, 8);
    saveReadingsCsv(set, exported);
    // Both checks are needed: the link must survive, so it was not replaced by a file, and the
    // file behind it must have changed, so the export was written there.
    EXPECT_TRUE(QFileInfo(exported).isSymLink());
    EXPECT_NE(fileBytes(real + QStringLiteral("/mine.csv")), "old");
}

// Two saves of one file at once, as two processes or two computers on a shared
// folder make them: every save succeeds and the file is whole, one of the two.
TEST(SafeSaveTogether, TwoSavesOfOneFileAtOnceBothSucceed)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Orvex VEV.INI"));
    // The two contents differ in length and in every byte, so a mixed or cut file equals neither.
    // A short save over a long one without truncation, for example, would leave 4096 a's followed
    // by 4096 b's.
    const QByteArray a(4096, 'a');
    const QByteArray b(8192, 'b');
    // Both threads count here, so the counter has to be atomic.
    std::atomic<int> failures{0};
    const auto saver = [&](const QByteArray &bytes) {
        for (int i = 0; i < 150; ++i) {
            // An exception that leaves a thread's function ends the whole process, so a failed
            // save is caught and counted, and the count is checked after the threads are joined.
            try {
                saveFileAtomically(file, bytes);
            } catch (const GlucalogError &) {
                ++failures;
            }
        }
    };
    std::thread first(saver, a);
    std::thread second(saver, b);
    // Both joins come before the counter and the file are read, and before the locals the lambda
    // captured by reference go away.
    first.join();
    second.join();
    EXPECT_EQ(failures.load(), 0);
    const QByteArray now = fileBytes(file);
    EXPECT_TRUE(now == a || now == b);
    // After 300 saves only the target is left, so neither thread's temporaries stayed behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Orvex VEV.INI"});
}

// The longest legal names save; the temporary's name is cut to fit.
TEST(SafeSaveTogether, TheLongestLegalNameSaves)
{
    QTemporaryDir dir;
    // Both names are 255 bytes, the usual limit for one name: 251 + 4 for the first, and 125
    // two-byte letters plus 5 for the second. The second has only 130 characters, so cutting the
    // temporary's name has to count encoded bytes, not characters.
    for (const QString &name : {QString(251, QLatin1Char('a')) + QStringLiteral(".csv"),
                                QString(125, QChar(0xE9)) + QStringLiteral("x.pdf")}) {
        ASSERT_EQ(QFile::encodeName(name).size(), 255);
        saveFileAtomically(dir.filePath(name), "whole");
        EXPECT_EQ(fileBytes(dir.filePath(name)), "whole");
    }
}

namespace {

struct LimitsCase
{
    const char *name;
    const char *lines; // in "[Patient Info]"
    // True when all four limits must fall back to the defaults with a warning; false when the file
    // is accepted without one.
    bool defaults;
};

// The limits must lie between 10 and 600 and run hypo, lower, upper, hyper without going down;
// equal neighbours are allowed. So 5 and 601 fail on range, and a lower target of 200 with an
// upper of 150 fails on order. A missing, empty or wordy value counts as not given and brings no
// warning. A number too large or too small for a double must not be treated that way: 1e400 turned
// into a default would hide behind three plausible limits.
const LimitsCase kLimitsCases[] = {
    {"Plausible", "HypoLimit=70\r\nLowerTarget=80\r\nUpperTarget=180\r\nHyperLimit=250\r\n", false},
    {"EqualEnds", "HypoLimit=70\r\nLowerTarget=70\r\nUpperTarget=250\r\nHyperLimit=250\r\n", false},
    {"MissingAndEmptyKeys", "HypoLimit=\r\nUpperTarget=180\r\n", false},
    {"Nan", "HypoLimit=nan\r\nLowerTarget=80\r\nUpperTarget=180\r\nHyperLimit=250\r\n", true},
    {"Inf", "HypoLimit=70\r\nLowerTarget=inf\r\nUpperTarget=180\r\nHyperLimit=250\r\n", true},
    {"Huge", "HypoLimit=70\r\nLowerTarget=80\r\nUpperTarget=1e308\r\nHyperLimit=250\r\n", true},
    {"Inverted", "HypoLimit=99999\r\nLowerTarget=300\r\nUpperTarget=-50\r\nHyperLimit=250\r\n", true},
    {"TargetsCrossed", "HypoLimit=60\r\nLowerTarget=200\r\nUpperTarget=150\r\nHyperLimit=250\r\n", true},
    {"HypoAboveLower", "HypoLimit=90\r\nLowerTarget=80\r\nUpperTarget=180\r\nHyperLimit=250\r\n", true},
    {"HyperBelowUpper", "HypoLimit=70\r\nLowerTarget=80\r\nUpperTarget=180\r\nHyperLimit=170\r\n", true},
    {"BelowAMeter", "HypoLimit=5\r\nLowerTarget=80\r\nUpperTarget=180\r\nHyperLimit=250\r\n", true},
    {"AboveAMeter", "HypoLimit=70\r\nLowerTarget=80\r\nUpperTarget=180\r\nHyperLimit=601\r\n", true},
    // Each of these reads as plausible when the key takes its default instead.
    {"BeyondADouble", "HypoLimit=70\r\nLowerTarget=80\r\nUpperTarget=1e400\r\nHyperLimit=500\r\n", true},
    {"BeyondADoubleNegative", "HypoLimit=70\r\nLowerTarget=80\r\nUpperTarget=180\r\nHyperLimit=-1e400\r\n", true},
    {"BelowADouble", "HypoLimit=1e-400\r\nLowerTarget=80\r\nUpperTarget=180\r\nHyperLimit=250\r\n", true},
    {"TooManyDigits", "HypoLimit=70\r\nLowerTarget=80\r\nUpperTarget=180\r\nHyperLimit=1"
                      "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
                      "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
                      "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
                      "000000000000000000000000000000000000000\r\n", true},
    {"WordsAreNoNumbers", "HypoLimit=low\r\nLowerTarget=80\r\nUpperTarget=1e2x\r\nHyperLimit=500\r\n", false},
};

void PrintTo(const LimitsCase &limits, std::ostream *os) { *os << limits.name; }

class HostileLimits : public ::testing::TestWithParam<LimitsCase>
{
};

} // namespace

// Hostile numbers take the defaults, all four, with one warning naming the file;
// the patient file and the settings read them alike.
TEST_P(HostileLimits, GiveTheDefaultsWithAWarning)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("default.Ini"));
    writeBytes(file, QByteArray("[Patient Info]\r\n") + GetParam().lines);

    UserRecord record;
    QString warning;
    // The file has no ID line and is still read, with bad limits too: they change the values and
    // set the warning, but do not make the read fail.
    ASSERT_TRUE(readPatient(record, file, false, &warning));
    // The folder is the one holding default.Ini, so readSettings and defaultPatientFileWarning
    // work from the same file as readPatient above.
    const AppPaths paths{dir.path(), AppPaths::mainProgramName()};
    SettingManager settings;
    MemorySecrets secrets;
    PasswordVault vault(secrets);
    readSettings(settings, paths, vault, KeyringRead::Skip);
    const std::array<float, 4> fromSettings{settings.hypoLimit, settings.lowerTarget, settings.upperTarget,
                                            settings.hyperLimit};
    const std::array<float, 4> fromPatient{record.hypoLimit, record.lowerTarget, record.upperTarget, record.hyperLimit};
    EXPECT_EQ(fromSettings, fromPatient);
    if (GetParam().defaults) {
        // A default-constructed record supplies the expected values. One bad limit discards the
        // good ones beside it, so the result is never a mix of file values and defaults.
        const UserRecord d;
        EXPECT_EQ(fromPatient, (std::array<float, 4>{d.hypoLimit, d.lowerTarget, d.upperTarget, d.hyperLimit}));
        EXPECT_NE(warning.indexOf(file), -1) << warning.toStdString();
        EXPECT_EQ(defaultPatientFileWarning(paths), warning);
    } else {
        EXPECT_TRUE(warning.isEmpty()) << warning.toStdString();
        EXPECT_TRUE(defaultPatientFileWarning(paths).isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Files, HostileLimits, ::testing::ValuesIn(kLimitsCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The editor and the settings screen store no such limits; a whole number is
// made of any float without undefined behaviour.
TEST(HostileLimits, AreNotStoredAndConvertSafely)
{
    QTemporaryDir dir;
    UserRecord record = annLee();
    // Both rules are broken at once: the targets are crossed, and -50 is below 10.
    record.lowerTarget = 300;
    record.upperTarget = -50;
    EXPECT_NE(test::failureOf([&] { savePatientFiles(record, placesIn(dir.path()), std::nullopt); })
                  .find("between 10 and 600"),
              std::string::npos);
    // An empty folder shows that the limits are checked before any folder or file is made.
    EXPECT_TRUE(QDir(dir.path()).isEmpty());

    SettingManager settings;
    settings.hypoLimit = 99999;
    MemorySecrets secrets;
    PasswordVault vault(secrets);
    EXPECT_NE(test::failureOf([&] { writeSettings(settings, AppPaths{dir.path(), AppPaths::mainProgramName()}, vault); })
                  .find("between 10 and 600"),
              std::string::npos);
    EXPECT_TRUE(QDir(dir.path()).isEmpty());

    // Converting a float outside the range of int is undefined in C++, so these cases are settled
    // first: NaN gives 0, and values too large or too small give the nearest end of the int range.
    // -3e38 is finite, so testing for infinity alone would not catch it.
    EXPECT_EQ(thresholdMgdl(std::numeric_limits<float>::quiet_NaN(), false), 0);
    EXPECT_EQ(thresholdMgdl(std::numeric_limits<float>::infinity(), true), std::numeric_limits<int>::max());
    EXPECT_EQ(thresholdMgdl(-3e38f, false), std::numeric_limits<int>::min());
}

namespace {

QByteArray noise(bool printable)
{
    QByteArray bytes;
    // The seed must not be zero, because shifts and exclusive-ors of zero stay zero.
    quint32 x = 88172645u; // xorshift: the same bytes every run
    while (bytes.size() < 4096) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        const char c = char(x);
        // Bytes of 0x80 and above are dropped whether char is signed or not: they are either
        // negative or not below 0x7F. Newlines are kept so that the printable noise has lines for
        // a parser to read. Dropped bytes do not count towards the 4096.
        if (!printable || (c >= ' ' && c < 0x7F) || c == '\n')
            bytes += c;
    }
    return bytes;
}

struct NoPatientCase
{
    const char *name;
    QByteArray content;
};

// The hand-written cases come close to a real patient: one has a full identifier but in the wrong
// section, one has valid data without an ID line, and one has the ID key with nothing after it.
const NoPatientCase kNoPatientCases[] = {
    {"RandomBytes", noise(false)},
    {"PrintableNoise", noise(true)},
    {"Empty", ""},
    {"OtherSectionsOnly", "[Working Time]\r\nID=1234-5678-9012-3456\r\nName=Ann Lee\r\n"},
    {"NoIdentifier", "[Patient Info]\r\nName=Ann Lee\r\nUpperTarget=180\r\n"},
    {"EmptyIdentifier", "[Patient Info]\r\nID=\r\nName=Ann Lee\r\n"},
};

void PrintTo(const NoPatientCase &c, std::ostream *os) { *os << c.name; }

class FileNamingNoPatient : public ::testing::TestWithParam<NoPatientCase>
{
};

} // namespace

// A patient's own file that names no patient is no patient: the list leaves it
// out, and a load by identifier refuses it, naming it, rather than taking a
// made-up patient from it.
TEST_P(FileNamingNoPatient, IsRefusedByEveryLoaderNamingIt)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("UserList")));
    // The place where a patient's own file belongs, UserList and the identifier with .Inf, so both
    // the list and the load by identifier come across it.
    const QString listed = patientFilePath(root, kId);
    writeBytes(listed, GetParam().content);
    const QString notAPatient = TextTable().text(TextLine::NotAPatientFile);

    PatientList list;
    list.rebuild(root);
    EXPECT_TRUE(list.patients().isEmpty());
    // The file is left out of the patients but not passed over in silence: it is reported exactly
    // once, by its full path.
    ASSERT_EQ(list.refusedFiles(), QStringList{listed});
    const QString refusal = patientFileRefusal(listed, notAPatient);
    EXPECT_NE(refusal.indexOf(listed), -1) << refusal.toStdString();

    UserRecord record = annLee();
    // The record starts with real values and is compared at the end, so a load that cleared or
    // half filled it before failing would be noticed.
    const UserRecord before = record;
    EXPECT_EQ(test::failureOf([&] { readPatientAs(record, listed, kId, false, notAPatient); }),
              refusal.toStdString());
    // The load by identifier takes its wording from the places' errors, so the text is set there
    // to get the same refusal as from readPatientAs.
    PatientPlaces places = placesIn(root);
    places.errors.notAPatientFile = notAPatient;
    EXPECT_EQ(test::failureOf([&] {
                  loadPatientByIdentifier(record, kId, kId, root, places.defaultPatientFile, false, places.errors);
              }),
              refusal.toStdString());
    EXPECT_EQ(record, before);

    // The counterpart at the same path: a proper patient file is accepted, which shows that the
    // content and not the location caused the refusal. The second rebuild must also drop the
    // earlier refusal rather than add to it.
    ASSERT_TRUE(QFile::remove(listed));
    writePatient(annLee(), listed, false);
    EXPECT_TRUE(patientFileRefusal(listed, notAPatient).isEmpty());
    list.rebuild(root);
    EXPECT_EQ(list.patients().size(), 1);
    EXPECT_TRUE(list.refusedFiles().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Files, FileNamingNoPatient, ::testing::ValuesIn(kNoPatientCases),
                         [](const auto &info) { return std::string(info.param.name); });
