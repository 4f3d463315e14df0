/*
 * Runs a Python FTP server as a child process and learns what it did by counting phrases in its
 * output. start() picks a port, launches one of two servers and repeats probe() until a connection
 * gets through. connections() and logins() probe again before counting, so that the output they
 * read is up to date. The counts rest on m_log, which only grows, and on m_probeSessions, which
 * takes the probes' own sessions out of the result.
 */
#include "support/FtpServer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace glucalog::test {

namespace {

constexpr int kStartMs = 60000;

int freePort()
{
    // Port 0 makes the system choose a free port. The listener closes on return, which leaves the
    // number for the server to bind.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

} // namespace

FtpServer::FtpServer(const QString &refusedName, Refusal refusal) : m_refusedName(refusedName), m_refusal(refusal)
{
    // Error output joins standard output, so log() sees the server's lines whichever stream they
    // go to.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
}

FtpServer::~FtpServer()
{
    // The server has to be gone before the members are destroyed, since m_folder then deletes the
    // directory it serves.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(kStartMs);
    }
}

QString FtpServer::hostSetting() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

bool FtpServer::start(QString &error)
{
    m_port = freePort();
    if (m_port == 0 || !m_folder.isValid()) {
        error = QStringLiteral("no free port or temporary folder");
        return false;
    }
    const QString python = QStringLiteral("/usr/bin/python3");
    if (m_refusedName.isEmpty()) {
        m_process.start(python, {QStringLiteral("-m"), QStringLiteral("pyftpdlib"),
                                 QStringLiteral("-i"), QStringLiteral("127.0.0.1"),
                                 QStringLiteral("-p"), QString::number(m_port), QStringLiteral("-w"),
                                 QStringLiteral("-d"), m_folder.path(),
                                 QStringLiteral("-u"), QString::fromLatin1(kUser),
                                 QStringLiteral("-P"), QString::fromLatin1(kPassword)});
    } else {
        QStringList args{QStringLiteral(GLUCALOG_SOURCE_DIR "/tests/support/ftp_server.py"),
                         QString::number(m_port), m_folder.path(), QString::fromLatin1(kUser),
                         QString::fromLatin1(kPassword), m_refusedName};
        // Without this sixth argument the script answers 550 to the refused name.
        if (m_refusal == Refusal::Drop)
            args << QStringLiteral("drop");
        m_process.start(python, args);
    }
    if (!m_process.waitForStarted(kStartMs)) {
        error = m_process.errorString();
        return false;
    }
    const QDeadlineTimer deadline(kStartMs);
    while (!probe()) {
        if (m_process.state() == QProcess::NotRunning) {
            error = QStringLiteral("the FTP server ended: ") + log();
            return false;
        }
        if (deadline.hasExpired()) {
            error = QStringLiteral("the FTP server did not come up: ") + log();
            return false;
        }
        // A refused connection makes probe() return at once, so this wait paces the retries.
        m_process.waitForReadyRead(50);
    }
    return true;
}

bool FtpServer::probe()
{
    // The server handles connections in order, so once the probe's session is in
    // its log, so is everything before it.
    const int before = count(QStringLiteral("FTP session opened"));
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(m_port));
        if (!socket.waitForConnected(500))
            return false;
        socket.waitForReadyRead(kStartMs); // the greeting
    }
    const QDeadlineTimer deadline(kStartMs);
    // With 3 sessions logged before the connection, this ends when the fourth appears.
    while (count(QStringLiteral("FTP session opened")) <= before && !deadline.hasExpired())
        m_process.waitForReadyRead(100);
    ++m_probeSessions;
    return true;
}

QString FtpServer::log()
{
    // readAll() empties the process buffer, so the text is kept in m_log for later counts.
    m_log += m_process.readAll();
    return QString::fromUtf8(m_log);
}

int FtpServer::count(const QString &needle)
{
    return int(log().count(needle));
}

int FtpServer::connections()
{
    probe();
    // After one probe in start() and one here, 4 logged sessions mean 2 from clients.
    return count(QStringLiteral("FTP session opened")) - m_probeSessions;
}

int FtpServer::logins()
{
    probe();
    // Probes never log in, so nothing is subtracted.
    return count(QStringLiteral(" logged in."));
}

QByteArray FtpServer::remoteFile(const QString &name) const
{
    QFile file(m_folder.filePath(name));
    // A missing file and an empty one both give empty bytes; hasRemoteFile() tells them apart.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool FtpServer::hasRemoteFile(const QString &name) const
{
    return QFile::exists(m_folder.filePath(name));
}

} // namespace glucalog::test
