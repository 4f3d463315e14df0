// Runs against a real Secret Service: started by with-keyring.sh under a private D-Bus session.
#include "store/PasswordVault.h"
#include "store/Settings.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace glucalog;

namespace {

// Returns the whole file as text. A failed open is recorded as a test failure but still returns an
// empty string, because ASSERT_TRUE cannot be used in a function that returns a value.
QString fileText(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(file.readAll());
}

class Keyring : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QTemporaryDir dir;
    // Built from dir.path(), so dir has to stay declared above it.
    AppPaths paths{dir.path(), QStringLiteral("Orvex VEV")};
    KeychainBackend backend;
};

TEST_F(Keyring, NothingStoredGivesThePlaceholder)
{
    PasswordVault vault(backend);
    SettingManager s;
    readSettings(s, paths, vault);
    EXPECT_EQ(s.ftpPassword, SettingManager::ftpPasswordPlaceholder());
    EXPECT_FALSE(s.ftpPasswordStored);

    // Asking the backend directly separates two results: true with no value means the keyring
    // answered and has no entry, while false means the read itself failed.
    std::optional<QString> value;
    QString error;
    EXPECT_TRUE(backend.read(ftpPasswordService(paths), ftpPasswordKey(), value, error))
        << error.toStdString();
    EXPECT_FALSE(value.has_value());
}

TEST_F(Keyring, PasswordGoesIntoTheKeyringAndNotTheFile)
{
    // A settings file with the password in clear text, which the first read must still accept and
    // the next write must drop.
    QFile seed(paths.settingsFile());
    ASSERT_TRUE(seed.open(QIODevice::WriteOnly));
    seed.write("[Internet]\r\nFTP Host=ftp.example.org\r\nFTP PW=cl34r-text\r\n");
    seed.close();

    SettingManager s;
    {
        // Each stage gets its own vault, so a password found later cannot come from a copy held
        // inside an earlier vault object.
        PasswordVault vault(backend);
        readSettings(s, paths, vault);
        EXPECT_EQ(s.ftpPassword, QStringLiteral("cl34r-text"));
        const QString warning = writeSettings(s, paths, vault);
        EXPECT_TRUE(warning.isEmpty()) << warning.toStdString();
        EXPECT_FALSE(vault.hasSessionCopy(ftpPasswordService(paths), ftpPasswordKey()));
    }
    QString file = fileText(paths.settingsFile());
    EXPECT_FALSE(file.contains(QStringLiteral("FTP PW"), Qt::CaseInsensitive));
    EXPECT_FALSE(file.contains(QStringLiteral("cl34r-text")));

    // A later run reads it from the keyring, and a changed password replaces it there.
    {
        PasswordVault vault(backend);
        SettingManager back;
        readSettings(back, paths, vault);
        EXPECT_EQ(back.ftpPassword, QStringLiteral("cl34r-text"));
        EXPECT_TRUE(back.ftpPasswordStored);
        back.ftpPassword = QStringLiteral("n3w p@ss wörd");
        back.ftpPasswordChanged = true; // typed into the password box
        EXPECT_TRUE(writeSettings(back, paths, vault).isEmpty());
    }
    file = fileText(paths.settingsFile());
    // Searches for the plain ASCII part only, so the result does not hang on how the ö is encoded.
    EXPECT_FALSE(file.contains(QStringLiteral("n3w p@ss")));

    PasswordVault vault(backend);
    SettingManager last;
    readSettings(last, paths, vault);
    EXPECT_EQ(last.ftpPassword, QStringLiteral("n3w p@ss wörd"));
    EXPECT_EQ(last.ftpHost, QStringLiteral("ftp.example.org"));
}

} // namespace
