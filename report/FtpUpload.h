#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

typedef void CURL;

namespace glucalog {

class SettingManager;
class TextTable;
struct CurlApi;

// Where the pictures go. The password is only ever handed to libcurl's
// user/password options, never put into a URL or a text.
struct FtpTarget
{
    QString host;
    int port = 21;
    QString user;
    QString password;
};

// The FTP host, user and password of the settings record; "host:port" sets the
// port. Nothing when the host or the user is empty, or the host is not a plain
// host name or address with an optional port.
std::optional<FtpTarget> ftpTarget(const SettingManager &settings);

// One FTP control connection through libcurl, blocking. Active mode, binary
// type, appending, no change of folder. Destroying it logs out and closes.
class FtpConnection
{
public:
    explicit FtpConnection(FtpTarget target);
    ~FtpConnection();
    FtpConnection(const FtpConnection &) = delete;
    FtpConnection &operator=(const FtpConnection &) = delete;

    // Connects, logs in and sets the binary type. False with libcurl's reason.
    bool login(QString &reason);

    // Bytes of the current file sent so far.
    using Progress = std::function<void(qint64 sent)>;
    // Appends the local file to the remote file of its name in the login's
    // folder. False with the reason.
    bool upload(const QString &localFile, const Progress &progress, QString &reason);

private:
    QString failure(int code) const;

    FtpTarget m_target;
    QByteArray m_root; // "ftp://host:port/"
    const CurlApi *m_api = nullptr; // null when libcurl could not be loaded
    CURL *m_curl = nullptr;
    char m_error[256] = {};
    QByteArray m_lastReply;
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
QString ftpTransferFailedMessage(const TextTable &texts, const FtpUploadOutcome &outcome);

} // namespace glucalog
