/*
 * Checks where a program keeps its settings, patient defaults and data, depending on whether its
 * own folder can be written. The fixture puts a default patient file into a program folder and
 * sets the user's XDG folders below the same temporary root. The tests ask AppPaths::forProgram
 * for the paths, then compare them with what appeared on disk. A test of an installed program
 * makes the folder read-only before that call, because the state of the folder at that moment
 * decides the answer.
 */
#include "store/Paths.h"

#include "store/IniFile.h"
#include "store/PasswordVault.h"
#include "store/Settings.h"
#include "support/MemorySecrets.h"
#include "support/UnreadableFile.h"
#include "support/XdgFolders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace glucalog;

namespace {

// A program folder with the installation's files, and the user's XDG folders,
// all below one temporary folder.
class ProgramPaths : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir().mkpath(programDir()));
        put(programDir() + "/default.Ini", "[Patient Info]\r\nHypoLimit=70\r\n");
    }

    QString programDir() const { return root.filePath("program"); }
    QString configDir() const { return root.filePath("config/glucalog"); }
    QString dataDir() const { return root.filePath("data/glucalog"); }
    // Hidden entries are listed too, so a dot file left beside the program would also show up.
    QStringList programFolderEntries() const
    {
        return QDir(programDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    // A failing ASSERT_TRUE returns from this helper alone; the calling test goes on.
    static void put(const QString &path, const QByteArray &content)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(content);
    }

    // Members are built in this order: userFolders needs the path of root, and vault needs
    // secrets. Destruction runs backwards, so the temporary folder goes last.
    QTemporaryDir root;
    XdgFolders userFolders{root.path()};
    MemorySecrets secrets;
    PasswordVault vault{secrets};
};

TEST_F(ProgramPaths, AWritableProgramFolderKeepsEverythingBesideThePrograms)
{
    const AppPaths paths = AppPaths::forProgram(programDir(), QStringLiteral("Orvex VEV"));
    EXPECT_EQ(paths.settingsFile(), programDir() + "/Orvex VEV.INI");
    EXPECT_EQ(paths.defaultPatientFile(), programDir() + "/default.Ini");
    EXPECT_EQ(paths.defaultSaveFolder(), programDir() + "/Data Files");
    EXPECT_EQ(paths.defaultTransferFolder(), programDir() + "/User Files");
    EXPECT_FALSE(QFile::exists(root.filePath("config"))) << "nothing made in the user's folders";
    EXPECT_FALSE(QFile::exists(root.filePath("data")));
    EXPECT_EQ(programFolderEntries(), QStringList{"default.Ini"}) << "nothing made beside the program";
}

TEST_F(ProgramPaths, AnInstalledProgramKeepsSettingsAndDataInTheUsersFolders)
{
    // Compared again after the settings were written, to show that neither forProgram nor
    // writeSettings left anything beside the program.
    const QStringList before = programFolderEntries();
    ReadOnlyFolder installed(programDir());
    const AppPaths paths = AppPaths::forProgram(programDir(), QStringLiteral("Orvex VEV"));

    EXPECT_EQ(paths.settingsFile(), configDir() + "/Orvex VEV.INI");
    EXPECT_EQ(paths.defaultPatientFile(), configDir() + "/default.Ini");
    EXPECT_EQ(paths.installedDefaultPatientFile(), programDir() + "/default.Ini");
    EXPECT_EQ(paths.languageFile(QStringLiteral("English")), programDir() + "/English.lng");
    EXPECT_TRUE(QFileInfo(paths.settingsFile()).isFile());
    EXPECT_TRUE(QFileInfo(dataDir() + "/Data Files").isDir());
    EXPECT_TRUE(QFileInfo(dataDir() + "/User Files").isDir());

    // The settings as read and written: the installation's default limits, the
    // user's save and transfer folders, every write in the user's folders.
    SettingManager s;
    readSettings(s, paths, vault);
    // The 70 comes from the installation's default.Ini, as the built-in limit is 60.
    EXPECT_EQ(s.hypoLimit, 70.0f);
    EXPECT_EQ(s.saveFolder, dataDir() + "/Data Files");
    EXPECT_EQ(s.transferFolder, dataDir() + "/User Files");
    s.hypoLimit = 55;
    s.identifyCode = QStringLiteral("Q7x");
    writeSettings(s, paths, vault);
    // The edit lands in the user's copy, which now says 55, while the installation's file must
    // still say 70.
    EXPECT_EQ(IniFile(configDir() + "/default.Ini").readString("Patient Info", "HypoLimit", ""), "55");
    EXPECT_EQ(IniFile(programDir() + "/default.Ini").readString("Patient Info", "HypoLimit", ""), "70");
    EXPECT_EQ(programFolderEntries(), before);

    // A later start keeps the user's edits.
    const AppPaths again = AppPaths::forProgram(programDir(), QStringLiteral("Orvex VEV"));
    readSettings(s, again, vault);
    EXPECT_EQ(s.hypoLimit, 55.0f);
    EXPECT_EQ(s.identifyCode, QStringLiteral("Q7x"));
}

TEST_F(ProgramPaths, TheUsersFilesInOtherLetterCaseAreKept)
{
    ASSERT_TRUE(QDir().mkpath(configDir()));
    // 65 differs from the installation's 70 and the built-in 60, so the value read below tells
    // which file was used.
    put(configDir() + "/DEFAULT.INI", "[Patient Info]\r\nHypoLimit=65\r\n");
    put(configDir() + "/orvex vev.ini", "[system]\r\nHID=B2C\r\n");
    ReadOnlyFolder installed(programDir());
    const AppPaths paths = AppPaths::forProgram(programDir(), QStringLiteral("Orvex VEV"));

    // Comparing the full list shows that no second file in the program's own spelling was made
    // beside these two.
    EXPECT_EQ(QDir(configDir()).entryList(QDir::Files), (QStringList{"DEFAULT.INI", "orvex vev.ini"}));
    SettingManager s;
    readSettings(s, paths, vault);
    EXPECT_EQ(s.hypoLimit, 65.0f);
    EXPECT_EQ(s.identifyCode, QStringLiteral("B2C"));
}

} // namespace
