/*
 * Runs a private CUPS scheduler for print tests, with a queue whose backend turns jobs into PDFs
 * in a temporary folder. Set-up writes the configuration and program folder, starts cupsd, points
 * CUPS_SERVER at its socket and only then adds the queue. A step that fails leaves its cause in
 * m_reason, which is printed and not raised as a test failure. Once the queue is up, jobs can be
 * counted and the PDF of a recent one waited for.
 */
#include "support/CupsServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <unistd.h>

namespace glucalog::test {

namespace {

constexpr int kLimitMs = 60000;

bool writeText(const QString &path, const QString &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0;
}

// Asks until the answer comes or the limit passes.
template<typename Check>
bool waitUntil(Check check, int limitMs = kLimitMs)
{
    const QDeadlineTimer deadline(limitMs);
    // The deadline is tested only between checks, so the check runs at least once, and one that
    // itself runs a program can overrun the limit.
    while (!check()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}

} // namespace

CupsServer *CupsServer::instance()
{
    static CupsServer *const server = new CupsServer; // gtest owns it once registered
    return server;
}

void CupsServer::SetUp()
{
    m_ready = startPrivate() && addQueue();
    if (m_ready)
        std::printf("[ CUPS     ] printing on queue %s, jobs land in %s\n", qPrintable(queue()), qPrintable(m_outputDir));
    else
        std::printf("[ CUPS     ] no printer, print tests skip: %s\n", qPrintable(m_reason));
}

void CupsServer::TearDown()
{
    // The pointer is null when no scheduler came up. Otherwise cupsd gets ten seconds to shut down
    // by itself before it is killed.
    if (m_cupsd) {
        m_cupsd->terminate();
        if (!m_cupsd->waitForFinished(10000))
            m_cupsd->kill();
        m_cupsd.reset();
    }
}

// Standard error is merged into the output so that a failing tool's own message ends up in
// m_reason. A failure overwrites the previous reason; a success leaves it alone.
bool CupsServer::run(const QString &program, const QStringList &args, QString *output) const
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    const bool finished = process.waitForFinished(kLimitMs);
    const QString text = QString::fromLocal8Bit(process.readAll()).trimmed();
    if (output)
        *output = text;
    if (finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return true;
    m_reason = QStringLiteral("%1 %2 failed: %3").arg(program, args.join(QLatin1Char(' ')),
                                                      text.isEmpty() ? process.errorString() : text);
    return false;
}

// The scheduler runs the programs of its ServerBin folder as root, so a private
// one is for root; CI runs the tests as root.
bool CupsServer::startPrivate()
{
    if (geteuid() != 0) {
        m_reason = QStringLiteral("not root, so no private scheduler");
        return false;
    }
    m_dir = std::make_unique<QTemporaryDir>();
    const QString root = m_dir->path();
    for (const char *sub : {"spool", "cache", "state", "log", "tmp", "pdf", "bin/backend"})
        QDir(root).mkpath(QLatin1String(sub));
    QFile::setPermissions(root + QStringLiteral("/tmp"), QFileDevice::Permissions(0x7777));
    // Has to be set before makeServerBin, which writes this path into the backend script.
    m_outputDir = root + QStringLiteral("/pdf");
    if (!makeServerBin(root + QStringLiteral("/bin")))
        return false;
    const QString socket = root + QStringLiteral("/cups.sock");
    const bool written =
        writeText(root + QStringLiteral("/cupsd.conf"),
                  QStringLiteral("Listen %1\nLogLevel warn\nWebInterface No\nBrowsing No\n"
                                 "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n")
                      .arg(socket))
        && writeText(root + QStringLiteral("/cups-files.conf"),
                     QStringLiteral("ServerRoot %1\nServerBin %1/bin\nRequestRoot %1/spool\nCacheDir %1/cache\n"
                                    "StateDir %1/state\nTempDir %1/tmp\nErrorLog %1/log/error_log\n"
                                    "AccessLog %1/log/access_log\nPageLog %1/log/page_log\nSystemGroup root\n"
                                    "FileDevice No\n")
                         .arg(root));
    if (!written) {
        m_reason = QStringLiteral("cannot write the scheduler's configuration in ") + root;
        return false;
    }
    m_cupsd = std::make_unique<QProcess>();
    m_cupsd->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // With -f cupsd stays in the foreground, so this QProcess is the scheduler itself and its
    // state and termination apply to it.
    m_cupsd->start(QStringLiteral("/usr/sbin/cupsd"),
                   {QStringLiteral("-f"), QStringLiteral("-c"), root + QStringLiteral("/cupsd.conf"), QStringLiteral("-s"),
                    root + QStringLiteral("/cups-files.conf")});
    if (!m_cupsd->waitForStarted(kLimitMs)) {
        m_reason = QStringLiteral("cupsd does not start: ") + m_cupsd->errorString();
        m_cupsd.reset();
        return false;
    }
    // Child processes inherit this, so it is set before the first lpstat, which has to ask the
    // private scheduler.
    qputenv("CUPS_SERVER", socket.toLocal8Bit());
    QString answer;
    // The wait also ends when the process is no longer running, so its success does not prove an
    // answer and the state is tested again below.
    const bool running = waitUntil([&] {
        return m_cupsd->state() != QProcess::Running
               || (run(QStringLiteral("lpstat"), {QStringLiteral("-r")}, &answer) && answer.contains(QLatin1String("is running")));
    });
    if (!running || m_cupsd->state() != QProcess::Running) {
        m_reason = QStringLiteral("the private cupsd did not come up: ") + answer;
        m_cupsd->kill();
        m_cupsd->waitForFinished();
        m_cupsd.reset();
        qunsetenv("CUPS_SERVER");
        return false;
    }
    return true;
}

// The system's filters and drivers, and a backend of our own in place of
// cups-pdf's: cups-pdf writes to the home of the job's user, from a
// configuration in /etc, where a test must not write. It turns the PostScript
// the filters made into PDF with the same Ghostscript device.
bool CupsServer::makeServerBin(const QString &bin)
{
    const QDir system(QStringLiteral("/usr/lib/cups"));
    for (const QString &entry : system.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // The backend folder already exists here, so a link of that name would fail, and it is to
        // hold only the backend written below.
        if (entry != QLatin1String("backend") && !QFile::link(system.filePath(entry), bin + u'/' + entry)) {
            m_reason = QStringLiteral("cannot link ") + system.filePath(entry);
            return false;
        }
    }
    const QString backend = bin + QStringLiteral("/backend/glucalog-pdf");
    // CUPS calls a backend without arguments to list its devices, and with the job number first
    // and an optional file sixth to print; without a file, the dash makes Ghostscript read
    // standard input. Job 7 is written to job-7.pdf.part and renamed to job-7.pdf only if
    // Ghostscript succeeds, so waitForPdf, which looks for *.pdf, does not pick up a half-written
    // file.
    const QString script =
        QStringLiteral("#!/bin/sh\n"
                       "if [ $# -eq 0 ]; then echo 'file glucalog-pdf \"Glucalog test PDF\" \"PDF files\"'; exit 0; fi\n"
                       "out='%1'/job-$1.pdf\n"
                       "gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=pdfwrite -sOutputFile=\"$out.part\" \"${6:--}\" "
                       "&& mv \"$out.part\" \"$out\"\n")
            .arg(m_outputDir);
    // Only a backend that others cannot read runs as root, as it must to write here.
    if (!writeText(backend, script)
        || !QFile::setPermissions(backend, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        m_reason = QStringLiteral("cannot write the backend ") + backend;
        return false;
    }
    return true;
}

// The queue goes through PostScript; poppler's cairo renderer keeps the texts
// readable to pdftotext, the others turn them into glyph soup.
bool CupsServer::addQueue()
{
    // The scheme glucalog-pdf names the backend file. The -E has to follow -p to enable the queue
    // and accept jobs; ahead of it, it would ask for encryption.
    return run(QStringLiteral("lpadmin"), {QStringLiteral("-p"), queue(), QStringLiteral("-v"), QStringLiteral("glucalog-pdf:/"),
                                           QStringLiteral("-E"), QStringLiteral("-m"),
                                           QStringLiteral("lsb/usr/cups-pdf/CUPS-PDF_opt.ppd"), QStringLiteral("-o"),
                                           QStringLiteral("pdftops-renderer-default=pdftocairo")})
           && run(QStringLiteral("lpadmin"), {QStringLiteral("-d"), queue()});
}

int CupsServer::jobCount() const
{
    QString listing;
    // Completed jobs are listed too, one per line. A failed query gives -1, distinct from 0 for an
    // empty list.
    if (!run(QStringLiteral("lpstat"), {QStringLiteral("-W"), QStringLiteral("all"), QStringLiteral("-o"), queue()}, &listing))
        return -1;
    return int(listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size());
}

QString CupsServer::waitForPdf(const QDateTime &since) const
{
    QString found;
    waitUntil([&] {
        QString pending;
        // Without -W only unfinished jobs are listed, so an empty answer means the queue has
        // drained.
        if (!run(QStringLiteral("lpstat"), {QStringLiteral("-o"), queue()}, &pending) || !pending.isEmpty())
            return false;
        for (const QFileInfo &file : QDir(m_outputDir).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Time)) {
            // The margin allows for file times in whole seconds: with since at 12:00:05.400, a
            // file stamped 12:00:05.000 still counts. The listing is newest first, so the first
            // match is the latest.
            if (file.lastModified() >= since.addSecs(-1) && file.size() > 0) {
                found = file.filePath();
                return true;
            }
        }
        return false;
    });
    // Still empty if the limit passed without a match.
    return found;
}

} // namespace glucalog::test
