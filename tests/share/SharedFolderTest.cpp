// Two computers sharing one save folder, each a process of its own, at once:
// on a local folder, and on two sshfs mounts of one folder that sshd serves on
// loopback. The binary runs itself as each computer:
// `share_tests --pc TASK SAVE_FOLDER SYNC_FOLDER ROLE`. The two take turns or
// start a round together through marker files in SYNC_FOLDER, a local folder.

#include "store/Patient.h"
#include "store/Paths.h"
#include "store/ReadingFile.h"
#include "store/SafeSave.h"
#include "store/Settings.h"
#include "store/TextTable.h"
#include "support/SshfsMounts.h"
#include "support/TestHome.h"
#include "views/PatientEditor.h"
#include "views/PatientList.h"
#include "views/PatientSession.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

using namespace glucalog;
using namespace glucalog::test;

namespace {

// Far more than any step takes, also on a loaded machine.
constexpr int kLimitMs = 240000;
// Rounds alternate between the two ways of registering: even rounds go through the editor's save,
// odd ones through a meter, so 20 gives ten of each.
constexpr int kRegistrations = 20;
constexpr int kCliRegistrations = 10;
// Counted over both computers: A takes the even turns 0 to 98, B the odd turns 1 to 99.
constexpr int kEdits = 100;
// downloadOf() uses round + 1 as the month, so this must stay at 12 or below. Nine rounds hold
// three with the same meter on both sides: 2, 5 and 8.
constexpr int kDownloadRounds = 9;

// The child processes compile in the same identifiers, so a test has to store the patient under
// one of these before it calls runBoth().
const QString kEditId = QStringLiteral("3000-0000-0000-0001");
const QString kDownloadId = QStringLiteral("3000-0000-0000-0002");
const QString kGoneId = QStringLiteral("3000-0000-0000-0003");

// Both child processes and the test work the identifier out from the round alone, so it need not
// be passed between them. Round 7 gives 2000-0000-0000-0007.
QString registrationId(int round)
{
    return QStringLiteral("2000-0000-0000-%1").arg(round, 4, 10, QLatin1Char('0'));
}

// ---- One computer ----

// The program's files of one computer: its own settings folder, the shared save folder.
struct Computer
{
    // Members are initialised in the order they are declared: paths reads home, and session takes
    // settings, paths and texts. Reordering the members would hand over objects that are not built
    // yet.
    explicit Computer(const QString &saveFolder)
        : paths{QStringLiteral(GLUCALOG_DIST_DIR), AppPaths::mainProgramName(), home.filePath(QStringLiteral("config")),
                home.filePath(QStringLiteral("data"))},
          session(settings, paths, texts)
    {
        // home is a fresh temporary folder, so its config folder does not exist until this line
        // creates it.
        QDir().mkpath(paths.configDir);
        settings.saveFolder = saveFolder;
        texts.loadLanguage(paths, 0);
    }

    // Declared first because paths is built from it. It is therefore also destroyed last, so the
    // folder is removed only after the session is gone.
    QTemporaryDir home;
    AppPaths paths;
    SettingManager settings;
    TextTable texts;
    PatientSession session;
};

// A step is done when an empty file with its name exists in the shared local folder. Markers are
// not removed, so a name can be used for one step only: using it again would let the other
// computer pass at once.
class Turns
{
public:
    Turns(const QString &folder, const QString &role) : m_folder(folder), m_role(role) {}

    // Opening for writing is enough to create the file; nothing is written, and the QFile
    // destructor closes it. Marking the same name twice changes nothing.
    void mark(const QString &name) const
    {
        QFile file(QDir(m_folder).filePath(name));
        if (!file.open(QIODevice::WriteOnly))
            throw GlucalogError(QStringLiteral("cannot mark %1").arg(name));
    }
    bool marked(const QString &name) const { return QFileInfo::exists(QDir(m_folder).filePath(name)); }
    // Polls about every half millisecond. The wanted marker is tested first, so a step that was
    // reached still counts when the other computer fails later; only a missing marker leads to the
    // checks for failure and time.
    void waitFor(const QString &name) const
    {
        const QDeadlineTimer limit(kLimitMs);
        while (!marked(name)) {
            if (limit.hasExpired() || marked(QStringLiteral("failed")))
                throw GlucalogError(QStringLiteral("%1 waited in vain for %2").arg(m_role, name));
            QThread::usleep(500);
        }
    }
    // The other one stops waiting.
    void fail() const { mark(QStringLiteral("failed")); }
    // Both computers start the round together.
    void together(const QString &round) const
    {
        // The own mark must come before the waiting, or both would wait for each other. Round
        // "register3" produces "register3-A" and "register3-B"; waiting for the own marker too
        // returns at once and keeps the code the same for both roles.
        mark(round + QLatin1Char('-') + m_role);
        waitFor(round + QStringLiteral("-A"));
        waitFor(round + QStringLiteral("-B"));
    }

private:
    QString m_folder;
    QString m_role;
};

// The same new identifier, stored by both at once: through the editor's save
// under a name of each computer's own, and as a patient met first on a meter.
void registerPatients(const QString &save, const Turns &turns, const QString &role, QTextStream &out)
{
    for (int round = 0; round < kRegistrations; ++round) {
        // A new computer for each round, so that no session state from the previous identifier
        // takes part in the race.
        Computer pc(save);
        PatientSession &session = pc.session;
        const QString id = registrationId(round);
        // Stays empty if neither a signal nor the save reports a result; the test then finds a
        // value that is neither "stored" nor "elsewhere" and fails.
        QString outcome;
        QObject::connect(&session, &PatientSession::newPatientStored, [&] { outcome = QStringLiteral("stored"); });
        QObject::connect(&session, &PatientSession::patientRegisteredElsewhere,
                         [&] { outcome = QStringLiteral("elsewhere"); });
        const bool fromMeter = round % 2 == 1;
        // The meter path starts with the placeholder name for an unknown patient, the editor path
        // with no name at all; the name there is typed in after loading.
        session.setIdentity(id, fromMeter ? unknownPatientName() : QString());
        // Everything slow, such as building the computer, is done before this point, so both sides
        // reach the load and the save as close together as possible.
        turns.together(QStringLiteral("register%1").arg(round));
        // In a meter round this is the last step: save() is not called, and the outcome comes from
        // one of the two signals connected above. In an editor round it only prepares the record
        // that is named and saved next.
        session.loadById(id);
        if (!fromMeter) {
            // The names differ so that the test can see whose registration won: the loser has to
            // print the winner's name, not its own.
            session.record().name = role == QLatin1String("A") ? QStringLiteral("Anna") : QStringLiteral("Bert");
            try {
                session.save();
                outcome = QStringLiteral("stored");
            } catch (const PatientRegisteredElsewhere &) {
                // Loading by identifier replaces the refused record with the one the other
                // computer stored, so the line printed below carries the winner's name.
                session.loadById(id);
                outcome = QStringLiteral("elsewhere");
            }
        }
        // The test splits this line at spaces and expects exactly three parts, so neither the
        // outcome nor the name may contain a space.
        out << round << ' ' << outcome << ' ' << session.record().name << '\n';
    }
}

// Turn by turn, each saves an edit of the patient it loaded before the other's
// last save: every such save must be refused; the edit then goes onto theirs.
void editInTurns(const QString &save, const Turns &turns, const QString &role, QTextStream &out)
{
    // One session lives through all turns. It keeps the state of its own last load or save, which
    // is what makes it out of date after each turn of the other computer.
    Computer pc(save);
    PatientSession &session = pc.session;
    session.loadById(kEditId);
    // Both must have loaded before A's first save. If B loaded later it would already see turn 0,
    // and its first save would rightly be accepted and be counted as missed.
    turns.together(QStringLiteral("loaded"));
    int detected = 0;
    for (int turn = (role == QLatin1String("A") ? 0 : 1); turn < kEdits; turn += 2) {
        // Turn 0 has no save before it to wait for.
        if (turn > 0)
            turns.waitFor(QStringLiteral("saved%1").arg(turn - 1));
        // Each edit is a unique token such as "A0;" or "B1;", so the test can tell from the final
        // comment which edits survived and in what order.
        const QString edit = role + QString::number(turn) + QLatin1Char(';');
        session.record().comment += edit;
        try {
            // Only turn 0 may succeed here. From turn 1 on the other computer has saved since this
            // session last loaded or saved, so getting past this line means its edit was
            // overwritten unnoticed.
            session.save();
            if (turn > 0)
                out << "missed " << turn << '\n';
        } catch (const FileChangedElsewhere &) {
            ++detected;
            // Reloading drops the local edit, so it is appended again before the second save. In
            // turn 1, B holds "B1;", is refused, reloads "A0;" and then saves "A0;B1;".
            session.reloadTheirs();
            session.record().comment += edit;
            session.save();
        }
        // Marked only after the final save of the turn, including the one after a reload, so that
        // the two computers do not save at the same moment in this task.
        turns.mark(QStringLiteral("saved%1").arg(turn));
    }
    // In a full run A reports 49 and B 50, because A's turn 0 has nothing to detect.
    out << "detected " << detected << '\n';
}

// The readings of one computer's download in a round: both download the same
// period, a different meter each, except every third round, where both read
// the same meter.
ReadingSet downloadOf(int round, const QString &role)
{
    ReadingSet set;
    // True for rounds 2, 5 and 8.
    const bool sameMeter = round % 3 == 2;
    // Round 0 starts on 1 January 2009 at 07:30, round 8 on 1 September. The result is
    // dereferenced unchecked, so the month has to be a valid one.
    const DateTime start = *dt::encode(2009, round + 1, 1, 7, 30);
    set.count = 30;
    for (int i = 0; i < set.count; ++i) {
        // A quarter of a day is six hours, so the 30 readings end 7.25 days after the start, on
        // the 8th at 13:30. Periods of different rounds therefore do not overlap.
        set.records[size_t(i)].takenAt = start + i * 0.25;
        // A's values run from 100 to 129 and B's from 300 to 329 at the same times, so a lost
        // reading can be traced to its computer. In a same-meter round both produce 100 to 129.
        set.records[size_t(i)].value = std::int16_t((sameMeter || role == QLatin1String("A") ? 100 : 300) + i);
    }
    return set;
}

// A fixed moment instead of the clock, so that both processes and the test work with the same
// download time when file names are formed.
DateTime downloadTime()
{
    return *dt::encode(2010, 1, 1, 12, 0);
}

// Saves each round's readings into the folder of the patient the test stored beforehand. The test
// only counts the printed lines; the file names help when a run fails.
void downloadTogether(const QString &save, const Turns &turns, const QString &role, QTextStream &out)
{
    Computer pc(save);
    for (int round = 0; round < kDownloadRounds; ++round) {
        ReadingSet set = downloadOf(round, role);
        turns.together(QStringLiteral("download%1").arg(round));
        const QString written = saveReadingSetForPatient(set, kDownloadId, QStringLiteral("Dora"), save, pc.texts,
                                                         downloadTime(), true);
        out << round << ' ' << QFileInfo(written).fileName() << '\n';
    }
}

// Reads the folder afresh on each call, so the answer reflects what the other computer has done by
// then. The entry is returned by value and outlives the local list; index is written only when the
// identifier is found.
std::optional<PatientEntry> listed(const QString &save, const QString &id, int *index = nullptr)
{
    PatientList list;
    list.rebuild(save);
    for (int i = 0; i < list.patients().size(); ++i) {
        if (list.patients().at(i).id == id) {
            if (index)
                *index = i;
            return list.patients().at(i);
        }
    }
    return std::nullopt;
}

// A deletes the patient that B is showing, while B opens it again and again;
// then B saves the one it showed.
void deleteWhileLoading(const QString &save, const Turns &turns, const QString &role, QTextStream &out)
{
    // A waits until B has the patient open, so that the deletion hits a record that is on show.
    if (role == QLatin1String("A")) {
        turns.waitFor(QStringLiteral("opened"));
        PatientList list;
        list.rebuild(save);
        int index = 0;
        const std::optional<PatientEntry> entry = listed(save, kGoneId, &index);
        if (!entry)
            throw GlucalogError(QStringLiteral("the patient to delete is not listed"));
        // The index was found in a different PatientList. Rebuilding this one just before the
        // deletion makes the row number refer to the same folder contents.
        list.rebuild(save);
        out << (list.deleteRow(RowRef{entry->fileCount, index}) == DeleteOutcome::Deleted ? "deleted" : "not deleted")
            << '\n';
        // Set whatever the outcome, since it is what ends B's loop.
        turns.mark(QStringLiteral("deleted"));
        return;
    }
    // Two sessions in one process: shown keeps the patient as it was before the deletion, while
    // again keeps reopening it and so takes the errors of the race.
    Computer shown(save);
    Computer again(save);
    QString warning;
    const std::optional<PatientEntry> entry = listed(save, kGoneId);
    if (!entry)
        throw GlucalogError(QStringLiteral("the patient to show is not listed"));
    shown.session.openEntry(*entry, &warning);
    turns.mark(QStringLiteral("opened"));
    int opened = 0;
    int refused = 0;
    while (!turns.marked(QStringLiteral("deleted"))) {
        try {
            // A patient no longer listed is simply not counted. One that is listed and vanishes
            // before openEntry() ends in the handler below.
            if (const std::optional<PatientEntry> now = listed(save, kGoneId)) {
                again.session.openEntry(*now, &warning);
                ++opened;
            }
        } catch (const GlucalogError &) {
            ++refused; // gone between the listing and the opening: said, not crashed
        }
    }
    // The test reads B's output by position: the counts, the listing, what the save was told, its
    // message and the state after reloading. Adding or dropping a line shifts the rest.
    out << "opened " << opened << " refused " << refused << '\n';
    out << (listed(save, kGoneId) ? "still listed" : "not listed") << '\n';
    try {
        // The file of this patient is gone by now. The save has to be refused, because writing it
        // would bring the deleted patient back.
        shown.session.save();
        out << "saved over the deletion\n";
    } catch (const FileChangedElsewhere &e) {
        out << (e.deleted() ? "told deleted" : "told changed") << '\n' << e.message() << '\n';
        // With the patient deleted there is nothing of theirs to load, and the session is expected
        // to end up with an empty identifier.
        shown.session.reloadTheirs();
        out << (shown.session.id().isEmpty() ? "no patient" : "patient kept") << '\n';
    }
}

// Runs one task and turns its result into an exit code: 0 for done, 2 for an unknown task, 3 for
// an error. The test demands 0 from both computers.
int runComputer(const QString &task, const QString &save, const QString &sync, const QString &role)
{
    QTextStream out(stdout);
    const Turns turns(sync, role);
    try {
        if (task == QLatin1String("register"))
            registerPatients(save, turns, role, out);
        else if (task == QLatin1String("edit"))
            editInTurns(save, turns, role, out);
        else if (task == QLatin1String("download"))
            downloadTogether(save, turns, role, out);
        else if (task == QLatin1String("delete"))
            deleteWhileLoading(save, turns, role, out);
        else
            return 2;
    } catch (const GlucalogError &e) {
        // Done first, so that the other computer stops at its next poll instead of waiting for its
        // full time limit.
        turns.fail();
        out.flush();
        QTextStream(stderr) << role << ": " << e.message() << '\n';
        return 3;
    }
    return 0;
}

// ---- The test side ----

enum class Where { LocalFolder, SshfsMounts };

// Stores a patient as a first computer would, before the race.
void storePatient(const QString &save, const QString &id, const QString &name)
{
    Computer pc(save);
    UserRecord record = defaultPatientRecord(false);
    record.id = id;
    record.name = name;
    savePatientFiles(record, patientPlaces(pc.settings, pc.paths, pc.texts));
}

// What both computers printed, their error output where one failed.
struct Outputs
{
    // Index 0 is computer A, index 1 computer B.
    QStringList lines[2];
};

// GoogleTest builds a new fixture for each test and parameter, so each run starts with an empty
// save folder and no old markers. The tests check the results through the folder on disk, not
// through a mount.
class SharedFolder : public ::testing::TestWithParam<Where>
{
protected:
    void SetUp() override
    {
        if (GetParam() == Where::SshfsMounts) {
            m_mounts = std::make_unique<SshfsMounts>();
            if (!m_mounts->ready())
                GTEST_SKIP() << m_mounts->skipReason().toStdString();
            m_served = m_mounts->served();
        } else {
            m_served = m_local.path();
        }
        // Created on the served side before any computer starts; both mounts then show the same
        // Data folder.
        ASSERT_TRUE(QDir().mkpath(saveFolder()));
    }

    // The save folder as the disk holds it, and as each computer reaches it.
    QString saveFolder() const { return QDir(m_served).filePath(QStringLiteral("Data")); }
    // With sshfs each computer goes through its own mount and so does not share a client with the
    // other. Locally both get the same path.
    QString saveFolderOf(int pc) const
    {
        return m_mounts ? QDir(m_mounts->mount(pc)).filePath(QStringLiteral("Data")) : saveFolder();
    }

    // Both processes are started before either is waited for. Waiting inside the first loop would
    // block forever on A, which needs B's markers to go on.
    Outputs runBoth(const QString &task)
    {
        Outputs outputs;
        QProcess pcs[2];
        for (int pc = 0; pc < 2; ++pc) {
            pcs[pc].start(QCoreApplication::applicationFilePath(),
                          {QStringLiteral("--pc"), task, saveFolderOf(pc), m_sync.path(),
                           pc == 0 ? QStringLiteral("A") : QStringLiteral("B")});
        }
        for (int pc = 0; pc < 2; ++pc) {
            // Twice the limit of a single wait, so that a child whose own wait expires can still
            // report which marker it missed.
            EXPECT_TRUE(pcs[pc].waitForFinished(2 * kLimitMs)) << "computer " << pc << " did not end";
            const QString printed = QString::fromUtf8(pcs[pc].readAllStandardOutput());
            // Skipping empty parts drops the piece after the last line break, so the list size
            // equals the number of lines printed.
            outputs.lines[pc] = printed.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            EXPECT_EQ(pcs[pc].exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(pcs[pc].exitCode(), 0) << pcs[pc].readAllStandardError().toStdString();
        }
        return outputs;
    }

    // Afterwards: no temporary or lock left anywhere, every patient file whole
    // and listed with its folder, every folder a listed patient's, every
    // reading file readable.
    void expectEverythingWhole() const
    {
        const QString save = saveFolder();
        // Hidden and system entries are included because a leftover lock or temporary file could
        // otherwise go unnoticed.
        QDirIterator all(save, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
        while (all.hasNext()) {
            const QFileInfo info(all.next());
            const QByteArray name = QFile::encodeName(info.fileName());
            EXPECT_FALSE(isSaveTemporaryName(name)) << "temporary left: " << info.filePath().toStdString();
            EXPECT_NE(info.fileName(), QLatin1String(kFolderLockName)) << "lock left: " << info.filePath().toStdString();
            if (info.suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0) {
                ReadingSet set;
                EXPECT_NO_THROW(readReadingFile(set, info.filePath())) << info.filePath().toStdString();
                EXPECT_GT(set.count, 0) << info.filePath().toStdString();
            }
        }
        // Collects the folder names that the patient files call for, so the loop at the end can
        // also find folders without a patient.
        std::set<QString> folders;
        const QDir userList(QDir(save).filePath(QStringLiteral("UserList")));
        for (const QString &file : userList.entryList(QDir::Files)) {
            UserRecord record;
            ASSERT_TRUE(readPatient(record, userList.filePath(file), false)) << file.toStdString();
            EXPECT_EQ(record.id + QStringLiteral(".Inf"), file);
            const QString folder = patientFolderPath(save, record.id, record.name);
            folders.insert(QFileInfo(folder).fileName());
            UserRecord copy;
            ASSERT_TRUE(readPatient(copy, patientCopyPath(folder), false)) << "no copy in " << folder.toStdString();
            // The copy in the patient's folder must match the listed record in full, which catches
            // a save that reached only one of the two places.
            EXPECT_EQ(copy, record) << folder.toStdString();
        }
        for (const QString &folder : QDir(save).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (folder != QLatin1String("UserList")) {
                EXPECT_TRUE(folders.count(folder)) << "folder of no listed patient: " << folder.toStdString();
            }
        }
    }

    // Created in each run, but used as the served folder only when no mounts are in play. The
    // markers go to m_sync, so their timing does not depend on sshfs.
    QTemporaryDir m_local;
    QTemporaryDir m_sync;
    std::unique_ptr<SshfsMounts> m_mounts;
    QString m_served;
};

std::string whereName(const ::testing::TestParamInfo<Where> &info)
{
    return info.param == Where::LocalFolder ? "LocalFolder" : "SshfsMounts";
}

} // namespace

TEST_P(SharedFolder, ANewIdentifierRegisteredByBothAtOnceIsStoredOnceAndLoadedByTheOther)
{
    const Outputs out = runBoth(QStringLiteral("register"));
    // Checked with ASSERT because the loop indexes both lists by round.
    ASSERT_EQ(out.lines[0].size(), kRegistrations);
    ASSERT_EQ(out.lines[1].size(), kRegistrations);
    for (int round = 0; round < kRegistrations; ++round) {
        SCOPED_TRACE(round);
        const QStringList a = out.lines[0].at(round).split(QLatin1Char(' '));
        const QStringList b = out.lines[1].at(round).split(QLatin1Char(' '));
        ASSERT_EQ(a.size(), 3);
        ASSERT_EQ(b.size(), 3);
        // One stores it, the other loads what the first stored and says so.
        EXPECT_EQ((std::set<QString>{a[1], b[1]}), (std::set<QString>{"stored", "elsewhere"}));
        EXPECT_EQ(a[2], b[2]);
        UserRecord stored;
        ASSERT_TRUE(readPatient(stored, patientFilePath(saveFolder(), registrationId(round)), false));
        EXPECT_EQ(stored.name, a[2]);
        // Exactly one folder may start with this identifier; a second one would be left from the
        // loser's name.
        EXPECT_EQ(QDir(saveFolder()).entryList({registrationId(round) + QStringLiteral("_*")}, QDir::Dirs),
                  QStringList{patientFolderName(registrationId(round), stored.name)});
    }
    expectEverythingWhole();
}

TEST_P(SharedFolder, EverySaveOverAnotherComputersEditIsRefusedAndNoEditIsLost)
{
    storePatient(saveFolder(), kEditId, QStringLiteral("Edith"));
    const Outputs out = runBoth(QStringLiteral("edit"));
    int detected = 0;
    for (const QStringList &lines : out.lines) {
        for (const QString &line : lines) {
            EXPECT_FALSE(line.startsWith(QLatin1String("missed"))) << "lost update: " << line.toStdString();
            // Nine is the length of "detected " including its space.
            if (line.startsWith(QLatin1String("detected ")))
                detected += line.mid(9).toInt();
        }
    }
    // With 100 turns this is 99, as turn 0 follows no other save.
    EXPECT_EQ(detected, kEdits - 1);
    QString edits;
    for (int turn = 0; turn < kEdits; ++turn)
        edits += (turn % 2 == 0 ? QStringLiteral("A") : QStringLiteral("B")) + QString::number(turn) + ';';
    UserRecord record;
    ASSERT_TRUE(readPatient(record, patientFilePath(saveFolder(), kEditId), false));
    // Compares the whole chain "A0;B1;A2;" and so on, so an edit that is lost, doubled or out of
    // order fails.
    EXPECT_EQ(record.comment, edits);
    expectEverythingWhole();
}

TEST_P(SharedFolder, TwoDownloadsOfOnePeriodAtOnceKeepEveryReading)
{
    storePatient(saveFolder(), kDownloadId, QStringLiteral("Dora"));
    const Outputs out = runBoth(QStringLiteral("download"));
    ASSERT_EQ(out.lines[0].size(), kDownloadRounds);
    ASSERT_EQ(out.lines[1].size(), kDownloadRounds);

    // Every reading of every download, by time and value, in the files of the folder.
    std::set<std::pair<qint64, int>> onDisk;
    std::map<QString, int> filesOfPeriod;
    const QDir folder(patientFolderPath(saveFolder(), kDownloadId, QStringLiteral("Dora")));
    for (const QString &file : folder.entryList({QStringLiteral("*.csv")}, QDir::Files)) {
        ReadingSet set;
        readReadingFile(set, folder.filePath(file));
        // Times are turned into whole minutes, 1440 to a day, so that small rounding differences
        // after reading a file do not make equal readings look different.
        for (int i = 0; i < set.count; ++i)
            onDisk.insert({qRound64(set.records[size_t(i)].takenAt * 1440), set.records[size_t(i)].value});
        // Files whose names agree in the first 17 characters are counted as one period; the check
        // below cuts its expected name in the same way.
        ++filesOfPeriod[file.left(17)];
    }
    for (int round = 0; round < kDownloadRounds; ++round) {
        SCOPED_TRACE(round);
        for (const QString role : {"A", "B"}) {
            const ReadingSet set = downloadOf(round, role);
            for (int i = 0; i < set.count; ++i)
                EXPECT_TRUE(onDisk.count({qRound64(set.records[size_t(i)].takenAt * 1440), set.records[size_t(i)].value}))
                    << role.toStdString() << " reading " << i << " lost";
        }
        // The same meter read twice keeps one file; two meters keep one each.
        ReadingSet set = downloadOf(round, QStringLiteral("A"));
        const QString period = readingFileName(set, downloadTime()).left(17);
        // Looking up a missing period inserts 0, which fails the check as well. Over all nine
        // rounds this amounts to 6 × 2 + 3 = 15 files.
        EXPECT_EQ(filesOfPeriod[period], round % 3 == 2 ? 1 : 2) << period.toStdString();
    }
    expectEverythingWhole();
}

TEST_P(SharedFolder, APatientDeletedWhileTheOtherShowsItIsToldAtItsNextSave)
{
    storePatient(saveFolder(), kGoneId, QStringLiteral("Gus"));
    // Gives the patient a reading file, so that the deletion has a filled folder to remove.
    ReadingSet set = downloadOf(0, QStringLiteral("A"));
    {
        Computer pc(saveFolder());
        saveReadingSetForPatient(set, kGoneId, QStringLiteral("Gus"), saveFolder(), pc.texts, downloadTime(), true);
    }
    const Outputs out = runBoth(QStringLiteral("delete"));
    EXPECT_EQ(out.lines[0], QStringList{"deleted"});
    ASSERT_EQ(out.lines[1].size(), 5) << out.lines[1].join('\n').toStdString();
    EXPECT_EQ(out.lines[1].at(1), "not listed");
    EXPECT_EQ(out.lines[1].at(2), "told deleted");
    EXPECT_TRUE(out.lines[1].at(3).contains(kGoneId + QStringLiteral(".Inf"))) << out.lines[1].at(3).toStdString();
    EXPECT_EQ(out.lines[1].at(4), "no patient");
    EXPECT_FALSE(QFileInfo::exists(patientFilePath(saveFolder(), kGoneId)));
    EXPECT_FALSE(QFileInfo::exists(patientFolderPath(saveFolder(), kGoneId, QStringLiteral("Gus"))));
    expectEverythingWhole();
}

// glucalog-cli on both computers stores the same new identifier under a name
// of its own at once: one stores it; the other says it cannot, exit 1, and
// stores nothing. (No meter comes: each gives up after storing.)
TEST_P(SharedFolder, GlucalogCliOnBothAtOnceStoresANewPatientOnce)
{
    QTemporaryDir homes[2];
    for (int pc = 0; pc < 2; ++pc) {
        // Each home needs its own language file and settings; the only thing the two share is the
        // save folder named in the INI.
        ASSERT_TRUE(QFile::copy(QStringLiteral(GLUCALOG_DIST_DIR "/English.lng"), homes[pc].filePath("English.lng")));
        QFile settings(homes[pc].filePath("Orvex VEV.INI"));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write("[System]\r\nSave Folder=" + QFile::encodeName(saveFolderOf(pc)) + "\r\n");
    }
    const QString names[2] = {QStringLiteral("Anna"), QStringLiteral("Bert")};
    for (int round = 0; round < kCliRegistrations; ++round) {
        SCOPED_TRACE(round);
        const QString id = QStringLiteral("4000-0000-0000-%1").arg(round, 4, 10, QLatin1Char('0'));
        QProcess cli[2];
        for (int pc = 0; pc < 2; ++pc) {
            cli[pc].start(QStringLiteral(GLUCALOG_DIST_DIR "/glucalog-cli"),
                          {QStringLiteral("--home"), homes[pc].path(), QStringLiteral("send-id"),
                           QStringLiteral("--patient"), id, QStringLiteral("--name"), names[pc],
                           QStringLiteral("--port"), homes[pc].filePath("no-meter"), QStringLiteral("--wait"),
                           QStringLiteral("1")});
        }
        int stored = 0;
        QString storedName;
        for (int pc = 0; pc < 2; ++pc) {
            ASSERT_TRUE(cli[pc].waitForFinished(kLimitMs));
            const QString out = QString::fromUtf8(cli[pc].readAllStandardOutput());
            const QString err = QString::fromUtf8(cli[pc].readAllStandardError());
            // Both end with 1, the winner for want of a meter and the loser for the taken
            // identifier. The exit code therefore does not tell them apart; the output does.
            EXPECT_EQ(cli[pc].exitCode(), 1) << err.toStdString();
            if (out.contains(QStringLiteral("Patient stored: ") + id + ' ' + names[pc])) {
                ++stored;
                storedName = names[pc];
            } else {
                EXPECT_FALSE(out.contains(QLatin1String("Patient stored"))) << out.toStdString();
                // The expected message is taken from the English text table, the language that
                // each home was given.
                EXPECT_TRUE(err.contains(Computer(saveFolder()).texts.text(TextLine::IdentifierTaken)))
                    << err.toStdString();
            }
        }
        EXPECT_EQ(stored, 1);
        UserRecord record;
        ASSERT_TRUE(readPatient(record, patientFilePath(saveFolder(), id), false));
        EXPECT_EQ(record.name, storedName);
        EXPECT_EQ(QDir(saveFolder()).entryList({id + QStringLiteral("_*")}, QDir::Dirs),
                  QStringList{patientFolderName(id, storedName)});
    }
    expectEverythingWhole();
}

INSTANTIATE_TEST_SUITE_P(Where, SharedFolder, ::testing::Values(Where::LocalFolder, Where::SshfsMounts), whereName);

int main(int argc, char **argv)
{
    TestHome home;
    QCoreApplication app(argc, argv);
    // Tested before GoogleTest starts, so a child process runs its one task and no tests. Six
    // arguments are the program name, --pc and the four values that runBoth() passes.
    if (argc == 6 && QByteArray(argv[1]) == "--pc")
        return runComputer(QString::fromLocal8Bit(argv[2]), QFile::decodeName(argv[3]), QFile::decodeName(argv[4]),
                           QString::fromLocal8Bit(argv[5]));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
