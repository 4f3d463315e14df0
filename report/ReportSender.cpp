/*
 * Runs an FTP login and then an upload on worker threads and reports back on the owner's thread.
 * Each step passes run() a job and a completion; a failed login or a finished upload ends in
 * end(), while a good login emits loggedIn and leaves the connection in m_connection for upload().
 * m_sending stays true from the login to end().
 */
#include "report/ReportSender.h"

#include "store/TextTable.h"

#include <QThread>

namespace glucalog {

ReportSender::ReportSender(const TextTable &texts, QObject *parent) : QObject(parent), m_texts(texts)
{
}

ReportSender::~ReportSender()
{
    // The worker's job may hold a raw pointer to m_connection, so it has to finish before the
    // members are destroyed.
    if (m_worker) {
        m_worker->wait();
        delete m_worker;
    }
}

void ReportSender::run(std::function<void()> work, std::function<void()> done)
{
    QThread *worker = QThread::create(std::move(work));
    m_worker = worker;
    connect(worker, &QThread::finished, this, [this, worker, done = std::move(done)] {
        // Cleared before done(), because a loggedIn slot may call upload() at once, and that
        // stores the next worker here.
        m_worker = nullptr;
        worker->deleteLater();
        done();
    });
    worker->start();
}

bool ReportSender::login(const FtpTarget &target)
{
    if (m_sending)
        return false;
    m_sending = true;
    m_connection = std::make_unique<FtpConnection>(target);
    // Shared by both closures without a lock: the worker writes them, and the completion reads
    // them after the thread's finished signal.
    auto reason = std::make_shared<QString>();
    auto loggedIn = std::make_shared<bool>(false);
    run([connection = m_connection.get(), reason, loggedIn] { *loggedIn = connection->login(*reason); },
        [this, reason, loggedIn, trusted = target.fingerprint] {
            if (*loggedIn) {
                emit this->loggedIn();
                return;
            }
            SendResult result;
            result.untrusted = m_connection->untrusted();
            result.failure = result.untrusted ? untrustedServerMessage(m_texts, *result.untrusted, trusted)
                                              : ftpLoginFailedMessage(m_texts, *reason);
            m_connection.reset();
            end(result);
        });
    return true;
}

void ReportSender::upload(const QStringList &files)
{
    // The connection moves into the job below, so a second call returns here. The job holds it as
    // a shared_ptr because std::function needs a copyable callable.
    if (!m_connection)
        return;
    auto outcome = std::make_shared<FtpUploadOutcome>();
    const int count = int(files.size());
    const FtpUploadProgress progress = [this, count](int picture, qint64 sent, qint64 total) {
        // 512 of 2048 bytes gives 250; a total of 0 counts as 1000.
        const int permille = total > 0 ? int(sent * 1000 / total) : 1000;
        QMetaObject::invokeMethod(this, [this, picture, count, permille] {
            emit this->progress(picture, count, permille);
        }, Qt::QueuedConnection);
    };
    // Logging out and closing wait on the server too, so they stay off this thread.
    run([connection = std::shared_ptr<FtpConnection>(std::move(m_connection)), files, outcome, progress]() mutable {
            try {
                *outcome = uploadPictures(*connection, files, progress);
            } catch (const std::exception &e) {
                // Nothing may leave the worker: the send ends with the failure shown.
                outcome->failedFile = files.value(std::min(outcome->uploaded, int(files.size()) - 1));
                outcome->reason = QString::fromLocal8Bit(e.what());
            }
            connection.reset();
        },
        [this, outcome] {
            SendResult result;
            result.notice = m_texts.text(TextLine::FtpUploadFinished);
            result.uploaded = outcome->uploaded;
            if (!outcome->ok())
                result.failure = ftpTransferFailedMessage(m_texts, *outcome);
            end(result);
        });
}

void ReportSender::end(const SendResult &result)
{
    // Cleared first, so that a slot on finished can start the next login.
    m_sending = false;
    emit finished(result);
}

} // namespace glucalog
