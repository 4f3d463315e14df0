/*
 * Runs send and trust-host against servers the tests start and checks exit codes, messages and
 * what arrived. The settings file decides what send does: keep the pictures, print a mail link, or
 * upload the pictures by FTP, FTPS or SFTP. A test writes that file, runs the command and, for an
 * upload, compares the transfer folder with the files the server received. The FTPS and SFTP cases
 * share one test body through SecureSendCommand, which adds the protocol and the server's
 * fingerprint to the settings.
 */
#include "cli/CliRunner.h"
#include "support/FtpServer.h"
#include "support/SecureServers.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using glucalog::test::CliResult;
using glucalog::test::readingLines;
using glucalog::test::FtpServer;
using glucalog::test::runCli;
using glucalog::test::writeFile;

namespace {

// The home holds one patient with 100 readings, which make three pictures of 30, 40 and 30
// readings, and a transfer folder to write them to.
class SendCommand : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFile::copy(QStringLiteral(GLUCALOG_SOURCE_DIR "/resources/lang/English.lng"),
                                home.filePath("English.lng")));
        ASSERT_TRUE(QDir().mkpath(transfer()));
        // The logbook alone fills three pictures, in the folder of the patient they belong to.
        readings = glucalog::test::addPatientFolder(home.filePath("data"), "1111-2222-3333-4444", "Ann") + "/r.csv";
        writeFile(readings, readingLines(100));
    }

    QString transfer() const { return home.filePath("out"); }

    // The password as an old settings file holds it in clear text: the command
    // line has no keyring to ask.
    void settings(const QByteArray &internet, const QByteArray &more = {})
    {
        // The internet text continues the [Internet] section, so it holds bare keys and must end
        // with a line break, or [Print] would run into its last value. The text in more comes
        // after [Report] and needs a section header of its own.
        writeFile(home.filePath("Orvex VEV.INI"),
                  "[System]\r\nSave Folder=" + home.filePath("data").toUtf8() + "\r\n[Internet]\r\nFile Path="
                      + transfer().toUtf8() + "\r\n" + internet
                      + "[Print]\r\nPage=0\r\n[Report]\r\nDeviation=0\r\nPie=0\r\nAverage=0\r\nLogBook=1\r\n" + more);
    }
    void ftpSettings(const FtpServer &server, const QByteArray &user, const QByteArray &password)
    {
        settings("Save Type=1\r\nFTP Host=" + server.hostSetting().toUtf8() + "\r\nFTP ID=" + user + "\r\nFTP PW="
                 + password + "\r\n");
    }

    // Takes the path from readings at the time of the call, so a test can point it at another
    // patient first.
    CliResult send() { return runCli(home.path(), {"send", readings}, 120000); }

    // Sorted by name, which is page order while the page numbers have one digit: _10 would come
    // before _2.
    QStringList pictures() const
    {
        return QDir(transfer()).entryList({"*.jpg"}, QDir::Files, QDir::Name);
    }
    QByteArray local(const QString &name) const
    {
        QFile f(QDir(transfer()).filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir home;
    QString readings;
};

} // namespace

TEST_F(SendCommand, PicturesOnlyAndTheMailLink)
{
    settings("Save Type=2\r\n");
    CliResult r = send();
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList written = pictures();
    ASSERT_EQ(written.size(), 3);
    EXPECT_TRUE(r.out.endsWith("Saved.\n")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(written[0]));

    // With Save Type=0 the output is the mail link alone. The text _NEWLINE_ in the stored message
    // stands for a line break and goes out as %0D%0A, a blank as %20.
    settings("Save Type=0\r\n", "[E-Mail]\r\nCC=doc@clinic.example\r\nSubject=Week 12\r\nMessage=Hi_NEWLINE_see you\r\n");
    r = send();
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "mailto:doc@clinic.example?Subject=Week%2012&Body=Hi%0D%0Asee%20you\n");
}

TEST_F(SendCommand, FtpExitsZeroOnlyWhenEveryPictureArrived)
{
    FtpServer server;
    QString error;
    ASSERT_TRUE(server.start(error)) << error.toStdString();
    ftpSettings(server, FtpServer::kUser, FtpServer::kPassword);
    CliResult r = send();
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.endsWith("FTP upload finished.\n")) << r.out.toStdString();
    const QStringList written = pictures();
    ASSERT_EQ(written.size(), 3);
    for (const QString &name : written)
        EXPECT_EQ(server.remoteFile(name), local(name)) << name.toStdString();
    EXPECT_FALSE(r.out.contains(FtpServer::kPassword));
    EXPECT_FALSE(r.err.contains(FtpServer::kPassword));

    ftpSettings(server, FtpServer::kUser, "wrong");
    r = send();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Could not connect to the FTP server.\nLogin denied: 530 ")) << r.err.toStdString();

    ftpSettings(server, "", FtpServer::kPassword);
    r = send();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.endsWith("\nFTP setting is invalid\n")) << r.err.toStdString();
    // Of the three sends only the first is counted: neither the denied login nor the send without
    // a user name adds one.
    EXPECT_EQ(server.logins(), 1);
}

// The pictures of a patient named "A%1B%2" are written, listed and uploaded under that name.
TEST_F(SendCommand, PercentSignsInTheNameReachTheFilesAndTheServerUnchanged)
{
    FtpServer server;
    QString error;
    ASSERT_TRUE(server.start(error)) << error.toStdString();
    ftpSettings(server, FtpServer::kUser, FtpServer::kPassword);
    readings = glucalog::test::addPatientFolder(home.filePath("data"), "5555-6666-7777-8888", "A%1B%2") + "/r.csv";
    writeFile(readings, readingLines(100));

    const CliResult r = send();
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList written = pictures();
    ASSERT_EQ(written.size(), 3);
    // The pictures carry the time the reading file was last changed, so the stamp is taken from
    // the file and not from the clock.
    const QString stamp = QFileInfo(readings).lastModified().toString("yyyyMMddHHmmss");
    for (int page = 1; page <= 3; ++page) {
        // Joined with + because the name itself holds %1 and %2, which QString::arg() would
        // replace as place markers.
        const QString name = QStringLiteral("5555-6666-7777-8888_A%1B%2_") + stamp + '_' + QString::number(page) + ".jpg";
        EXPECT_TRUE(written.contains(name)) << name.toStdString() << " not in " << written.join(' ').toStdString();
        EXPECT_EQ(server.remoteFile(name), local(name)) << name.toStdString();
    }

    // A folder of its own, so that the comparison below sees just the pictures of the report
    // command.
    QTemporaryDir jpeg;
    const CliResult report = runCli(home.path(), {"report", readings, "--jpeg", jpeg.path()});
    ASSERT_EQ(report.exitCode, 0) << report.err.toStdString();
    EXPECT_EQ(QDir(jpeg.path()).entryList({"*.jpg"}, QDir::Files, QDir::Name), written);
}

TEST_F(SendCommand, ARefusedPictureFailsTheSend)
{
    // The name of the second picture, as the first send writes it.
    settings("Save Type=2\r\n");
    // This run uploads nothing; it only yields the names. They depend on the patient and the time
    // of the reading file, which stay as they are, so the send below writes the same names.
    ASSERT_EQ(send().exitCode, 0);
    const QStringList written = pictures();
    ASSERT_EQ(written.size(), 3);

    FtpServer server(written[1]);
    QString error;
    ASSERT_TRUE(server.start(error)) << error.toStdString();
    ftpSettings(server, FtpServer::kUser, FtpServer::kPassword);
    const CliResult r = send();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("The file transfer to the FTP server failed.\n" + written[1] + "\n")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("550 Storing this file is not allowed.")) << r.err.toStdString();
    // The send stops at the refusal: page 1 has arrived, page 3 is not uploaded any more.
    EXPECT_TRUE(server.hasRemoteFile(written[0]));
    EXPECT_FALSE(server.hasRemoteFile(written[2]));
}

namespace {

struct SecureCase
{
    // Becomes the end of the test's name, where gtest allows only letters, digits and underscores.
    const char *name;
    bool sftp;
};

// SendCommand already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class SecureSendCommand : public SendCommand, public ::testing::WithParamInterface<SecureCase>
{
protected:
    // Without a fingerprint the key is left out altogether, which is the state of a server not met
    // before. Protocol=2 is SFTP, 1 is FTPS.
    void secureSettings(const glucalog::test::SecureServer &server, const QByteArray &fingerprint = {})
    {
        QByteArray internet = "Save Type=1\r\nProtocol=" + QByteArray(GetParam().sftp ? "2" : "1") + "\r\nFTP Host="
                              + server.hostSetting().toUtf8() + "\r\nFTP ID=" + glucalog::test::SecureServer::kUser
                              + "\r\nFTP PW=" + glucalog::test::SecureServer::kPassword + "\r\n";
        if (!fingerprint.isEmpty())
            internet += "Host Fingerprint=" + fingerprint + "\r\n";
        settings(internet);
    }
};

} // namespace

// Nothing goes to a server before its identity is trusted: send refuses and
// prints the fingerprint, trust-host stores it, then send uploads; a changed
// identity is refused in the strongest words.
TEST_P(SecureSendCommand, TrustHostThenSendAndAChangedServerGetsNothing)
{
    std::unique_ptr<glucalog::test::SecureServer> server;
    if (GetParam().sftp)
        server = std::make_unique<glucalog::test::SshServer>();
    else
        server = std::make_unique<glucalog::test::FtpsServer>();
    QString error;
    ASSERT_TRUE(server->start(error)) << error.toStdString();
    secureSettings(*server);

    CliResult r = send();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("The server's identity is not known yet, so nothing was sent.\nThe server's fingerprint: "
                               + server->fingerprint() + "\n"))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.endsWith("To trust it, run: glucalog-cli trust-host\n")) << r.err.toStdString();
    EXPECT_TRUE(server->remoteFiles().isEmpty());

    r = runCli(home.path(), {"trust-host"}, 120000);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, server->fingerprint() + "\nThe server's fingerprint is stored.\n");

    // The settings are not written again before this send, so its success rests on what trust-host
    // stored.
    r = send();
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.endsWith("FTP upload finished.\n")) << r.out.toStdString();
    const QStringList written = pictures();
    ASSERT_EQ(written.size(), 3);
    EXPECT_EQ(server->remoteFiles(), written);
    for (const QString &name : written)
        EXPECT_EQ(server->remoteFile(name), local(name)) << name.toStdString();
    EXPECT_FALSE(r.out.contains(glucalog::test::SecureServer::kPassword));
    EXPECT_FALSE(r.err.contains(glucalog::test::SecureServer::kPassword));

    // Any value other than the server's own fingerprint will do to make the server look changed.
    const QByteArray other = GetParam().sftp ? "SHA256:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA" : "AA:BB:CC";
    secureSettings(*server, other);
    // Taken after the successful upload, so the check at the end shows that the refused send added
    // no file.
    const QStringList before = server->remoteFiles();
    r = send();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("WARNING: THE SERVER'S IDENTITY HAS CHANGED!")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("Fingerprint trusted until now: " + QString::fromLatin1(other) + "\n"));
    EXPECT_TRUE(r.err.contains(server->fingerprint()));
    EXPECT_EQ(server->remoteFiles(), before);
}

INSTANTIATE_TEST_SUITE_P(Protocols, SecureSendCommand,
                         ::testing::Values(SecureCase{"Sftp", true}, SecureCase{"Ftps", false}),
                         [](const ::testing::TestParamInfo<SecureCase> &info) { return std::string(info.param.name); });

TEST_F(SendCommand, TrustHostNeedsAnEncryptedWay)
{
    settings("Save Type=1\r\nFTP Host=127.0.0.1:1\r\nFTP ID=u\r\n");
    const CliResult r = runCli(home.path(), {"trust-host"});
    EXPECT_EQ(r.exitCode, 1);
    // The whole error output is compared, so a connection error beside this message would fail the
    // test as well.
    EXPECT_EQ(r.err, "Plain FTP has no server identity: choose FTPS or SFTP.\n");
}
