/*
 * Runs a Python FTP server as a child process and learns about it from its printed output and its
 * folder on disk. start() has to succeed first, since it reads the port that probes and the host
 * setting use. Output gathers in one growing log, where sessions and logins are counted as text.
 * Each such count first opens a probe connection and waits for its log line; connections() takes
 * these probes off again.
 */
#include "support/FtpServer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpSocket>

#include <algorithm>

namespace glucalog::test {

namespace {

constexpr int kStartMs = 60000;

} // namespace

FtpServer::FtpServer(const QString &refusedName, Refusal refusal) : m_refusedName(refusedName), m_refusal(refusal)
{
    m_process.setProcessChannelMode(QProcess::MergedChannels);
}

FtpServer::~FtpServer()
{
    // The server works in m_folder, so it has to be gone before that folder is removed with the
    // object.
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
    if (!m_folder.isValid()) {
        error = QStringLiteral("no temporary folder");
        return false;
    }
    QStringList args{QStringLiteral(GLUCALOG_SOURCE_DIR "/tests/support/ftp_server.py"), m_folder.path(),
                     QString::fromLatin1(kUser), QString::fromLatin1(kPassword)};
    // The script's arguments go by position, so "drop" can only follow a refused name; without a
    // name, Refusal::Drop changes nothing.
    if (!m_refusedName.isEmpty()) {
        args << m_refusedName;
        if (m_refusal == Refusal::Drop)
            args << QStringLiteral("drop");
    }
    m_process.start(QStringLiteral("/usr/bin/python3"), args);
    if (!m_process.waitForStarted(kStartMs)) {
        error = m_process.errorString();
        return false;
    }
    // The server tells its port once it listens.
    static const QRegularExpression portLine(QStringLiteral("^port (\\d+)$"), QRegularExpression::MultilineOption);
    const QDeadlineTimer deadline(kStartMs);
    for (;;) {
        const QRegularExpressionMatch match = portLine.match(log());
        if (match.hasMatch()) {
            m_port = match.captured(1).toInt();
            return true;
        }
        if (m_process.state() == QProcess::NotRunning) {
            error = QStringLiteral("the FTP server ended: ") + log();
            return false;
        }
        if (deadline.hasExpired()) {
            error = QStringLiteral("the FTP server did not come up: ") + log();
            return false;
        }
        m_process.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
    }
}

bool FtpServer::probe()
{
    // The server handles connections in order, so once the probe's session is in
    // its log, so is everything before it.
    const int before = count(QStringLiteral("FTP session opened"));
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(m_port));
        // A failed connection returns before m_probeSessions is raised, so connections() does not
        // subtract it.
        if (!socket.waitForConnected(500))
            return false;
        socket.waitForReadyRead(kStartMs); // the greeting
    }
    const QDeadlineTimer deadline(kStartMs);
    while (count(QStringLiteral("FTP session opened")) <= before && !deadline.hasExpired())
        m_process.waitForReadyRead(100);
    ++m_probeSessions;
    return true;
}

QString FtpServer::log()
{
    // readAll() empties the process's buffer, so m_log has to keep the bytes. Decoding all of them
    // each time keeps a character whole that arrived in two reads.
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
    // After two sessions of the program, a first call finds 3 and takes off 1 probe, a second
    // finds 4 and takes off 2.
    return count(QStringLiteral("FTP session opened")) - m_probeSessions;
}

int FtpServer::logins()
{
    probe();
    return count(QStringLiteral(" logged in."));
}

QByteArray FtpServer::remoteFile(const QString &name) const
{
    QFile file(m_folder.filePath(name));
    // A missing file and an empty one give the same result; hasRemoteFile() tells them apart.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool FtpServer::hasRemoteFile(const QString &name) const
{
    return QFile::exists(m_folder.filePath(name));
}

} // namespace glucalog::test
