#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace glucalog::test {

// A real server on a loopback port for as long as the object lives, in a mount
// namespace of its own: there its /etc/passwd, /etc/shadow and /etc/group hold
// one more account, kUser with kPassword, that no other process sees, and its
// upload folder may be a small disk of its own. Needs root (the tests run so);
// start() says why it could not start otherwise.
class SecureServer
{
public:
    static constexpr const char *kUser = "clinic";
    static constexpr const char *kPassword = "pa ss:w@rd/1";

    virtual ~SecureServer();

    // diskBytes: the upload folder is a disk of that size (0: no limit).
    bool start(QString &error, qint64 diskBytes = 0);

    int port() const { return m_port; }
    QString hostSetting() const; // "127.0.0.1:<port>", or "[::1]:<port>" over IPv6
    // The fingerprint the server shows, as the usual tool prints it.
    const QString &fingerprint() const { return m_fingerprint; }

    // Files in the upload folder as the server sees them.
    QByteArray remoteFile(const QString &name) const;
    bool hasRemoteFile(const QString &name) const;
    QStringList remoteFiles() const;

    // Kills the server and every session it started, as a server that dies.
    void kill();
    QString log();

protected:
    explicit SecureServer(bool ipv6);
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Makes the server's key or certificate, its fingerprint and its
    // configuration; the command that runs it in the foreground.
    virtual bool prepare(QString &error) = 0;
    virtual QStringList command() const = 0;

    QTemporaryDir m_dir;
    bool m_ipv6;
    int m_port = 0;
    QString m_fingerprint;

private:
    QString remotePath(const QString &name) const;
    // The first line of the server's greeting, once it answers.
    bool greets(QString &error);

    QProcess m_process;
    QByteArray m_log;
};

// OpenSSH's sshd serving SFTP only, into the upload folder; password and key
// logins, the key being clientKey() with kKeyPassphrase.
class SshServer : public SecureServer
{
public:
    static constexpr const char *kKeyPassphrase = "key phrase 7";
    explicit SshServer(bool ipv6 = false) : SecureServer(ipv6) {}

    QString clientKey() const { return path(QStringLiteral("client")); }
    // A key the server does not know.
    QString strangerKey() const { return path(QStringLiteral("stranger")); }

protected:
    bool prepare(QString &error) override;
    QStringList command() const override;
};

// vsftpd with TLS required for the login and the data, a self-signed certificate.
class FtpsServer : public SecureServer
{
public:
    explicit FtpsServer(bool ipv6 = false) : SecureServer(ipv6) {}

protected:
    bool prepare(QString &error) override;
    QStringList command() const override;
};

} // namespace glucalog::test
