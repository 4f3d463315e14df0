#include "meter/ui/DownloadHost.h"

#include "charts/ui/TfrmGraphDev.h"
#include "meter/ui/TfrmDownload.h"
#include "report/ui/TfrmReport.h"
#include "shell/ui/AppContext.h"
#include "shell/ui/TMainDM.h"
#include "shell/ui/TfrmMain.h"
#include "views/ui/TfrmDataList.h"
#include "views/ui/TfrmNewUser.h"

#include <algorithm>

namespace glucalog {

QString DownloadHost::status() const
{
    return m_ctx.frmDownload->status();
}

void DownloadHost::setStatus(const QString &text)
{
    m_ctx.frmDownload->setStatus(text);
}

void DownloadHost::setProgress(int value)
{
    // A meter may send more readings than it announced: the bar stays full
    // rather than ignoring the value.
    QProgressBar *bar = m_ctx.frmDownload->CGauge1;
    bar->setValue(std::clamp(value, bar->minimum(), bar->maximum()));
}

void DownloadHost::transferAnnounced(int readingCount)
{
    // A range of 0 to 0 would turn the bar into a busy indicator.
    m_ctx.frmDownload->CGauge1->setMaximum(std::max(readingCount, 1));
    m_ctx.frmDataList->grdDataList->setRowCount(readingCount);
}

void DownloadHost::meterAwake()
{
    m_ctx.frmDownload->imgLCD_OFF->hide();
    m_ctx.frmNewUser->pnlTurnOn->hide();
}

void DownloadHost::portOpened()
{
    m_ctx.frmGraphDev->cht1->series.clear();
    m_ctx.frmGraphDev->cht1->update();
}

void DownloadHost::showMessage(const QString &text)
{
    m_ctx.showMessage(text);
}

void DownloadHost::showLogbook()
{
    m_ctx.frmDownload->actDataListView();
    // The logbook takes the focus: a screen reader tells the download's end by reading it.
    m_ctx.frmDataList->grdDataList->setFocus(Qt::OtherFocusReason);
}

QString DownloadHost::saveReadingFile()
{
    m_ctx.frmDataList->actCurFileSaveExecute();
    return m_ctx.mainDM->currentFileName;
}

void DownloadHost::autoPrint()
{
    // The report's showing steps without the screen, then the job by the page
    // layout; the data module as sender keeps the finishing message away.
    m_ctx.frmReport->FormShow();
    m_ctx.frmReport->onReportPrint(m_ctx.mainDM);
    m_ctx.frmMain->actBtnDownloadExecute();
}

void DownloadHost::reportFailure(const QString &message)
{
    m_ctx.showMessage(message);
}

QString DownloadHost::shownPatientId() const
{
    return m_ctx.frmMain->patientId();
}

QString DownloadHost::shownPatientName() const
{
    return m_ctx.frmMain->patientName();
}

void DownloadHost::setShownPatient(const QString &id, const QString &name)
{
    m_ctx.frmMain->setPatient(id, name);
}

bool DownloadHost::idMarkShown() const
{
    return !m_ctx.frmMain->imgHasID->isHidden();
}

void DownloadHost::setIdMarkShown(bool shown)
{
    m_ctx.frmMain->imgHasID->setVisible(shown);
}

void DownloadHost::setEditorIdMarkShown(bool shown)
{
    m_ctx.frmNewUser->imgHasID->setVisible(shown);
}

void DownloadHost::editorNewUserLoad()
{
    m_ctx.frmNewUser->actNewUserLoad();
}

QString DownloadHost::editorUserInformationLoad(const QString &id)
{
    m_ctx.frmNewUser->eUserID->setText(id);
    m_ctx.frmNewUser->actUserInformationLoad();
    return m_ctx.frmNewUser->record().name;
}

} // namespace glucalog
