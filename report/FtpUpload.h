#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

typedef void CURL;

namespace glucalog {

class SettingManager;
class TextTable;
struct CurlApi;
struct IdentityCheck;

// How the pictures travel: FTP in clear, FTP over TLS (explicit, the data
// channel protected too), or SFTP over SSH.
enum class TransferProtocol { Ftp = 0, Ftps = 1, Sftp = 2 };

// How long a silent server is waited for: to connect, and for each reply or
// any progress of a transfer.
struct TransferWaits
{
    long connectSeconds = 30;
    long replySeconds = 60;
};

// Where the pictures go. The password is only ever handed to libcurl's
// user/password options, never put into a URL, a text or a command line.
struct FtpTarget
{
    TransferProtocol protocol = TransferProtocol::Ftp;
    QString host;
    int port = 21;
    QString user;
    QString password;    // with a key file: the key's passphrase
    QString fingerprint; // the server identity trusted, empty when none
    QString keyFile;     // SFTP: a private key, used instead of the password
    TransferWaits waits;
};

// The FTP host, user and password of the settings record, with its protocol,
// trusted fingerprint and key; "host:port" sets the port (21, or 22 for SFTP,
// when not). Nothing when the host or the user is empty, the host is not a
// plain host name or address with an optional port, or the protocol is unknown.
std::optional<FtpTarget> ftpTarget(const SettingManager &settings);

// A server identity as the usual tools print it: "SHA256:<base64>" for an SSH
// host key (ssh-keygen -lf), colon-separated upper-case hex of the SHA-256 of a
// certificate (openssl x509 -fingerprint -sha256).
QString sshKeyFingerprint(const QByteArray &hostKeyBlob);
QString certificateFingerprint(const QByteArray &der);
// Whether two fingerprints name the same identity: hex in any case, with or
// without colons or openssl's "sha256 Fingerprint=" before it; base64 with or
// without its padding.
bool sameFingerprint(const QString &a, const QString &b);

// The identity of a server that was not trusted, so nothing was sent to it.
struct UntrustedServer
{
    QString fingerprint; // what the server showed
    bool changed = false; // another identity was trusted before
};

// One control connection through libcurl, blocking. FTP: active mode, binary
// type, appending, no change of folder. FTPS: the same, passive, over TLS.
// SFTP: into the folder the login starts in. Destroying it logs out and closes.
class FtpConnection
{
public:
    explicit FtpConnection(FtpTarget target);
    ~FtpConnection();
    FtpConnection(const FtpConnection &) = delete;
    FtpConnection &operator=(const FtpConnection &) = delete;

    // Connects, checks the server's identity, logs in and sets the binary type.
    // False with libcurl's reason; untrusted() then tells whether the server's
    // identity was why, before any password or file left.
    bool login(QString &reason);
    const std::optional<UntrustedServer> &untrusted() const { return m_untrusted; }

    // Connects only to learn the server's identity, and logs in nowhere. False
    // with the reason when it could not be learnt (plain FTP has none).
    bool identify(QString &fingerprint, QString &reason);

    // Bytes of the current file sent so far.
    using Progress = std::function<void(qint64 sent)>;
    // Sends the local file to the file of its name in the login's folder. FTP
    // appends to it. FTPS and SFTP write a temporary name and rename it to the
    // real one once whole, replacing what was there. False with the reason.
    bool upload(const QString &localFile, const Progress &progress, QString &reason);

    // The temporary name a file travels under before its rename.
    static QString temporaryName(const QString &name);

private:
    bool connect(QString &reason);
    QString failure(int code) const;

    FtpTarget m_target;
    QByteArray m_root; // "ftp://host:port/" or "sftp://host:port/~/"
    const CurlApi *m_api = nullptr; // null when libcurl could not be loaded
    CURL *m_curl = nullptr;
    char m_error[256] = {};
    QByteArray m_lastReply;
    std::unique_ptr<IdentityCheck> m_check;
    std::optional<UntrustedServer> m_untrusted;
};

struct FtpUploadOutcome
{
    int uploaded = 0;
    QString failedFile; // empty when every picture arrived
    QString reason;
    bool ok() const { return failedFile.isEmpty(); }
};

// Picture number (from 1), bytes sent of all pictures, bytes of all pictures.
using FtpUploadProgress = std::function<void(int picture, qint64 sent, qint64 total)>;

// Uploads the files in order; the first failure stops the rest.
FtpUploadOutcome uploadPictures(FtpConnection &connection, const QStringList &files,
                                const FtpUploadProgress &progress = {});

// The user's texts: the failed login with libcurl's reason on a second line, and
// the failed transfer with the file and its reason.
QString ftpLoginFailedMessage(const TextTable &texts, const QString &reason);
// Why nothing was sent to an untrusted server, with its fingerprint (and the one
// trusted before, when it changed), in the strongest words for a change.
QString untrustedServerMessage(const TextTable &texts, const UntrustedServer &server, const QString &trusted);
QString ftpTransferFailedMessage(const TextTable &texts, const FtpUploadOutcome &outcome);

} // namespace glucalog
