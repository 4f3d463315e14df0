/*
 * Runs a real sshd or vsftpd on a loopback port for the tests, with an upload account that exists
 * only in the server's own mount namespace. start() does the shared work: it makes the folder and
 * the account files, picks a port, has prepare() write keys, certificate and configuration, and
 * launches what command() returns. The port comes before prepare() because the configuration
 * contains it. greets() then waits until the server speaks. Uploaded files are read through the
 * running server's view of the file system, since its upload folder may be a disk that other
 * processes do not see.
 */
#include "support/SecureServers.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <csignal>
#include <unistd.h>

namespace glucalog::test {

namespace {

// One limit in milliseconds for a tool to finish and for the server to start, to greet and to end
// after a kill.
constexpr int kStartMs = 60000;
// The account's ids: the uploads belong to it.
constexpr int kUid = 64123;

bool run(const QString &program, const QStringList &args, QString &output, QString &error)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    if (!process.waitForFinished(kStartMs) || process.exitCode() != 0) {
        error = program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(process.readAll()) + process.errorString();
        return false;
    }
    // Trimmed because the password hash goes into the middle of a shadow line, where a line break
    // would split the entry.
    output = QString::fromLocal8Bit(process.readAll()).trimmed();
    return true;
}

bool writeText(const QString &file, const QByteArray &text)
{
    QFile f(file);
    // A short write, as on a full disk, counts as a failure too.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

QByteArray readText(const QString &file)
{
    QFile f(file);
    // A file that cannot be opened reads as empty. descendants() relies on this for processes that
    // end meanwhile, and log() for a server without a vsftpd.log.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Single quotes for sh.
QString quoted(QString text)
{
    // A quote inside the text closes the string, adds an escaped quote and opens it again: it's
    // becomes 'it'\''s'.
    return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QLatin1String("'\\''")) + QLatin1Char('\'');
}

// The children of every process, from /proc.
QList<qint64> descendants(qint64 root)
{
    QMultiHash<qint64, qint64> children;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        const QByteArray stat = readText(QStringLiteral("/proc/%1/stat").arg(pid));
        // The process name stands in parentheses and may itself hold spaces and parentheses, so
        // fields are counted from the last one. "42 (a b) S 7 ..." leaves "S 7 ...", whose field 1
        // is the parent, 7. An empty stat yields a single field and is skipped below.
        const qsizetype close = stat.lastIndexOf(')');
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        if (fields.size() > 1)
            children.insert(fields[1].toLongLong(), pid);
    }
    // The list grows while it is walked, hence the index instead of an iterator. Root 10 with
    // child 11, whose child is 12, gives 10, 11, 12.
    QList<qint64> found{root};
    for (qsizetype i = 0; i < found.size(); ++i)
        found += children.values(found[i]);
    return found;
}

} // namespace

SecureServer::SecureServer(bool ipv6) : m_ipv6(ipv6)
{
    m_process.setProcessChannelMode(QProcess::MergedChannels);
}

SecureServer::~SecureServer()
{
    kill();
}

QString SecureServer::hostSetting() const
{
    // An IPv6 address needs the brackets, or its own colons could not be told from the one before
    // the port.
    return (m_ipv6 ? QStringLiteral("[::1]:%1") : QStringLiteral("127.0.0.1:%1")).arg(m_port);
}

// A diskBytes above 0 puts the upload folder on a file system of that size, so that uploads can
// run out of space; otherwise it stays an ordinary folder.
bool SecureServer::start(QString &error, qint64 diskBytes)
{
    if (geteuid() != 0) {
        error = QStringLiteral("the test servers need root, for an account of their own");
        return false;
    }
    // The account must reach its folder inside this one.
    if (!m_dir.isValid() || !QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                     | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                                                     | QFileDevice::ExeOther | QFileDevice::ReadGroup
                                                                     | QFileDevice::ExeGroup)
        || !QDir(m_dir.path()).mkpath(QStringLiteral("up"))
        || chown(QFile::encodeName(path(QStringLiteral("up"))).constData(), kUid, kUid) != 0) {
        error = QStringLiteral("no upload folder");
        return false;
    }
    // The account, in copies of the system's files that only the server sees.
    QString hash;
    // The shadow file holds a crypt hash in place of the password; -6 selects the SHA-512 form.
    if (!run(QStringLiteral("openssl"), {QStringLiteral("passwd"), QStringLiteral("-6"), QString::fromLatin1(kPassword)},
             hash, error))
        return false;
    // The account is appended to the system's entries, so the users the servers themselves need
    // still resolve. Its home is the upload folder, and the "x" sends the password lookup to the
    // shadow file.
    const QByteArray user(kUser);
    const QByteArray ids = QByteArray::number(kUid);
    if (!writeText(path(QStringLiteral("passwd")), readText(QStringLiteral("/etc/passwd")) + user + ":x:" + ids + ':'
                   + ids + "::" + QFile::encodeName(path(QStringLiteral("up"))) + ":/bin/sh\n")
        || !writeText(path(QStringLiteral("shadow")),
                      readText(QStringLiteral("/etc/shadow")) + user + ':' + hash.toUtf8() + ":19000:0:99999:7:::\n")
        || !writeText(path(QStringLiteral("group")), readText(QStringLiteral("/etc/group")) + user + ":x:" + ids + ":\n")) {
        error = QStringLiteral("the account files could not be written");
        return false;
    }
    {
        // A port free now; the server binds it a moment later.
        QTcpServer probe;
        if (!probe.listen(m_ipv6 ? QHostAddress::LocalHostIPv6 : QHostAddress::LocalHost)) {
            error = probe.errorString();
            return false;
        }
        m_port = probe.serverPort();
    }
    if (!prepare(error))
        return false;

    // The shell steps run inside the new mount namespace, so the machine's own /etc files stay as
    // they are. The joining && and -e stop at the first mount that fails, and the server is then
    // not started.
    QStringList script;
    for (const char *file : {"passwd", "shadow", "group"})
        script << QStringLiteral("mount --bind %1 /etc/%2").arg(quoted(path(QLatin1String(file))), QLatin1String(file));
    // The tmpfs covers the folder that was given to the account above, so its owner has to be set
    // again by mount options; %2 fills both uid and gid.
    if (diskBytes > 0)
        script << QStringLiteral("mount -t tmpfs -o size=%1,uid=%2,gid=%2,mode=0755 tmpfs %3")
                      .arg(diskBytes)
                      .arg(kUid)
                      .arg(quoted(path(QStringLiteral("up"))));
    // The arguments become shell text again, so each is quoted on its own.
    QStringList exec = command();
    for (QString &arg : exec)
        arg = quoted(arg);
    // exec replaces the shell by the server, so m_process's id is the server's own, which
    // remotePath() needs to find its mount namespace.
    script << QStringLiteral("exec ") + exec.join(QLatin1Char(' '));
    // Without --fork the server keeps the process id of unshare.
    m_process.start(QStringLiteral("unshare"), {QStringLiteral("--mount"), QStringLiteral("sh"), QStringLiteral("-ec"),
                                                script.join(QStringLiteral(" && "))});
    if (!m_process.waitForStarted(kStartMs)) {
        error = m_process.errorString();
        return false;
    }
    return greets(error);
}

bool SecureServer::greets(QString &error)
{
    const QDeadlineTimer deadline(kStartMs);
    while (!deadline.hasExpired()) {
        if (m_process.state() == QProcess::NotRunning) {
            error = QStringLiteral("the server ended: ") + log();
            return false;
        }
        QTcpSocket socket;
        socket.connectToHost(m_ipv6 ? QHostAddress::LocalHostIPv6 : QHostAddress::LocalHost, quint16(m_port));
        // An open port is not enough: SSH and FTP servers both speak first, so only received bytes
        // show that sessions are served.
        if (socket.waitForConnected(1000) && socket.waitForReadyRead(5000) && !socket.readAll().isEmpty())
            return true;
        // Serves as the pause between tries, for instance while connections are still refused.
        m_process.waitForReadyRead(100);
    }
    error = QStringLiteral("the server did not answer: ") + log();
    return false;
}

void SecureServer::kill()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Both servers handle connections in child processes, which could outlive their parent and
    // keep a transfer going. The list is complete before the first signal, because an orphan gets
    // a new parent and could no longer be found through the old one.
    for (const qint64 pid : descendants(m_process.processId()))
        ::kill(pid_t(pid), SIGKILL);
    m_process.waitForFinished(kStartMs);
}

QString SecureServer::log()
{
    // sshd's messages come through the process output, while vsftpd writes its own file, which is
    // read anew in full on each call.
    m_log += m_process.readAll();
    return QString::fromUtf8(m_log) + QString::fromUtf8(readText(path(QStringLiteral("vsftpd.log"))));
}

QString SecureServer::remotePath(const QString &name) const
{
    // The folder as the server's own mount namespace shows it; once the server
    // is gone, as any other process sees it (a disk of its own went with it).
    const QString file = path(QStringLiteral("up/") + name);
    if (m_process.state() == QProcess::NotRunning)
        return file;
    // With process 500, /tmp/x/up/a becomes /proc/500/root/tmp/x/up/a. The file goes in last, so a
    // percent sign in its name is not taken for a placeholder.
    return QStringLiteral("/proc/%1/root%2").arg(m_process.processId()).arg(file);
}

QByteArray SecureServer::remoteFile(const QString &name) const
{
    return readText(remotePath(name));
}

bool SecureServer::hasRemoteFile(const QString &name) const
{
    return QFile::exists(remotePath(name));
}

QStringList SecureServer::remoteFiles() const
{
    // Hidden files are listed too, so a leftover whose name starts with a dot shows up; subfolders
    // do not.
    return QDir(remotePath(QString())).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

bool SshServer::prepare(QString &error)
{
    QString output;
    const QString keygen = QStringLiteral("ssh-keygen");
    const auto key = [&](const char *name, const char *passphrase) {
        return run(keygen, {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"), QStringLiteral("-N"),
                            QString::fromLatin1(passphrase), QStringLiteral("-f"), path(QLatin1String(name))},
                   output, error);
    };
    // The host key has no passphrase, as sshd reads it unattended. The stranger's key opens with
    // the same passphrase as the client's but is not entered in authorized_keys, so the server
    // refuses it.
    if (!key("host", "") || !key("client", kKeyPassphrase) || !key("stranger", kKeyPassphrase))
        return false;
    if (!run(keygen, {QStringLiteral("-lf"), path(QStringLiteral("host.pub"))}, output, error))
        return false;
    // ssh-keygen prints size, fingerprint, comment and type: "256 SHA256:abc host (ED25519)" gives
    // "SHA256:abc".
    m_fingerprint = output.section(QLatin1Char(' '), 1, 1);
    // QFile::copy() does not overwrite, so an existing file has to go first.
    QFile::remove(path(QStringLiteral("authorized_keys")));
    if (!QFile::copy(path(QStringLiteral("client.pub")), path(QStringLiteral("authorized_keys")))) {
        error = QStringLiteral("no authorized keys");
        return false;
    }
    // Privilege separation wants its empty folder.
    QDir().mkpath(QStringLiteral("/run/sshd"));
    const QByteArray up = QFile::encodeName(path(QStringLiteral("up")));
    // Without PAM, sshd checks the password against the shadow file itself, which is the mounted
    // copy. StrictModes is off so that ownership and modes of the temporary folders cannot block
    // the key login. ForceCommand limits each session to SFTP, starting in the upload folder.
    const QByteArray config = "Port " + QByteArray::number(m_port) + "\nListenAddress " + (m_ipv6 ? "::1" : "127.0.0.1")
                              + "\nHostKey " + QFile::encodeName(path(QStringLiteral("host"))) + "\nPidFile "
                              + QFile::encodeName(path(QStringLiteral("sshd.pid"))) + "\nAuthorizedKeysFile "
                              + QFile::encodeName(path(QStringLiteral("authorized_keys")))
                              + "\nStrictModes no\nUsePAM no\nPasswordAuthentication yes\n"
                                "KbdInteractiveAuthentication no\nPermitRootLogin no\nAllowUsers "
                              + kUser + "\nUseDNS no\nLogLevel VERBOSE\nSubsystem sftp internal-sftp -d " + up
                              + "\nForceCommand internal-sftp -d " + up + "\n";
    if (!writeText(path(QStringLiteral("sshd_config")), config)) {
        error = QStringLiteral("no sshd configuration");
        return false;
    }
    return true;
}

QStringList SshServer::command() const
{
    // -D keeps sshd in the foreground, or m_process would end at once, and -e sends its messages
    // to stderr, where log() picks them up. sshd insists on being called by its absolute path.
    return {QStringLiteral("/usr/sbin/sshd"), QStringLiteral("-D"), QStringLiteral("-e"), QStringLiteral("-f"),
            path(QStringLiteral("sshd_config"))};
}

bool FtpsServer::prepare(QString &error)
{
    QString output;
    const QString cert = path(QStringLiteral("cert.pem"));
    // Key and certificate go into one PEM file, which the configuration names twice. -nodes leaves
    // the key without a passphrase, since nobody is there to type one.
    if (!run(QStringLiteral("openssl"),
             {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-nodes"), QStringLiteral("-newkey"),
              QStringLiteral("rsa:2048"), QStringLiteral("-keyout"), cert, QStringLiteral("-out"), cert,
              QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=clinic.example")},
             output, error)
        || !run(QStringLiteral("openssl"),
                {QStringLiteral("x509"), QStringLiteral("-noout"), QStringLiteral("-fingerprint"),
                 QStringLiteral("-sha256"), QStringLiteral("-in"), cert},
                output, error))
        return false;
    // openssl prints a label, an equals sign and the value: "sha256 Fingerprint=AB:CD" gives
    // "AB:CD".
    m_fingerprint = output.section(QLatin1Char('='), 1);
    QDir().mkpath(path(QStringLiteral("empty")));
    // vsftpd accepts only one of listen and listen_ipv6. The passive address is set for IPv4
    // alone, because PASV replies can carry no other kind.
    const QByteArray listen = m_ipv6 ? "listen=NO\nlisten_ipv6=YES\nlisten_address6=::1\n"
                                     : "listen=YES\nlisten_address=127.0.0.1\npasv_address=127.0.0.1\n";
    // background=NO keeps the server in m_process. Logins and data without TLS are refused, and
    // the protocol log goes to the file that log() reads. secure_chroot_dir needs the empty folder
    // made above.
    const QByteArray config = listen + "listen_port=" + QByteArray::number(m_port)
                              + "\nbackground=NO\nanonymous_enable=NO\nlocal_enable=YES\nwrite_enable=YES\n"
                                "local_umask=022\nlocal_root="
                              + QFile::encodeName(path(QStringLiteral("up")))
                              + "\nssl_enable=YES\nforce_local_logins_ssl=YES\nforce_local_data_ssl=YES\n"
                                "rsa_cert_file="
                              + QFile::encodeName(cert) + "\nrsa_private_key_file=" + QFile::encodeName(cert)
                              + "\nsecure_chroot_dir=" + QFile::encodeName(path(QStringLiteral("empty")))
                              + "\nseccomp_sandbox=NO\nxferlog_enable=YES\nlog_ftp_protocol=YES\nvsftpd_log_file="
                              + QFile::encodeName(path(QStringLiteral("vsftpd.log"))) + "\n";
    if (!writeText(path(QStringLiteral("vsftpd.conf")), config)) {
        error = QStringLiteral("no vsftpd configuration");
        return false;
    }
    return true;
}

QStringList FtpsServer::command() const
{
    return {QStringLiteral("/usr/sbin/vsftpd"), path(QStringLiteral("vsftpd.conf"))};
}

} // namespace glucalog::test
