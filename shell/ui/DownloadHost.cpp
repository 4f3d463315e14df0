/*
 * Turns the calls a download makes into calls on the screens, the data module and the navigator.
 * It keeps only a reference to the context and looks up its target on each call, so the data
 * module must be in place before rows are announced or a report is printed.
 */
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

// The words go to the status text; the progress bar is left as it is.
void DownloadHost::showTransferProgress(const QString &words)
{
    setStatus(words);
}

void DownloadHost::setNotice(const QString &text)
{
    m_ctx.screen<TfrmDownload>()->setNotice(text);
}

// With 250 readings the bar's maximum becomes 250 and the logbook is told of 250 rows.
void DownloadHost::transferAnnounced(int readingCount)
{
    m_ctx.screen<TfrmDownload>()->setProgressMaximum(readingCount);
    m_ctx.mainDM->session.logbook().announceRows(readingCount);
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
}

QString DownloadHost::saveReadingFile()
{
    m_ctx.screen<TfrmDataList>()->actCurFileSaveExecute();
    // Read after the save, so that a name set by it is the one returned.
    return m_ctx.mainDM->currentFileName;
}

// Clears the name only; no file is touched here.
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

} // namespace glucalog
