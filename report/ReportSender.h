#pragma once

#include "report/FtpUpload.h"

#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

class QThread;

namespace glucalog {

class TextTable;

// How a send ended, in the user's words: the notice that the upload ended and
// the failure, each empty when there is none.
struct SendResult
{
    QString notice;
    QString failure;
    int uploaded = 0; // pictures that arrived, in the order given
    // The server was not trusted, so nothing was sent: what it showed.
    std::optional<UntrustedServer> untrusted;
    bool ok() const { return failure.isEmpty(); }
};

// The upload of a report's pictures, off the caller's thread: login() connects
// and logs in, upload() then sends the files on that login. The caller decides
// when the upload follows the login. Progress and the end are told on the
// caller's thread; nothing of a failure leaves as an exception.
class ReportSender : public QObject
{
    Q_OBJECT

public:
    explicit ReportSender(const TextTable &texts, QObject *parent = nullptr);
    // Waits for the connection's work to end.
    ~ReportSender() override;

    bool sending() const { return m_sending; }

    // Starts the login; refused (false) while a send runs.
    bool login(const FtpTarget &target);
    // The files on the login that loggedIn told of.
    void upload(const QStringList &files);

signals:
    void loggedIn();
    // Picture number (from 1) of count, and the part of all bytes sent in thousandths.
    void progress(int picture, int count, int permille);
    void finished(const glucalog::SendResult &result);

private:
    // Runs work on a worker thread, then done on this object's thread.
    void run(std::function<void()> work, std::function<void()> done);
    void end(const SendResult &result);

    const TextTable &m_texts;
    bool m_sending = false;
    std::unique_ptr<FtpConnection> m_connection;
    QThread *m_worker = nullptr;
};

} // namespace glucalog
