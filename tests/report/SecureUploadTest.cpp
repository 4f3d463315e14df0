#include "report/FtpUpload.h"

#include "store/Settings.h"
#include "support/SecureServers.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <thread>

using namespace glucalog;
using glucalog::test::FtpsServer;
using glucalog::test::SecureServer;
using glucalog::test::SshServer;

namespace {

// Pictures of different sizes with every byte value in them.
class Pictures
{
public:
    explicit Pictures(int count = 3, int unit = 20000)
    {
        for (int n = 1; n <= count; ++n) {
            QByteArray bytes;
            for (int i = 0; i < unit * n; ++i)
                bytes.append(char((i * 7 + n) & 0xff));
            const QString path = dir.filePath(name(n));
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(bytes);
            files << path;
            contents << bytes;
        }
    }
    static QString name(int n) { return QStringLiteral("7 Kim \"O'Neil\"_20261215_%1.jpg").arg(n); }

    QTemporaryDir dir;
    QStringList files;
    QList<QByteArray> contents;
};

enum class Kind { SftpPassword, SftpKey, Ftps };

std::unique_ptr<SecureServer> makeServer(Kind kind, bool ipv6 = false)
{
    if (kind == Kind::Ftps)
        return std::make_unique<FtpsServer>(ipv6);
    return std::make_unique<SshServer>(ipv6);
}

FtpTarget targetOf(const SecureServer &server, Kind kind)
{
    SettingManager settings;
    settings.transferProtocol = kind == Kind::Ftps ? 1 : 2;
    settings.ftpHost = server.hostSetting();
    settings.ftpUser = QString::fromLatin1(SecureServer::kUser);
    settings.ftpPassword = QString::fromLatin1(SecureServer::kPassword);
    settings.ftpPasswordStored = true;
    settings.hostFingerprint = server.fingerprint();
    if (kind == Kind::SftpKey) {
        settings.sshKey = static_cast<const SshServer &>(server).clientKey();
        settings.ftpPassword = QString::fromLatin1(SshServer::kKeyPassphrase);
    }
    std::optional<FtpTarget> target = ftpTarget(settings);
    EXPECT_TRUE(target.has_value());
    target->waits = {10, 10};
    return *target;
}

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
        EXPECT_EQ(server->remoteFiles(), QStringList({Pictures::name(1), Pictures::name(2), Pictures::name(3)}));
    }
}

INSTANTIATE_TEST_SUITE_P(Protocols, SecureUpload,
                         ::testing::Values(ProtocolCase{"SftpPassword", Kind::SftpPassword, false},
                                           ProtocolCase{"SftpKey", Kind::SftpKey, false},
                                           ProtocolCase{"Ftps", Kind::Ftps, false},
                                           ProtocolCase{"SftpOverIpv6", Kind::SftpPassword, true},
                                           ProtocolCase{"FtpsOverIpv6", Kind::Ftps, true}),
                         [](const ::testing::TestParamInfo<ProtocolCase> &info) { return std::string(info.param.name); });
