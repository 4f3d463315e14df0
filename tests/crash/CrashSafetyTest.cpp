// Every kind of save, killed with SIGKILL at each system call of the save.
//
// The binary runs itself as the saving child: `crash_tests --save-child KIND
// FOLDER STEP` makes saves 1, 2 and 3 of KIND in FOLDER and is killed just
// before system call STEP of them (counted by the file layer's step hook). The
// test first makes the same saves in a reference folder, recording each save's
// steps and the folder after it; after each kill the folder must hold, file by
// file, the state before or after the save that was cut, the program's loaders
// must read it, and the save made again must give exactly the reference folder.
// Each kill starts from a copy of the prepared folder. A rename moves files, so
// there the loaders and the save made again are the check.

#include "charts/NotesFile.h"
#include "report/ReportFiles.h"
#include "report/ui/ReportOutput.h"
#include "store/Patient.h"
#include "store/Paths.h"
#include "store/ReadingFile.h"
#include "store/SafeSave.h"
#include "store/Settings.h"
#include "store/TextTable.h"
#include "support/FileBytes.h"
#include "support/MemorySecrets.h"
#include "support/ReportSupport.h"
#include "support/TestHome.h"
#include "views/PatientEditor.h"
#include "views/PatientList.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHashFunctions>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

using namespace glucalog;

namespace {

constexpr int kSaves = 3;
const QString kId = QStringLiteral("1111-2222-3333-4444");
const QString kName = QStringLiteral("Ann Lee");
const DateTime kNow = *dt::encode(2009, 4, 1, 12, 0);

QString saveFolder(const QString &root) { return root + QStringLiteral("/Data Files"); }
QString patientFolder(const QString &root) { return patientFolderPath(saveFolder(root), kId, kName); }

// Each version differs in every file the save writes.
ReadingSet readings(int version)
{
    ReadingSet set;
    test::fillReadings(set, 40);
    for (int i = 0; i < set.count; ++i)
        set.records[size_t(i)].value = std::int16_t(set.records[size_t(i)].value + 7 * version);
    return set;
}

UserRecord patient(int version)
{
    UserRecord record = defaultPatientRecord(false);
    record.id = kId;
    record.name = kName;
    record.comment = encodeComment(QStringLiteral("version %1\r\n").arg(version));
    record.hyperLimit = float(450 + version);
    return record;
}

PatientPlaces places(const QString &root)
{
    PatientPlaces p;
    p.saveFolder = saveFolder(root);
    p.defaultPatientFile = root + QStringLiteral("/default.Ini");
    p.errors.saveFolderEmpty = QStringLiteral("no save folder");
    p.errors.folderNotCreated = QStringLiteral("no folder");
    return p;
}

void savePatient(const QString &root, int version)
{
    savePatientFiles(patient(version), places(root), PatientIdentity{kId, kName});
}

// A new name moves the patient's folder.
QString nameOf(int version) { return version % 2 ? QStringLiteral("Ann Lee-Smith") : kName; }

void renamePatient(const QString &root, int version)
{
    UserRecord record = patient(version);
    record.name = nameOf(version);
    savePatientFiles(record, places(root), PatientIdentity{kId, nameOf(version - 1)});
}

// The same meter downloaded again, with version readings more in the same days:
// each save replaces the file.
ReadingSet downloaded(int version)
{
    ReadingSet set;
    test::fillReadings(set, 40);
    for (int k = 0; k < version; ++k)
        set.records[size_t(set.count++)].takenAt = *dt::encode(2009, 3, 10, 20, k);
    return set;
}

QString saveReadings(const QString &root, int version)
{
    ReadingSet set = downloaded(version);
    return saveReadingSetForPatient(set, kId, kName, saveFolder(root), TextTable(), kNow, true);
}

// A patient with its reading file: what most saves start from.
void preparePatient(const QString &root)
{
    ASSERT_TRUE(QDir().mkpath(saveFolder(root)));
    savePatient(root, 0);
    saveReadings(root, 0);
}

// The patient list finds the patient, its reading file reads, and no temporary shows.
void loadPatientFolder(const QString &root)
{
    PatientList list;
    list.rebuild(saveFolder(root));
    ASSERT_EQ(list.patients().size(), 1);
    const PatientEntry &entry = list.patients().first();
    EXPECT_EQ(entry.id, kId);
    EXPECT_TRUE(entry.name == nameOf(0) || entry.name == nameOf(1)) << entry.name.toStdString();
    EXPECT_EQ(entry.fileCount, 1) << "the patient's readings are not where the list looks";
    const QString folder = patientFolderPath(saveFolder(root), kId, entry.name);
    UserRecord record;
    EXPECT_TRUE(readPatient(record, entry.recordFile, false));
    EXPECT_TRUE(readPatient(record, patientCopyPath(folder), false));
    EXPECT_EQ(record.id, kId);
    ReadingSet set;
    const ReadingFileLoad load = readReadingFile(set, entry.readingFile);
    EXPECT_GE(set.count, 40);
    EXPECT_EQ(load.linesNotLoaded, 0);
    for (const PatientEntry &file : listReadingFiles(entry, folder))
        EXPECT_TRUE(file.readingFile.endsWith(QLatin1String(".csv"))) << file.readingFile.toStdString();
}

AppPaths settingsPaths(const QString &root)
{
    return AppPaths{root, AppPaths::mainProgramName()};
}

// The files must not depend on the folder they are in: the reference is elsewhere.
const QString kSettingsSaveFolder = QStringLiteral("/srv/glucalog/Data Files");

SettingManager settings(int version)
{
    SettingManager s;
    s.saveFolder = kSettingsSaveFolder;
    s.hypoLimit = float(60 + version);
    s.mailSubject = QStringLiteral("Subject %1").arg(version);
    return s;
}

void saveSettings(const QString &root, int version)
{
    MemorySecrets secrets;
    PasswordVault vault(secrets);
    writeSettings(settings(version), settingsPaths(root), vault);
}

QString notesFile(const QString &root)
{
    return notesFilePath(patientFolder(root) + QStringLiteral("/20090301_20090310.csv"), NotesScreen::Trend, 0);
}

ReportJob reportJob(int version)
{
    ReportJob job;
    job.input.readings = std::make_shared<const ReadingSet>(readings(version));
    job.input.patient = patient(version);
    job.input.patientId = kId;
    job.input.datePattern = QStringLiteral("yyyy-mm-dd");
    job.input.timePattern = QStringLiteral("HH:MM");
    job.input.today = kNow;
    // One logbook page: each picture is a save of its own, and painting is the slow part.
    ReportPage page;
    page.kind = ReportPage::Kind::Logbook;
    page.rows = 30;
    page.filledRows = 30;
    page.topFactor = 3.2f;
    job.pages = {page};
    return job;
}

QString reportBase(const QString &root) { return root + QStringLiteral("/report"); }
QString reportPdf(const QString &root) { return root + QStringLiteral("/report.pdf"); }

// The PDF writer stamps the time it was made; everything else must match.
QByteArray withoutCreationTime(const QByteArray &pdf)
{
    static const QRegularExpression stamp(QStringLiteral("/CreationDate \\(D:[^)]*\\)"));
    return QString::fromLatin1(pdf).replace(stamp, QStringLiteral("/CreationDate ()")).toLatin1();
}

QByteArray asIs(const QByteArray &bytes) { return bytes; }

struct SaveKind
{
    const char *name;
    std::function<void(const QString &root)> prepare;
    std::function<void(const QString &root, int version)> save;
    std::function<void(const QString &root)> load;
    std::function<QByteArray(const QByteArray &)> comparable = asIs;
    // The save moves files: a kill may leave the old content under the new path.
    bool moves = false;
};

const std::vector<SaveKind> &saveKinds()
{
    static const std::vector<SaveKind> kinds{
        {"ReadingFile", preparePatient, [](const QString &root, int v) { saveReadings(root, v); }, loadPatientFolder},
        // Another meter of the same days each time: a file beside the others.
        {"SecondReadingFile", preparePatient,
         [](const QString &root, int v) {
             ReadingSet set = readings(v);
             saveReadingSetForPatient(set, kId, kName, saveFolder(root), TextTable(), kNow, true);
         },
         [](const QString &root) {
             PatientList list;
             list.rebuild(saveFolder(root));
             ASSERT_EQ(list.patients().size(), 1);
             const PatientEntry &entry = list.patients().first();
             for (const PatientEntry &file : listReadingFiles(entry, patientFolder(root))) {
                 ReadingSet set;
                 readReadingFile(set, file.readingFile);
                 EXPECT_EQ(set.count, 40) << file.readingFile.toStdString();
             }
         }},
        {"PatientFiles", preparePatient, savePatient, loadPatientFolder},
        {"RenamedPatient", preparePatient, renamePatient, loadPatientFolder, asIs, true},
        {"Settings", [](const QString &root) { saveSettings(root, 0); }, saveSettings,
         [](const QString &root) {
             MemorySecrets secrets;
             PasswordVault vault(secrets);
             SettingManager s;
             readSettings(s, settingsPaths(root), vault);
             EXPECT_EQ(s.saveFolder, kSettingsSaveFolder);
             EXPECT_TRUE(defaultPatientFileWarning(settingsPaths(root)).isEmpty());
         }},
        {"NotesFile",
         [](const QString &root) {
             preparePatient(root);
             writeNotesFile(notesFile(root), QStringLiteral("notes 0"));
         },
         [](const QString &root, int v) { writeNotesFile(notesFile(root), QStringLiteral("notes %1\nline 2").arg(v)); },
         [](const QString &root) {
             loadPatientFolder(root);
             EXPECT_TRUE(readNotesFile(notesFile(root)).startsWith(QLatin1String("notes ")));
         }},
        {"ReportPictures", [](const QString &root) { writeReportPictures(reportJob(0), reportBase(root)); },
         [](const QString &root, int v) { writeReportPictures(reportJob(v), reportBase(root)); },
         [](const QString &root) {
             EXPECT_EQ(QImage(reportPictureName(reportBase(root), 1)).size(), kReportPictureSize);
         }},
        {"ReportPdf", [](const QString &root) { writeReportPdf(reportJob(0), reportPdf(root), QStringLiteral("Report")); },
         [](const QString &root, int v) { writeReportPdf(reportJob(v), reportPdf(root), QStringLiteral("Report")); },
         [](const QString &root) {
             QFile pdf(reportPdf(root));
             ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
             const QByteArray bytes = pdf.readAll();
             EXPECT_TRUE(bytes.startsWith("%PDF-"));
             EXPECT_TRUE(bytes.trimmed().endsWith("%%EOF"));
         },
         withoutCreationTime},
    };
    return kinds;
}

const SaveKind *findKind(const QString &name)
{
    for (const SaveKind &kind : saveKinds()) {
        if (name == QLatin1String(kind.name))
            return &kind;
    }
    return nullptr;
}

// Every file under root by its path from root.
using Tree = std::map<QString, QByteArray>;

Tree treeOf(const QString &root)
{
    Tree tree;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        tree[path.mid(root.size() + 1)] = file.readAll();
    }
    return tree;
}

void plant(const QString &root, const Tree &tree)
{
    for (const auto &[path, bytes] : tree) {
        QFile file(root + QLatin1Char('/') + path);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()) << path.toStdString();
    }
}

std::optional<QByteArray> fileIn(const Tree &tree, const QString &path, const SaveKind &kind)
{
    const auto it = tree.find(path);
    return it == tree.end() ? std::nullopt : std::optional<QByteArray>(kind.comparable(it->second));
}

// The paths whose files differ, or that only one of the trees has.
QString differences(const Tree &a, const Tree &b, const SaveKind &kind)
{
    std::map<QString, bool> paths;
    for (const Tree *tree : {&a, &b}) {
        for (const auto &entry : *tree)
            paths[entry.first] = fileIn(a, entry.first, kind) != fileIn(b, entry.first, kind);
    }
    QStringList differ;
    for (const auto &[path, differs] : paths) {
        if (differs)
            differ << path;
    }
    return differ.join(QLatin1String(", "));
}

// The steps of the saves in the reference run, for the messages.
std::vector<QString> g_steps;
int recordStep(SaveStep step, const QString &path)
{
    static const char *const names[] = {"open",        "chmod",        "write",        "fsync", "close", "rename",
                                        "open folder", "fsync folder", "close folder", "link"};
    g_steps.push_back(QStringLiteral("%1 of %2").arg(QLatin1String(names[int(step)]), QFileInfo(path).fileName()));
    return 0;
}

int g_killAt = 0;
int g_stepsMade = 0;
int killAtStep(SaveStep, const QString &)
{
    if (++g_stepsMade == g_killAt)
        std::raise(SIGKILL);
    return 0;
}

int runChild(const QString &kindName, const QString &root, int killAt)
{
    const SaveKind *kind = findKind(kindName);
    if (!kind)
        return 2;
    g_killAt = killAt;
    setSaveStepHook(&killAtStep);
    try {
        for (int version = 1; version <= kSaves; ++version)
            kind->save(root, version);
    } catch (const GlucalogError &e) {
        qWarning("%s", qPrintable(e.message()));
        return 3;
    }
    return 0;
}

// Runs the child and waits for its end; the signal that ended it, or 0 with its exit code.
struct ChildEnd
{
    int signal = 0;
    int exitCode = 0;
};

ChildEnd runSavingChild(const SaveKind &kind, const QString &root, int killAt)
{
    const QByteArray program = QFile::encodeName(QCoreApplication::applicationFilePath());
    QByteArray args[] = {program, "--save-child", kind.name, QFile::encodeName(root), QByteArray::number(killAt)};
    char *argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(), args[4].data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) != 0) {
        ADD_FAILURE() << "could not start " << argv[0];
        return {};
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status))
        return {WTERMSIG(status), 0};
    return {0, WEXITSTATUS(status)};
}

class CrashSafety : public ::testing::TestWithParam<const char *>
{
};

TEST_P(CrashSafety, EveryFileIsTheOldOrTheNewAndTheFolderLoads)
{
    const SaveKind &kind = *findKind(QLatin1String(GetParam()));

    // The reference: the folder after each save, and where each save's steps end.
    QTemporaryDir reference;
    kind.prepare(reference.path());
    std::vector<Tree> after{treeOf(reference.path())};
    std::vector<int> lastStep{0};
    g_steps.clear();
    setSaveStepHook(&recordStep);
    for (int version = 1; version <= kSaves; ++version) {
        kind.save(reference.path(), version);
        after.push_back(treeOf(reference.path()));
        lastStep.push_back(int(g_steps.size()));
    }
    setSaveStepHook(nullptr);
    kind.load(reference.path());
    for (int version = 1; version <= kSaves; ++version)
        ASSERT_FALSE(differences(after[size_t(version)], after[size_t(version - 1)], kind).isEmpty())
            << "save " << version << " changed nothing";

    // Every step of the first save; the first, a middle and the last of the others.
    std::vector<int> killPoints;
    for (int step = 1; step <= lastStep[1]; ++step)
        killPoints.push_back(step);
    for (int version = 2; version <= kSaves; ++version) {
        const int first = lastStep[size_t(version - 1)] + 1;
        for (int step : {first, (first + lastStep[size_t(version)]) / 2, lastStep[size_t(version)]}) {
            if (step != killPoints.back())
                killPoints.push_back(step);
        }
    }

    const QRegularExpression temporary(QStringLiteral("^(.*/)?\\.(.+)\\.~glucalog\\.[0-9a-f]{16}$"));
    for (const int killAt : killPoints) {
        const int version = int(std::lower_bound(lastStep.begin(), lastStep.end(), killAt) - lastStep.begin());
        SCOPED_TRACE(QStringLiteral("killed in save %1 before step %2 (%3)")
                         .arg(version).arg(killAt).arg(g_steps[size_t(killAt - 1)]).toStdString());
        QTemporaryDir dir;
        const QString root = dir.path();
        plant(root, after[0]);

        const ChildEnd end = runSavingChild(kind, root, killAt);
        ASSERT_EQ(end.signal, SIGKILL) << "the saving process ended with code " << end.exitCode;

        const Tree &before = after[size_t(version - 1)];
        const Tree &saved = after[size_t(version)];
        const Tree now = treeOf(root);
        std::set<QString> expectedFiles;
        for (const Tree *tree : {&before, &saved}) {
            for (const auto &entry : *tree)
                expectedFiles.insert(entry.first);
        }
        for (const QString &path : kind.moves ? std::set<QString>() : expectedFiles) {
            const std::optional<QByteArray> found = fileIn(now, path, kind);
            EXPECT_TRUE(found == fileIn(before, path, kind) || found == fileIn(saved, path, kind))
                << path.toStdString() << " is neither the old nor the new file";
        }
        for (const auto &entry : now) {
            const QRegularExpressionMatch m = temporary.match(entry.first);
            // The lock of a killed save stays until the next save takes it over.
            const bool lock = QFileInfo(entry.first).fileName() == QLatin1String(kFolderLockName);
            EXPECT_TRUE(kind.moves || lock || expectedFiles.count(entry.first)
                        || (m.hasMatch() && expectedFiles.count(m.captured(1) + m.captured(2))))
                << "unexpected file " << entry.first.toStdString();
            // The next save comes after the temporary has gone stale.
            if (m.hasMatch())
                test::ageFile(root + QLatin1Char('/') + entry.first, 2 * kStaleTemporaryAge);
        }
        kind.load(root);

        // The same save again finishes the job and leaves no temporary behind.
        kind.save(root, version);
        EXPECT_EQ(differences(treeOf(root), saved, kind).toStdString(), "")
            << "the save made again differs from the reference in these files";
        if (HasFailure())
            return; // one kill's story is enough to read
    }
}

INSTANTIATE_TEST_SUITE_P(Saves, CrashSafety,
                         ::testing::Values("ReadingFile", "SecondReadingFile", "PatientFiles", "RenamedPatient",
                                           "Settings", "NotesFile",
                                           "ReportPictures", "ReportPdf"),
                         [](const auto &info) { return std::string(info.param); });

} // namespace

int main(int argc, char **argv)
{
    // Qt's PDF writer lists the fonts in hash order: a fixed seed makes the
    // file the same in the child as in the reference.
    QHashSeed::setDeterministicGlobalSeed();
    TestHome home;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The report pages need fonts, hence a GUI application in the child too.
    QGuiApplication app(argc, argv);
    if (argc == 5 && QByteArray(argv[1]) == "--save-child")
        return runChild(QString::fromLocal8Bit(argv[2]), QFile::decodeName(argv[3]), QByteArray(argv[4]).toInt());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
