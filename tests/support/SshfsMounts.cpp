/*
 * Serves a temporary folder through an sshd on loopback and mounts it twice with sshfs. The
 * constructor runs start(), which checks the tools and FUSE, makes the folders and keys, then
 * calls startServer() and mountBoth(); the mounts need the port and the keys left in m_port and
 * m_dir. A failing step puts its reason in m_skipReason and returns false, and the constructor
 * then cleans up with unmountAll(), as the destructor does. m_mounted counts the mounts that
 * succeeded, so the cleanup knows which to undo before it stops the server.
 */
#include "support/SshfsMounts.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <fcntl.h>
#include <pwd.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace glucalog::test {

namespace {

constexpr long kFuseMagic = 0x65735546;
// Limits one wait at a time, not the whole setup, which may take several times as long.
constexpr int kStartLimitMs = 60000;

// Looks in PATH first, then in the system folders that an ordinary user's PATH may lack. The
// result is an absolute path, which sshd insists on, or empty when neither search finds the
// program.
QString tool(const QString &name)
{
    const QString found = QStandardPaths::findExecutable(name);
    if (!found.isEmpty())
        return found;
    return QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
}

// Runs a program to its end; its error output when it failed.
bool run(const QString &program, const QStringList &args, QString *error = nullptr)
{
    QProcess p;
    p.start(program, args);
    // False when the time runs out, and also when the program could not be started.
    const bool ended = p.waitForFinished(kStartLimitMs);
    if (ended && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        return true;
    if (!ended) {
        p.kill();
        p.waitForFinished();
    }
    if (error)
        *error = QStringLiteral("%1 %2: %3").arg(program, args.join(QLatin1Char(' ')),
                                                 QString::fromLocal8Bit(p.readAllStandardError()).trimmed());
    return false;
}

// statfs describes the file system a path lies on, so a bare mount point answers with the type of
// the temporary folder. A path it cannot query counts as not mounted.
bool isFuseMount(const QString &path)
{
    struct statfs fs = {};
    return ::statfs(QFile::encodeName(path).constData(), &fs) == 0 && long(fs.f_type) == kFuseMagic;
}

// Port 0 lets the system choose. The probe closes on return, so another program can take the port
// before sshd binds it; a result of 0 means that listening failed.
int freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

} // namespace

SshfsMounts::SshfsMounts()
{
    if (!start())
        unmountAll();
}

// The body runs before the members are destroyed, so the mounts are undone before m_dir deletes
// its tree.
SshfsMounts::~SshfsMounts()
{
    unmountAll();
}

QString SshfsMounts::served() const
{
    return m_dir.filePath(QStringLiteral("served"));
}

QString SshfsMounts::mount(int pc) const
{
    return m_dir.filePath(QStringLiteral("pc%1").arg(pc));
}

// The zero timeouts make the kernel ask again for attributes and names, and also for names it
// found absent before, so a file made through one mount is not hidden from the other.
QString SshfsMounts::sharingOptions()
{
    return QStringLiteral("dir_cache=no,attr_timeout=0,entry_timeout=0,negative_timeout=0");
}

bool SshfsMounts::skip(const QString &reason)
{
    m_skipReason = reason;
    return false;
}

bool SshfsMounts::start()
{
    for (const char *name : {"sshd", "sshfs", "fusermount", "ssh-keygen"}) {
        if (tool(QLatin1String(name)).isEmpty()) {
            m_skipReason = QStringLiteral("%1 is not installed (openssh-server, sshfs: scripts/install-deps.sh)")
                               .arg(QLatin1String(name));
            return false;
        }
    }
    const int fuse = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fuse < 0) {
        m_skipReason = QStringLiteral("FUSE is not available here: /dev/fuse cannot be opened");
        return false;
    }
    ::close(fuse);
    // sshd wants its privilege separation folder even for one user.
    if (!QFileInfo(QStringLiteral("/run/sshd")).isDir() && !QDir().mkpath(QStringLiteral("/run/sshd"))) {
        m_skipReason = QStringLiteral("sshd needs /run/sshd, which this user cannot make");
        return false;
    }
    if (!m_dir.isValid()) {
        m_skipReason = QStringLiteral("no temporary folder");
        return false;
    }
    for (const QString &folder : {served(), mount(0), mount(1)})
        QDir().mkpath(folder);
    QString error;
    // ssh-keygen writes the private key under this name and the public one beside it as .pub;
    // startServer() names client.pub as the authorized keys.
    for (const char *key : {"host", "client"}) {
        if (!run(tool(QStringLiteral("ssh-keygen")),
                 {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"), QStringLiteral("-N"),
                  QString(), QStringLiteral("-f"), m_dir.filePath(QLatin1String(key))},
                 &error)) {
            m_skipReason = error;
            return false;
        }
    }
    return startServer() && mountBoth();
}

bool SshfsMounts::startServer()
{
    const QString config = m_dir.filePath(QStringLiteral("sshd_config"));
    // A port taken between the probe and sshd's bind: another one.
    for (int attempt = 0; attempt < 5; ++attempt) {
        m_port = freePort();
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return skip(QStringLiteral("cannot write %1").arg(config));
        // StrictModes is off because sshd would otherwise refuse a key file below a folder that
        // others may write to, such as /tmp. prohibit-password still lets root log in with the
        // key.
        file.write(QStringLiteral("Port %1\nListenAddress 127.0.0.1\nHostKey %2\nPidFile %3\n"
                                  "AuthorizedKeysFile %4\nStrictModes no\nPasswordAuthentication no\n"
                                  "KbdInteractiveAuthentication no\nUsePAM no\nPermitRootLogin prohibit-password\n"
                                  "Subsystem sftp internal-sftp\n")
                       .arg(QString::number(m_port), m_dir.filePath(QStringLiteral("host")),
                            m_dir.filePath(QStringLiteral("sshd.pid")), m_dir.filePath(QStringLiteral("client.pub")))
                       .toUtf8());
        // Flushes the text, which sshd reads as soon as it starts.
        file.close();
        m_server = std::make_unique<QProcess>();
        // -D keeps sshd in the foreground, so that m_server is the server itself and can be
        // stopped; -e sends its log to the error output.
        m_server->start(tool(QStringLiteral("sshd")), {QStringLiteral("-D"), QStringLiteral("-e"),
                                                       QStringLiteral("-f"), config});
        if (!m_server->waitForStarted(kStartLimitMs))
            return skip(QStringLiteral("sshd does not start"));
        const QDeadlineTimer limit(kStartLimitMs);
        while (!limit.hasExpired() && m_server->state() == QProcess::Running) {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, quint16(m_port));
            if (probe.waitForConnected(500))
                return true;
            // Pauses between probes, and lets QProcess notice an sshd that has exited, since no
            // event loop runs here.
            m_server->waitForFinished(50);
        }
        m_skipReason = QStringLiteral("sshd did not listen: %1")
                           .arg(QString::fromLocal8Bit(m_server->readAllStandardError()).trimmed());
        m_server->kill();
        m_server->waitForFinished();
        m_server.reset();
    }
    return false;
}

bool SshfsMounts::mountBoth()
{
    const passwd *user = ::getpwuid(::getuid());
    if (!user)
        return skip(QStringLiteral("this user has no name"));
    for (int pc = 0; pc < 2; ++pc) {
        QString error;
        // The host key is new for each object, so it is accepted unseen and kept out of the user's
        // known_hosts. BatchMode makes ssh fail instead of waiting for an answer at a prompt.
        const QString options =
            QStringLiteral("IdentityFile=%1,StrictHostKeyChecking=no,UserKnownHostsFile=/dev/null,BatchMode=yes,%2")
                .arg(m_dir.filePath(QStringLiteral("client")), sharingOptions());
        if (!run(tool(QStringLiteral("sshfs")),
                 {QStringLiteral("-p"), QString::number(m_port), QStringLiteral("-o"), options,
                  QStringLiteral("%1@127.0.0.1:%2").arg(QString::fromLocal8Bit(user->pw_name), served()),
                  mount(pc)},
                 &error)
            || !isFuseMount(mount(pc))) {
            m_skipReason = QStringLiteral("sshfs cannot mount here: %1").arg(error);
            return false;
        }
        // Counted once the mount is confirmed: if pc1 fails, the count is 1 and unmountAll()
        // undoes pc0 alone.
        ++m_mounted;
    }
    return true;
}

// May run twice, after a failed start and again in the destructor; the second run finds no mounts
// and no server. The mounts go first because they depend on the server to answer.
void SshfsMounts::unmountAll()
{
    for (int pc = 0; pc < m_mounted; ++pc) {
        // A mount still busy for a moment after its last user ended: again, then lazily.
        const QDeadlineTimer limit(kStartLimitMs);
        while (isFuseMount(mount(pc)) && !limit.hasExpired()) {
            if (run(tool(QStringLiteral("fusermount")), {QStringLiteral("-u"), mount(pc)}))
                break;
            QThread::msleep(100);
        }
        // -z detaches the folder now and lets the kernel finish when its last user is gone.
        if (isFuseMount(mount(pc)))
            run(tool(QStringLiteral("fusermount")), {QStringLiteral("-u"), QStringLiteral("-z"), mount(pc)});
    }
    m_mounted = 0;
    if (m_server) {
        m_server->terminate();
        if (!m_server->waitForFinished(kStartLimitMs)) {
            m_server->kill();
            m_server->waitForFinished();
        }
        m_server.reset();
    }
}

} // namespace glucalog::test
