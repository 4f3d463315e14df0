#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace glucalog::test {

// A real network file system on this machine: OpenSSH's sshd on loopback serves
// a folder, and two sshfs mounts of it stand for two computers sharing it.
// Everything runs under this user, in a temporary folder of its own; the
// destructor unmounts and stops the server.
class SshfsMounts
{
public:
    // Starts the server and the mounts; on failure, skipReason() says why.
    SshfsMounts();
    ~SshfsMounts();
    SshfsMounts(const SshfsMounts &) = delete;
    SshfsMounts &operator=(const SshfsMounts &) = delete;

    bool ready() const { return m_skipReason.isEmpty(); }
    const QString &skipReason() const { return m_skipReason; }
    // The served folder itself, as the server sees it.
    QString served() const;
    // The folder through mount 0 or 1.
    QString mount(int pc) const;

    // The mount options the README gives for a shared save folder: no cache that
    // would hide another computer's change.
    static QString sharingOptions();

private:
    bool skip(const QString &reason);
    bool start();
    bool startServer();
    bool mountBoth();
    void unmountAll();

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_server;
    int m_port = 0;
    int m_mounted = 0;
    QString m_skipReason;
};

} // namespace glucalog::test
