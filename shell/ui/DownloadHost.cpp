#include "shell/ui/DownloadHost.h"

#include "charts/ui/TfrmGraphDev.h"
#include "context/AppContext.h"
#include "context/TMainDM.h"
#include "meter/ui/TfrmDownload.h"
#include "report/ui/TfrmReport.h"
#include "views/ui/TfrmDataList.h"
#include "views/ui/TfrmNewUser.h"

namespace glucalog {

QString DownloadHost::status() const
{
    return m_ctx.screen<TfrmDownload>()->status();
}

void DownloadHost::setStatus(const QString &text)
{
    m_ctx.screen<TfrmDownload>()->setStatus(text);
}

void DownloadHost::setProgress(int value)
{
    m_ctx.screen<TfrmDownload>()->setProgress(value);
}

void DownloadHost::showTransferProgress(const QString &words)
{
    setStatus(words);
}

void DownloadHost::setNotice(const QString &text)
{
    m_ctx.screen<TfrmDownload>()->setNotice(text);
}

void DownloadHost::transferAnnounced(int readingCount)
{
    m_ctx.screen<TfrmDownload>()->setProgressMaximum(readingCount);
    m_ctx.screen<TfrmDataList>()->grdDataList->setRowCount(readingCount);
}

void DownloadHost::meterAwake()
{
    m_ctx.screen<TfrmDownload>()->meterAwake();
    m_ctx.screen<TfrmNewUser>()->meterAnswered();
}

void DownloadHost::portOpened()
{
    m_ctx.screen<TfrmGraphDev>()->forgetPoints();
}

void DownloadHost::showMessage(const QString &text)
{
    m_ctx.showMessage(text);
}

void DownloadHost::showLogbook()
{
    m_ctx.screen<TfrmDownload>()->actDataListView();
    // The logbook takes the focus: a screen reader tells the download's end by reading it.
    m_ctx.screen<TfrmDataList>()->grdDataList->setFocus(Qt::OtherFocusReason);
}

QString DownloadHost::saveReadingFile()
{
    m_ctx.screen<TfrmDataList>()->actCurFileSaveExecute();
    return m_ctx.mainDM->currentFileName;
}

void DownloadHost::forgetReadingFile()
{
    m_ctx.mainDM->currentFileName.clear();
}

void DownloadHost::printReport()
{
    // The report's showing steps without the screen, then the job by the page
    // layout; the data module as sender keeps the finishing message away.
    m_ctx.screen<TfrmReport>()->FormShow();
    m_ctx.screen<TfrmReport>()->onReportPrint(m_ctx.mainDM);
}

void DownloadHost::startNextDownload()
{
    m_ctx.navigator().startDownload();
}

void DownloadHost::reportFailure(const QString &message)
{
    m_ctx.showMessage(message);
}

QString DownloadHost::shownPatientId() const
{
    return m_ctx.patientId();
}

QString DownloadHost::shownPatientName() const
{
    return m_ctx.patientName();
}

void DownloadHost::setShownPatient(const QString &id, const QString &name)
{
    m_ctx.setPatient(id, name);
}

bool DownloadHost::idMarkShown() const
{
    return m_ctx.screens().idMarkShown();
}

void DownloadHost::setIdMarkShown(bool shown)
{
    m_ctx.screens().setIdMarkShown(shown);
}

void DownloadHost::setEditorIdMarkShown(bool shown)
{
    m_ctx.screen<TfrmNewUser>()->imgHasID->setVisible(shown);
}

void DownloadHost::editorNewUserLoad()
{
    m_ctx.screen<TfrmNewUser>()->actNewUserLoad();
}

QString DownloadHost::editorUserInformationLoad(const QString &id)
{
    m_ctx.screen<TfrmNewUser>()->eUserID->setText(id);
    m_ctx.screen<TfrmNewUser>()->actUserInformationLoad();
    return m_ctx.screen<TfrmNewUser>()->record().name;
}

} // namespace glucalog
