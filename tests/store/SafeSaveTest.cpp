#include "store/Errors.h"
#include "store/SafeSave.h"

#include "support/FileBytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <sys/stat.h>

using namespace glucalog;

using glucalog::test::ageFile;
using glucalog::test::fileBytes;
using glucalog::test::writeBytes;

namespace {

// Records the steps of a save, or fails the one numbered failAt (from 1).
struct StepRecorder
{
    static inline std::vector<SaveStep> steps;
    static inline int failAt = 0;
    static int hook(SaveStep step, const QString &)
    {
        steps.push_back(step);
        return int(steps.size()) == failAt ? ENOSPC : 0;
    }
    explicit StepRecorder(int fail)
    {
        steps.clear();
        failAt = fail;
        setSaveStepHook(&hook);
    }
    ~StepRecorder() { setSaveStepHook(nullptr); }
};

class SafeSave : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("Orvex VEV.INI"));
    QStringList entries() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }
};

} // namespace

// Whichever call of the save fails: the failure names the file and the reason;
// before the rename the old file stays whole, after it the new one; no temporary is left.
TEST_F(SafeSave, FailureAtEveryStepKeepsOneWholeFileAndNoTemporary)
{
    writeBytes(file, "old");
    std::vector<SaveStep> all;
    {
        StepRecorder record(0);
        saveFileAtomically(file, "new contents");
        all = record.steps;
    }
    ASSERT_EQ(all, (std::vector<SaveStep>{SaveStep::Open, SaveStep::Chmod, SaveStep::Write, SaveStep::Sync,
                                          SaveStep::Close, SaveStep::Rename, SaveStep::OpenFolder,
                                          SaveStep::SyncFolder, SaveStep::CloseFolder}));

    for (int failAt = 1; failAt <= int(all.size()); ++failAt) {
        SCOPED_TRACE(failAt);
        writeBytes(file, "old");
        StepRecorder record(failAt);
        try {
            saveFileAtomically(file, "new contents");
            ADD_FAILURE() << "no failure reported";
        } catch (const GlucalogError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Could not write \"%1\": %2").arg(file, QString::fromLocal8Bit(std::strerror(ENOSPC))));
        }
        const bool renamed = all[size_t(failAt - 1)] > SaveStep::Rename;
        EXPECT_EQ(fileBytes(file), renamed ? "new contents" : "old");
        EXPECT_EQ(entries(), QStringList{"Orvex VEV.INI"});
    }
}

TEST_F(SafeSave, NewFileAndMissingFolder)
{
    saveFileAtomically(file, "first");
    EXPECT_EQ(fileBytes(file), "first");

    const QString lost = dir.filePath(QStringLiteral("gone/pat.Inf"));
    try {
        saveFileAtomically(lost, "x", QStringLiteral("the reading file"));
        ADD_FAILURE() << "no failure reported";
    } catch (const GlucalogError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Could not write the reading file \"%1\": %2")
                                   .arg(lost, QString::fromLocal8Bit(std::strerror(ENOENT))));
    }
}

// The user's choices about the file survive a save: its mode, and a link stays a link.
TEST_F(SafeSave, KeepsTheModeAndWritesThroughALink)
{
    const QString real = dir.filePath(QStringLiteral("real.INI"));
    writeBytes(real, "old");
    ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0604), 0);
    ASSERT_TRUE(QFile::link(real, file));

    saveFileAtomically(file, "new");

    EXPECT_TRUE(QFileInfo(file).isSymLink());
    EXPECT_EQ(fileBytes(real), "new");
    struct stat st = {};
    ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
}

// A save killed before its rename leaves its temporary. A later save in the
// folder removes it once it is older than any save takes; a young one may be
// another save's, here or on another computer, and stays. Files of the user's
// that merely look like temporaries are never touched.
TEST_F(SafeSave, RemovesOnlyItsOwnTemporariesOnceTheyAreStale)
{
    const QString stale = QString::fromUtf8(saveTemporaryName("Orvex VEV.INI"));
    const QString staleOfAnother = QString::fromUtf8(saveTemporaryName("20090301_20090315.csv"));
    const QString young = QString::fromUtf8(saveTemporaryName("Orvex VEV.INI"));
    const QStringList users{"Orvex VEV.INI.Ab12Cd", "Orvex VEV.INI.backup", "report.pdf.orig01", "pat.Inf.v2copy",
                            ".Orvex VEV.INI.~glucalog.123", ".x.~glucalog.0123456789ABCDEF"};
    for (const QString &name : QStringList{stale, staleOfAnother, young} + users)
        writeBytes(dir.filePath(name), "left over");
    for (const QString &name : QStringList{stale, staleOfAnother} + users)
        ageFile(dir.filePath(name), kStaleTemporaryAge + 60);

    saveFileAtomically(file, "new");

    QStringList expected = users + QStringList{young, "Orvex VEV.INI"};
    expected.sort();
    QStringList found = entries();
    found.sort();
    EXPECT_EQ(found, expected);
}

// The temporary's name: hidden, marked, unique, and within the file-name limit
// even for the longest legal name, cut between characters.
TEST(SafeSaveTemporary, NameIsMarkedUniqueAndFitsTheLimit)
{
    const QByteArray plain = "pat.Inf";
    const QByteArray a = saveTemporaryName(plain);
    EXPECT_TRUE(a.startsWith(".pat.Inf.~glucalog.")) << a.constData();
    EXPECT_TRUE(isSaveTemporaryName(a));
    EXPECT_NE(a, saveTemporaryName(plain));
    for (const QByteArray &name : {plain, QByteArray(255, 'a'), QString(127, QChar(0xE9)).toUtf8() + "x",
                                   QString(85, QChar(0x20AC)).toUtf8()}) {
        const QByteArray temporary = saveTemporaryName(name);
        EXPECT_LE(temporary.size(), 255) << name.size();
        EXPECT_TRUE(isSaveTemporaryName(temporary));
        EXPECT_EQ(QString::fromUtf8(temporary).toUtf8(), temporary) << "cut inside a character";
    }
    for (const char *other : {"pat.Inf", "pat.Inf.Ab12Cd", ".pat.Inf.~glucalog.0123", "pat.Inf.~glucalog.0123456789abcdef",
                              ".pat.Inf.~glucalog.0123456789ABCDEF"})
        EXPECT_FALSE(isSaveTemporaryName(other)) << other;
}

namespace {

// Fails every link with the error a share without hard links gives.
int noHardLinks(SaveStep step, const QString &)
{
    return step == SaveStep::Link ? EPERM : 0;
}

} // namespace

// A new file appears whole under its name, once: a second save of that name,
// also where the file system has no hard links, writes nothing and says so.
TEST_F(SafeSave, NewFileIsMadeOnceWithOrWithoutHardLinks)
{
    for (const bool links : {true, false}) {
        SCOPED_TRACE(links ? "hard links" : "no hard links");
        QFile::remove(file);
        setSaveStepHook(links ? nullptr : &noHardLinks);
        EXPECT_TRUE(saveNewFileAtomically(file, "first"));
        EXPECT_FALSE(saveNewFileAtomically(file, "second"));
        setSaveStepHook(nullptr);
        EXPECT_EQ(fileBytes(file), "first");
        EXPECT_EQ(entries(), QStringList{QFileInfo(file).fileName()}) << "a temporary left";
        EXPECT_EQ(QFileInfo(file).permissions() & QFile::WriteOwner, QFile::WriteOwner);
    }
    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("elsewhere")), link));
    EXPECT_THROW(saveNewFileAtomically(link, "x"), LinkRefused);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("elsewhere"))));
}

// A file changed since its stamp was taken is told apart even with the same
// size and time (a share that keeps whole seconds), and a deleted one as deleted.
TEST_F(SafeSave, ChangedOrDeletedFileIsToldByItsStamp)
{
    writeBytes(file, "Name=Ann");
    const LoadedFile loaded{file, fileStamp(file)};
    EXPECT_TRUE(loaded.stamp.exists);
    EXPECT_NO_THROW(checkUnchanged(loaded, QStringLiteral("changed %1"), QStringLiteral("deleted %1")));

    const QFileInfo before(file);
    writeBytes(file, "Name=Bob");
    QFile same(file);
    ASSERT_TRUE(same.open(QIODevice::ReadWrite));
    ASSERT_TRUE(same.setFileTime(before.lastModified(), QFileDevice::FileModificationTime));
    same.close();
    try {
        checkUnchanged(loaded, QStringLiteral("changed %1"), QStringLiteral("deleted %1"));
        ADD_FAILURE() << "a change of content was not told";
    } catch (const FileChangedElsewhere &e) {
        EXPECT_FALSE(e.deleted());
        EXPECT_EQ(e.message(), QStringLiteral("changed ") + QDir::toNativeSeparators(file));
    }

    ASSERT_TRUE(QFile::remove(file));
    try {
        checkUnchanged(loaded, QStringLiteral("changed %1"), QStringLiteral("deleted %1"));
        ADD_FAILURE() << "a deletion was not told";
    } catch (const FileChangedElsewhere &e) {
        EXPECT_TRUE(e.deleted());
        EXPECT_EQ(e.file(), file);
    }
    // A file that was not there and still is not: nothing changed.
    EXPECT_NO_THROW(checkUnchanged(LoadedFile{file, fileStamp(file)}, QString(), QString()));
}
