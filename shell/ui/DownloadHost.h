#pragma once

#include "meter/DownloadSession.h"

namespace glucalog {

class AppContext;

// What a download does on the screens: the download screen's status and
// progress, the logbook and message boxes. The patient goes to the patient session.
class DownloadHost : public DownloadScreens
{
public:
    explicit DownloadHost(AppContext &ctx) : m_ctx(ctx) {}

    // DownloadScreens
    QString status() const override;
    void setStatus(const QString &text) override;
    void setProgress(int value) override;
    void showTransferProgress(const QString &words) override;
    void setNotice(const QString &text) override;
    void transferAnnounced(int readingCount) override;
    void meterAwake() override;
    void portOpened() override;
    void showMessage(const QString &text) override;
    void showLogbook() override;
    QString saveReadingFile() override;
    void forgetReadingFile() override;
    void printReport() override;
    void startNextDownload() override;
    void reportFailure(const QString &message) override;

private:
    AppContext &m_ctx;
};

} // namespace glucalog
