/*
 * Runs plain FTP logins and picture uploads against a test server and checks what the server ends
 * up holding. A helper turns settings into a target, logs in and uploads over one connection, so
 * two calls of it make two logins. A failed login is told through its own reason string, a failed
 * file through the outcome, which also names that file. The target parsing is checked apart from
 * this and needs no server.
 */
#include "report/FtpUpload.h"

#include "store/Settings.h"
#include "support/FtpServer.h"
#include "support/UploadPictures.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace glucalog;
using glucalog::test::FtpServer;

namespace {

// The stored flag goes with the password: ftpTarget gives an empty password when the flag is off
// and the field holds the placeholder, as the end of the target test shows.
SettingManager ftpSettings(const QString &host, const QString &user, const QString &password)
{
    SettingManager s;
    s.ftpHost = host;
    s.ftpUser = user;
    s.ftpPassword = password;
    s.ftpPasswordStored = true;
    return s;
}

using Pictures = glucalog::test::UploadPictures;

// The connection lives for one call, so each call logs in anew. A login failure fills loginReason
// and leaves outcome.reason unset; "(login)" stands where a file name would, so the outcome still
// counts as failed. Callers therefore have two reasons to print.
FtpUploadOutcome send(FtpServer &server, const QStringList &files, const QString &password,
                      QString &loginReason, qint64 *lastSent = nullptr)
{
    FtpConnection connection(*ftpTarget(ftpSettings(server.hostSetting(), FtpServer::kUser, password)));
    FtpUploadOutcome outcome;
    if (!connection.login(loginReason)) {
        outcome.failedFile = QStringLiteral("(login)");
        return outcome;
    }
    // The sent figure runs on over the whole batch, so the last one seen is the total of the
    // files.
    return uploadPictures(connection, files, [&](int, qint64 sent, qint64) {
        if (lastSent)
            *lastSent = sent;
    });
}

} // namespace

TEST(FtpTargetTest, HostPortUserAndPassword)
{
    struct Case
    {
        const char *host;
        const char *user;
        bool valid;
        const char *urlHost;
        int port;
    };
    // Blanks around the host are dropped and the port falls back to 21. An IPv6 address keeps its
    // brackets, so the colons inside them are not taken for a port. Ports 0 and 70000 lie outside
    // 1 to 65535, and a colon with nothing after it is refused as well, not read as the default.
    const Case cases[] = {
        {"ftp.clinic.example", "u", true, "ftp.clinic.example", 21},
        {" ftp.clinic.example ", "u", true, "ftp.clinic.example", 21},
        {"127.0.0.1:2121", "u", true, "127.0.0.1", 2121},
        {"[::1]:2121", "u", true, "[::1]", 2121},
        {"[::1]", "u", true, "[::1]", 21},
        {"", "u", false, "", 0},
        {"ftp.clinic.example", "", false, "", 0},
        {"host:0", "u", false, "", 0},
        {"host:70000", "u", false, "", 0},
        {"host:", "u", false, "", 0},
        {"evil@host", "u", false, "", 0},
        {"host/folder", "u", false, "", 0},
        {"host?x", "u", false, "", 0},
    };
    for (const Case &c : cases) {
        const std::optional<FtpTarget> t = ftpTarget(ftpSettings(QString::fromUtf8(c.host), QString::fromUtf8(c.user), "pw"));
        // A mismatch has to end the test here, because the lines below dereference the target.
        ASSERT_EQ(t.has_value(), c.valid) << c.host;
        if (!t)
            continue;
        EXPECT_EQ(t->host.toStdString(), c.urlHost);
        EXPECT_EQ(t->port, c.port);
        EXPECT_EQ(t->password, QStringLiteral("pw"));
    }
    // The placeholder of no password is not sent as one.
    SettingManager none = ftpSettings(QStringLiteral("h"), QStringLiteral("u"), SettingManager::ftpPasswordPlaceholder());
    // The target stays valid without a password; only the password comes out empty.
    none.ftpPasswordStored = false;
    EXPECT_TRUE(ftpTarget(none)->password.isEmpty());
}

TEST(FtpUploadTest, PicturesArriveWholeAndASecondSendAppendsOverItsOwnConnection)
{
    FtpServer server;
    QString error;
    ASSERT_TRUE(server.start(error)) << error.toStdString();
    Pictures pictures;

    QString reason;
    qint64 lastSent = 0;
    FtpUploadOutcome first = send(server, pictures.files, FtpServer::kPassword, reason, &lastSent);
    ASSERT_TRUE(first.ok()) << first.reason.toStdString() << reason.toStdString();
    EXPECT_EQ(first.uploaded, 3);
    // Three pictures make 120000 bytes in all, which shows that progress is not counted afresh for
    // each file.
    EXPECT_EQ(lastSent, 20000 + 40000 + 60000);
    // Picture names count from 1, the contents list from 0.
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(server.remoteFile(Pictures::name(n)), pictures.contents[n - 1]) << n;
    // Three files share one control connection and one login.
    EXPECT_EQ(server.logins(), 1);
    EXPECT_EQ(server.connections(), 1);
    // Active mode, appending, no change of folder.
    const QString log = server.log();
    EXPECT_EQ(log.count(QStringLiteral("APPE ")), 3);
    EXPECT_FALSE(log.contains(QStringLiteral("CWD")));

    ASSERT_TRUE(send(server, pictures.files, FtpServer::kPassword, reason).ok()) << reason.toStdString();
    // Plain FTP appends to a file that is already there, so after the second send each remote file
    // holds its picture twice.
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(server.remoteFile(Pictures::name(n)), pictures.contents[n - 1] + pictures.contents[n - 1]) << n;
    EXPECT_EQ(server.logins(), 2);
    EXPECT_EQ(server.connections(), 2);
}

TEST(FtpUploadTest, WrongPasswordFailsTheLoginWithoutUploading)
{
    FtpServer server;
    QString error;
    ASSERT_TRUE(server.start(error)) << error.toStdString();
    Pictures pictures;

    // An unusual text, so that finding it in the reason could only mean the password was copied
    // there.
    const QString wrong = QStringLiteral("not-the-password-xyz");
    QString reason;
    const FtpUploadOutcome outcome = send(server, pictures.files, wrong, reason);
    EXPECT_FALSE(outcome.ok());
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_FALSE(reason.contains(wrong)) << reason.toStdString();
    EXPECT_FALSE(server.hasRemoteFile(Pictures::name(1)));
    // A login was tried and refused, so this counter stands for accepted logins.
    EXPECT_EQ(server.logins(), 0);
}

TEST(FtpUploadTest, UnreachableServerFailsTheLogin)
{
    FtpServer server; // never started: nothing listens on its port
    FtpConnection connection(*ftpTarget(ftpSettings(QStringLiteral("127.0.0.1:1"), QStringLiteral("u"), "p")));
    QString reason;
    EXPECT_FALSE(connection.login(reason));
    EXPECT_FALSE(reason.isEmpty());
}

TEST(FtpUploadTest, ARefusedFileStopsTheRest)
{
    // The server refuses the second picture by name, which leaves one file before the refusal and
    // one after it to check.
    FtpServer server(Pictures::name(2));
    QString error;
    ASSERT_TRUE(server.start(error)) << error.toStdString();
    Pictures pictures;

    QString reason;
    const FtpUploadOutcome outcome = send(server, pictures.files, FtpServer::kPassword, reason);
    ASSERT_FALSE(outcome.ok()) << reason.toStdString();
    // The count covers finished files: the first went through, the second failed and the third was
    // not sent.
    EXPECT_EQ(outcome.uploaded, 1);
    EXPECT_EQ(outcome.failedFile, pictures.files[1]);
    EXPECT_TRUE(outcome.reason.endsWith(": 550 Storing this file is not allowed."))
        << outcome.reason.toStdString();
    EXPECT_EQ(server.remoteFile(Pictures::name(1)), pictures.contents[0]);
    EXPECT_FALSE(server.hasRemoteFile(Pictures::name(3)));
    EXPECT_EQ(server.logins(), 1);
}

// A data connection that breaks is told by libcurl's message for that failure
// and the server's last reply, never by a note left from setting it up.
TEST(FtpUploadTest, ABrokenDataConnectionSaysHowItFailed)
{
    // With Drop the server first answers 150 and then breaks the data connection, instead of
    // refusing the file with a 550.
    FtpServer server(Pictures::name(2), FtpServer::Refusal::Drop);
    QString error;
    ASSERT_TRUE(server.start(error)) << error.toStdString();
    Pictures pictures;
    {
        // Large enough that the sender meets the closed connection.
        QFile big(pictures.files[1]);
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        // This overwrites the second picture with 8 MiB (8 << 20 bytes). The inner block closes
        // the file, so the data is written out before the upload opens it.
        big.write(QByteArray(8 << 20, 'x'));
    }

    QString reason;
    const FtpUploadOutcome outcome = send(server, pictures.files, FtpServer::kPassword, reason);
    ASSERT_FALSE(outcome.ok()) << reason.toStdString();
    EXPECT_EQ(outcome.failedFile, pictures.files[1]);
    EXPECT_FALSE(outcome.reason.contains("inet_ntop")) << outcome.reason.toStdString();
    // 150 is a preliminary reply: the server had agreed to the transfer, so the break came after
    // the command was accepted.
    EXPECT_NE(outcome.reason.indexOf("(the server's last reply: 150 File status okay."), -1)
        << outcome.reason.toStdString();
}
