#pragma once

#include "meter/DownloadSession.h"

namespace glucalog {

class AppContext;

// What a download does on the screens: the download screen's status and
// progress, the main window's patient panel, the patient editor, the logbook
// and message boxes.
class DownloadHost : public DownloadScreens, public PatientScreens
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

    // PatientScreens
    QString shownPatientId() const override;
    QString shownPatientName() const override;
    void setShownPatient(const QString &id, const QString &name) override;
    bool idMarkShown() const override;
    void setIdMarkShown(bool shown) override;
    void setEditorIdMarkShown(bool shown) override;
    void editorNewUserLoad() override;
    QString editorUserInformationLoad(const QString &id) override;

private:
    AppContext &m_ctx;
};

} // namespace glucalog
