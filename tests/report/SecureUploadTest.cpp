/*
 * Runs SFTP and FTPS uploads against local test servers, from a normal send to servers that are
 * untrusted, full, silent or dying. The same tests run over several protocols: a kind picks the
 * server, and a target is then built from that running server with its fingerprint already
 * trusted. Each failure test changes one thing in this setup and checks the reason given, what the
 * server received and what it kept. Servers must be started before a target is made from them. The
 * fault tests use bare loopback sockets where a real server would behave too well.
 */
#include "report/FtpUpload.h"

#include "store/Settings.h"
#include "support/SecureServers.h"
#include "support/UploadPictures.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <thread>

using namespace glucalog;
using glucalog::test::FtpsServer;
using glucalog::test::SecureServer;
using glucalog::test::SshServer;

namespace {

using Pictures = glucalog::test::UploadPictures;

// The two SFTP kinds use the same server and differ only in how the client proves who it is.
enum class Kind { SftpPassword, SftpKey, Ftps };

std::unique_ptr<SecureServer> makeServer(Kind kind, bool ipv6 = false)
{
    if (kind == Kind::Ftps)
        return std::make_unique<FtpsServer>(ipv6);
    return std::make_unique<SshServer>(ipv6);
}

// Builds a target that should log in at once: right credentials and the server's own fingerprint
// as the trusted one. Tests that want a failure then spoil a single field of it.
FtpTarget targetOf(const SecureServer &server, Kind kind)
{
    SettingManager settings;
    // In the settings 1 selects FTPS and 2 SFTP.
    settings.transferProtocol = kind == Kind::Ftps ? 1 : 2;
    settings.ftpHost = server.hostSetting();
    settings.ftpUser = QString::fromLatin1(SecureServer::kUser);
    settings.ftpPassword = QString::fromLatin1(SecureServer::kPassword);
    settings.ftpPasswordStored = true;
    settings.hostFingerprint = server.fingerprint();
    // With a key the password field carries the key's passphrase. The cast needs the server to be
    // an SshServer, which holds because makeServer creates one for both SFTP kinds.
    if (kind == Kind::SftpKey) {
        settings.sshKey = static_cast<const SshServer &>(server).clientKey();
        settings.ftpPassword = QString::fromLatin1(SshServer::kKeyPassphrase);
    }
    std::optional<FtpTarget> target = ftpTarget(settings);
    EXPECT_TRUE(target.has_value());
    target->waits = {10, 10};
    return *target;
}

// A macro and not a function, because ASSERT_TRUE returns from the function it stands in and must
// end the test itself. __VA_OPT__ adds the comma only when further arguments follow, as with the
// disk size in the full-disk test.
#define START(server, ...)                                                                                             \
    do {                                                                                                               \
        QString startError;                                                                                            \
        ASSERT_TRUE((server).start(startError __VA_OPT__(, ) __VA_ARGS__)) << startError.toStdString();              \
    } while (false)

struct ProtocolCase
{
    const char *name;
    Kind kind;
    bool ipv6;
};

class SecureUpload : public ::testing::TestWithParam<ProtocolCase>
{
};

} // namespace

// Every picture arrives byte for byte under its own name, none under a
// temporary one, and a second send replaces rather than appends.
TEST_P(SecureUpload, PicturesArriveWholeAndAResendReplacesThem)
{
    const ProtocolCase c = GetParam();
    std::unique_ptr<SecureServer> server = makeServer(c.kind, c.ipv6);
    START(*server);
    Pictures pictures;
    // The second round meets the files of the first. Equal contents after it show that they were
    // replaced, where plain FTP would have doubled them.
    for (int round = 1; round <= 2; ++round) {
        FtpConnection connection(targetOf(*server, c.kind));
        QString reason;
        ASSERT_TRUE(connection.login(reason)) << reason.toStdString() << server->log().toStdString();
        qint64 lastSent = 0;
        const FtpUploadOutcome outcome = uploadPictures(connection, pictures.files, [&](int, qint64 sent, qint64) {
            lastSent = sent;
        });
        ASSERT_TRUE(outcome.ok()) << outcome.reason.toStdString() << server->log().toStdString();
        EXPECT_EQ(lastSent, 20000 + 40000 + 60000);
        for (int n = 1; n <= 3; ++n)
            EXPECT_EQ(server->remoteFile(Pictures::name(n)), pictures.contents[n - 1]) << round << ' ' << n;
        // The full list is compared, so a temporary name left behind would fail the test even with
        // all pictures in place.
        EXPECT_EQ(server->remoteFiles(), QStringList({Pictures::name(1), Pictures::name(2), Pictures::name(3)}));
    }
}

// The case name becomes part of the test name, where googletest accepts only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Protocols, SecureUpload,
                         ::testing::Values(ProtocolCase{"SftpPassword", Kind::SftpPassword, false},
                                           ProtocolCase{"SftpKey", Kind::SftpKey, false},
                                           ProtocolCase{"Ftps", Kind::Ftps, false},
                                           ProtocolCase{"SftpOverIpv6", Kind::SftpPassword, true},
                                           ProtocolCase{"FtpsOverIpv6", Kind::Ftps, true}),
                         [](const ::testing::TestParamInfo<ProtocolCase> &info) { return std::string(info.param.name); });

TEST(ServerFingerprint, TheFormsTheUsualToolsPrintMatchAndNothingElse)
{
    const QString hex = QStringLiteral("7D:B9:F3:3A:EC:8F:37:8C:63:6E:35:2C:80:A0:23:F9:07:C6:07:8A:2C:E9:79:1C:90:BF:85:53:3B:87:AE:B7");
    // Hex is compared without regard to case, to colons or to the label that openssl prints before
    // it.
    EXPECT_TRUE(sameFingerprint(hex, hex.toLower()));
    EXPECT_TRUE(sameFingerprint(hex, QStringLiteral("sha256 Fingerprint=") + hex));
    EXPECT_TRUE(sameFingerprint(hex, QString(hex).remove(':')));
    // One changed digit is enough to make it another fingerprint.
    EXPECT_FALSE(sameFingerprint(hex, QString(hex).replace(0, 1, QStringLiteral("8"))));
    const QString ssh = QStringLiteral("SHA256:wun/hZ6W2W67zsnl2DeGaQ0ezkqkb82M1FivUs7+s8c");
    EXPECT_TRUE(sameFingerprint(ssh, ssh + '='));
    EXPECT_FALSE(sameFingerprint(ssh, ssh.toLower())); // base64 tells case apart
    // Two empty fingerprints do not match. If they did, a server whose fingerprint could not be
    // read would pass as trusted wherever none had been set.
    EXPECT_FALSE(sameFingerprint(QString(), QString()));
    EXPECT_FALSE(sameFingerprint(QStringLiteral("  "), QString()));
    // As ssh-keygen and openssl print them: base64 without padding, upper-case hex.
    EXPECT_EQ(sshKeyFingerprint("abc"), QStringLiteral("SHA256:ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0"));
    // The SHA-256 of "abc" begins with the bytes ba 78 16, which take eight characters with their
    // colons.
    EXPECT_EQ(certificateFingerprint("abc").left(8), QStringLiteral("BA:78:16"));
}

namespace {

struct TrustCase
{
    const char *name;
    Kind kind;
};

class ServerTrust : public ::testing::TestWithParam<TrustCase>
{
protected:
    void SetUp() override
    {
        server = makeServer(GetParam().kind);
        // A fatal failure in SetUp makes googletest skip the test body, so no test runs against a
        // server that did not start.
        START(*server);
    }
    // What the server's log shows of a login: any word of it is too much.
    bool loginTried()
    {
        const QString log = server->log();
        // The user name would show in the log of either server, and USER is the FTP command that
        // opens a login.
        return log.contains(QLatin1String(SecureServer::kUser)) || log.contains(QLatin1String("USER"));
    }
    std::unique_ptr<SecureServer> server;
    Pictures pictures{1};
};

} // namespace

// Unset or changed, the server's identity stops the send before the password
// leaves; its fingerprint is told, and learning it logs in nowhere.
TEST_P(ServerTrust, OnlyTheTrustedIdentityGetsTheLogin)
{
    const Kind kind = GetParam().kind;
    const QString other = kind == Kind::Ftps ? QString(server->fingerprint()).replace(QRegularExpression("[0-9]"), "A")
                                             : QStringLiteral("SHA256:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
    // An empty fingerprint stands for a server not yet trusted, the other for one whose identity
    // has changed.
    for (const QString &trusted : {QString(), other}) {
        SCOPED_TRACE(trusted.toStdString());
        FtpTarget target = targetOf(*server, kind);
        target.fingerprint = trusted;
        FtpConnection connection(target);
        QString reason;
        ASSERT_FALSE(connection.login(reason));
        // untrusted() is what tells this failure from a wrong password or a dead line. It carries
        // the fingerprint the server really showed, so the user can be asked about it.
        ASSERT_TRUE(connection.untrusted().has_value()) << reason.toStdString();
        EXPECT_EQ(connection.untrusted()->fingerprint, server->fingerprint());
        // Changed is reported only if some fingerprint had been trusted before; a first meeting is
        // not a change.
        EXPECT_EQ(connection.untrusted()->changed, !trusted.isEmpty());
        EXPECT_FALSE(loginTried()) << server->log().toStdString();
    }

    FtpConnection probe(targetOf(*server, kind));
    QString fingerprint, reason;
    // identify fetches the fingerprint without logging in.
    ASSERT_TRUE(probe.identify(fingerprint, reason)) << reason.toStdString();
    EXPECT_EQ(fingerprint, server->fingerprint());
    // The server has run since SetUp, so its log covers the refused logins above as well as this
    // probe.
    EXPECT_FALSE(loginTried()) << server->log().toStdString();

    // The fingerprint as the tools print it, in another spelling, is the same one.
    FtpTarget target = targetOf(*server, kind);
    // Lower-case hex behind a label for FTPS, base64 with its padding sign for SFTP: the login
    // must accept what a user pastes from the tools.
    target.fingerprint = kind == Kind::Ftps ? QStringLiteral("sha256 Fingerprint=") + server->fingerprint().toLower()
                                            : server->fingerprint() + '=';
    FtpConnection trusted(target);
    ASSERT_TRUE(trusted.login(reason)) << reason.toStdString();
    // A full upload shows that the refusals above came from the fingerprint alone, since the rest
    // of the target is the same.
    EXPECT_TRUE(uploadPictures(trusted, pictures.files).ok());
    EXPECT_EQ(server->remoteFile(Pictures::name(1)), pictures.contents[0]);
}

INSTANTIATE_TEST_SUITE_P(Protocols, ServerTrust,
                         ::testing::Values(TrustCase{"Sftp", Kind::SftpPassword}, TrustCase{"Ftps", Kind::Ftps}),
                         [](const ::testing::TestParamInfo<TrustCase> &info) { return std::string(info.param.name); });

TEST(PlainFtp, HasNoIdentityToLearn)
{
    // The protocol is left at its default, which is plain FTP. Such a server has no key or
    // certificate, so identify must fail with a reason and leave the fingerprint empty.
    FtpTarget target;
    target.host = QStringLiteral("127.0.0.1");
    target.port = 1;
    FtpConnection connection(target);
    QString fingerprint, reason;
    EXPECT_FALSE(connection.identify(fingerprint, reason));
    EXPECT_TRUE(fingerprint.isEmpty());
    EXPECT_FALSE(reason.isEmpty());
}

// A refused login says why and never holds the password or the passphrase.
TEST(SecureLogin, RefusedCredentialsSayLoginDenied)
{
    SshServer ssh;
    START(ssh);
    FtpsServer ftps;
    START(ftps);
    struct Case
    {
        const char *what;
        SecureServer *server;
        Kind kind;
        // Applied to a target that would otherwise log in, so each case has exactly one thing
        // wrong.
        std::function<void(FtpTarget &)> change;
        // The text that must not turn up in the reason: whatever the password field holds in that
        // case, be it a password or a passphrase.
        QString secret;
    };
    const QString wrong = QStringLiteral("wrong-secret-42");
    const Case cases[] = {
        {"SFTP password", &ssh, Kind::SftpPassword, [&](FtpTarget &t) { t.password = wrong; }, wrong},
        {"SFTP key the server does not know", &ssh, Kind::SftpKey,
         [&](FtpTarget &t) { t.keyFile = ssh.strangerKey(); }, SshServer::kKeyPassphrase},
        {"SFTP key passphrase", &ssh, Kind::SftpKey, [&](FtpTarget &t) { t.password = wrong; }, wrong},
        {"FTPS password", &ftps, Kind::Ftps, [&](FtpTarget &t) { t.password = wrong; }, wrong},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FtpTarget target = targetOf(*c.server, c.kind);
        c.change(target);
        FtpConnection connection(target);
        QString reason;
        ASSERT_FALSE(connection.login(reason));
        // The server's identity was accepted, so the user must not be asked to trust it again;
        // only the credentials failed.
        EXPECT_FALSE(connection.untrusted().has_value());
        EXPECT_TRUE(reason.startsWith(QLatin1String("Login denied"))) << reason.toStdString();
        EXPECT_FALSE(reason.contains(c.secret)) << reason.toStdString();
    }
}

namespace {

class SecureFault : public ::testing::TestWithParam<TrustCase>
{
protected:
    // A picture large enough to be midway when something breaks.
    Pictures big{1, 4 << 20};
};

// A listening loopback port. Never accepted, it is a server that never answers:
// the connection is made, no greeting comes.
class LoopbackPort
{
public:
    // The address is zeroed, so bind gets port 0 and the system picks a free one, which
    // getsockname reads back. After listen the system completes incoming connections by itself, so
    // a client connects even if accept is never called.
    LoopbackPort()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // If any of the three calls fails the port stays 0, and the tests check for that before
        // they use it.
        if (::bind(m_socket, reinterpret_cast<sockaddr *>(&address), length) == 0 && ::listen(m_socket, 8) == 0
            && ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~LoopbackPort() { ::close(m_socket); }
    int port() const { return m_port; }
    // Blocks until a client connects. The returned descriptor belongs to the caller, who has to
    // close it.
    int accept() const { return ::accept(m_socket, nullptr, nullptr); }

private:
    int m_socket = -1;
    int m_port = 0;
};

} // namespace

TEST_P(SecureFault, AServerThatDiesMidUploadLeavesNoPictureUnderItsName)
{
    const Kind kind = GetParam().kind;
    std::unique_ptr<SecureServer> server = makeServer(kind);
    START(*server);
    FtpConnection connection(targetOf(*server, kind));
    QString reason;
    ASSERT_TRUE(connection.login(reason)) << reason.toStdString();
    const FtpUploadOutcome outcome = uploadPictures(connection, big.files, [&](int, qint64 sent, qint64) {
        // The picture is 4 MiB, so past 256 KiB the transfer is well under way but far from done.
        // The condition stays true afterwards, so kill may be called more than once.
        if (sent > (256 << 10))
            server->kill();
    });
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.failedFile, big.files[0]);
    EXPECT_TRUE(outcome.reason.contains(QLatin1String("The server stopped taking the file"))) << outcome.reason.toStdString();
    // The data goes to a temporary name first and gets the picture's name only when complete. The
    // server died before that, so the partial file is still there, but under the temporary name
    // alone.
    EXPECT_EQ(server->remoteFiles(), QStringList{FtpConnection::temporaryName(Pictures::name(1))});
}

TEST_P(SecureFault, AFullDiskFailsTheUploadAndLeavesNoPictureUnderItsName)
{
    const Kind kind = GetParam().kind;
    std::unique_ptr<SecureServer> server = makeServer(kind);
    // The server may store 1 MiB while the picture has 4 MiB, so the upload cannot finish.
    START(*server, 1 << 20);
    FtpConnection connection(targetOf(*server, kind));
    QString reason;
    ASSERT_TRUE(connection.login(reason)) << reason.toStdString();
    const FtpUploadOutcome outcome = uploadPictures(connection, big.files);
    ASSERT_FALSE(outcome.ok());
    // The server's own refusal when it got to say it; else the likely causes.
    EXPECT_TRUE(outcome.reason.contains(QLatin1String("its disk may be full"))
                || outcome.reason.contains(QRegularExpression(QStringLiteral(": (451|452|552) "))))
        << outcome.reason.toStdString();
    // Only the final name is ruled out; whether a temporary file remains is left open here.
    EXPECT_FALSE(server->hasRemoteFile(Pictures::name(1))) << server->remoteFiles().join(' ').toStdString();
}

TEST_P(SecureFault, AServerThatNeverAnswersFailsTheLoginInItsWait)
{
    const Kind kind = GetParam().kind;
    LoopbackPort silent;
    ASSERT_NE(silent.port(), 0);
    // Built by hand because there is no server to take a host or fingerprint from. None is needed:
    // the login must fail before any identity is seen.
    FtpTarget target;
    target.protocol = kind == Kind::Ftps ? TransferProtocol::Ftps : TransferProtocol::Sftp;
    target.host = QStringLiteral("127.0.0.1");
    target.port = silent.port();
    target.user = QStringLiteral("u");
    target.password = QStringLiteral("p");
    // Short waits keep the test quick. The limit of 30000 ms below is generous, so a slow machine
    // does not fail it, yet a login that hung without end would.
    target.waits = {2, 2};
    FtpConnection connection(target);
    QElapsedTimer clock;
    clock.start();
    QString reason;
    EXPECT_FALSE(connection.login(reason));
    EXPECT_LT(clock.elapsed(), 30000);
    // Leaving off the first letter lets "Timeout" and "timeout" both match.
    EXPECT_TRUE(reason.contains(QLatin1String("imeout")) || reason.contains(QLatin1String("timed out"))) << reason.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Protocols, SecureFault,
                         ::testing::Values(TrustCase{"Sftp", Kind::SftpPassword}, TrustCase{"Ftps", Kind::Ftps}),
                         [](const ::testing::TestParamInfo<TrustCase> &info) { return std::string(info.param.name); });

// A server that agrees to TLS, then answers with something else: the login
// fails in the handshake, and neither the user nor the password left.
TEST(SecureFaultFtps, AFailedTlsHandshakeSendsNoLogin)
{
    LoopbackPort listener;
    ASSERT_NE(listener.port(), 0);
    QByteArray received;
    // Plays the server's half by script: greet, read the client's request, agree to TLS with 234,
    // then send plain text where the handshake should be. Everything the client sends is gathered
    // in received, which the test reads only after join, when the thread has finished writing to
    // it.
    std::thread server([&] {
        const int session = listener.accept();
        if (session < 0)
            return;
        const auto say = [&](const char *text) { return ::write(session, text, strlen(text)); };
        char buffer[4096];
        say("220 hello\r\n");
        ssize_t n = ::read(session, buffer, sizeof buffer);
        if (n > 0)
            received.append(buffer, n);
        say("234 go ahead\r\n");
        say("this is no TLS at all\r\n\r\n");
        // Keeps reading until the client closes, so anything sent after the broken handshake, a
        // login above all, would be caught too.
        while ((n = ::read(session, buffer, sizeof buffer)) > 0)
            received.append(buffer, n);
        ::close(session);
    });
    FtpTarget target;
    target.protocol = TransferProtocol::Ftps;
    target.host = QStringLiteral("127.0.0.1");
    target.port = listener.port();
    target.user = QStringLiteral("clinic");
    target.password = QStringLiteral("tls-secret-9");
    target.waits = {5, 5};
    QString reason;
    {
        // The inner block matters: it destroys the connection before join. That closes the
        // client's socket, the thread's read returns, and the thread can end; with the connection
        // still open, join could wait for ever.
        FtpConnection connection(target);
        EXPECT_FALSE(connection.login(reason));
    }
    server.join();
    EXPECT_TRUE(reason.contains(QLatin1String("SSL"))) << reason.toStdString();
    EXPECT_FALSE(reason.contains(target.password));
    // The client asked for TLS before anything else, so the user name and password had no chance
    // to go out in the clear.
    EXPECT_TRUE(received.startsWith("AUTH TLS")) << received.toStdString();
    EXPECT_FALSE(received.contains("clinic"));
    EXPECT_FALSE(received.contains(target.password.toUtf8()));
}
