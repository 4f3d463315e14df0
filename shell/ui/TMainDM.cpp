/*
 * Holds the settings and the meter download, and carries out the actions that lead from one screen
 * to another. On creation it reads the settings and has the setup screen hand out the units, so
 * the context's frmSetup must exist by then. The actions show a screen through the main window;
 * those for a single graph then press the button on it that the settings name as the default.
 */
#include "shell/ui/TMainDM.h"

#include "charts/ui/TfrmGraphAvg.h"
#include "charts/ui/TfrmGraphDev.h"
#include "charts/ui/TfrmGraphPie.h"
#include "shell/ui/AppContext.h"
#include "shell/ui/TfrmMain.h"
#include "shell/ui/TfrmSetup.h"
#include "store/ReadingFile.h"
#include "views/ui/TfrmDataList.h"
#include "views/ui/TfrmDataView.h"
#include "views/ui/TfrmNewUser.h"

namespace glucalog {

TMainDM::TMainDM(AppContext &ctx)
    : downloadHost(ctx),
      download(*readingSet, settings, ctx.texts(), downloadHost, downloadHost),
      m_ctx(ctx)
{
    // The screens reach the settings through the context while this one starts.
    ctx.mainDM = this;
    DataModuleCreate();
}

void TMainDM::DataModuleCreate()
{
    download.writeRequest() = MeterWriteRequest();
    // Nothing at start shows or uses the FTP password; the settings screen and the
    // sending read it when they need it.
    readSettings(KeyringRead::Skip);
    // Both patterns are derived from the settings, so they are taken after the read.
    currentDateFormat = settings.datePattern();
    currentTimeFormat = settings.timePattern();
    m_ctx.frmSetup->actUpdateAllUnit();
}

void TMainDM::readSettings()
{
    // Ask is the mode for every caller that names none; the read at creation passes Skip.
    readSettings(KeyringRead::Ask);
}

void TMainDM::readSettings(KeyringRead keyring)
{
    glucalog::readSettings(settings, m_ctx.paths(), m_ctx.vault(), keyring);
    // The settings are read at every activation: tell once, not each time.
    if (!m_defaultFileWarned) {
        const QString warning = defaultPatientFileWarning(m_ctx.paths());
        if (!warning.isEmpty()) {
            // Set before the message is shown: closing a box can activate the main window, which
            // reads the settings again, and the warning would come twice. An empty warning leaves
            // the flag down, so the next read checks again.
            m_defaultFileWarned = true;
            m_ctx.showMessage(warning);
        }
    }
}

QString TMainDM::writeSettings()
{
    const QString warning = glucalog::writeSettings(settings, m_ctx.paths(), m_ctx.vault());
    // Reading back brings settings in line with what was stored; the caller still gets the warning
    // of the write.
    readSettings();
    return warning;
}

void TMainDM::closeSerialPort()
{
    download.closePort();
}

void TMainDM::actDataListView()
{
    m_ctx.frmMain->actShowWindowExecute(m_ctx.frmDataList);
}

void TMainDM::actNewPatientShow()
{
    m_ctx.frmMain->actShowWindowExecute(m_ctx.frmNewUser);
    m_ctx.frmNewUser->actUserInformationLoad();
}

void TMainDM::actDataViewShow()
{
    m_ctx.frmDataView->UserListClick();
    m_ctx.frmMain->actShowWindowExecute(m_ctx.frmDataView);
}

void TMainDM::actGraphShow()
{
    // 0 and 3 lead to the same graph; a value outside 0 to 3 leaves the present screen as it is.
    switch (settings.defaultGraph) {
    case 0:
    case 3: m_ctx.frmMain->actShowWindowExecute(m_ctx.frmGraphDev); break;
    case 1: m_ctx.frmMain->actShowWindowExecute(m_ctx.frmGraphPie); break;
    case 2: m_ctx.frmMain->actShowWindowExecute(m_ctx.frmGraphAvg); break;
    default: break;
    }
}

void TMainDM::actGraphDevShow()
{
    m_ctx.frmMain->actShowWindowExecute(m_ctx.frmGraphDev);
    // With a value outside 0 to 2 the graph is still shown, but no button is pressed on it.
    switch (settings.defaultTime) {
    case 0: m_ctx.frmGraphDev->btn24HourClick(); break;
    case 1: m_ctx.frmGraphDev->btnWeekClick(); break;
    case 2: m_ctx.frmGraphDev->btnPeriodClick(); break;
    default: break;
    }
}

void TMainDM::actGraphPieShow()
{
    m_ctx.frmMain->actShowWindowExecute(m_ctx.frmGraphPie);
    switch (settings.defaultDay) {
    case 0: m_ctx.frmGraphPie->btnWorkClick(); break;
    case 1: m_ctx.frmGraphPie->btnNotWorkClick(); break;
    case 2: m_ctx.frmGraphPie->btnAllDayClick(); break;
    default: break;
    }
}

void TMainDM::actGraphAvgShow()
{
    m_ctx.frmMain->actShowWindowExecute(m_ctx.frmGraphAvg);
    switch (settings.defaultTime) {
    case 0: m_ctx.frmGraphAvg->btn24HourClick(); break;
    case 1: m_ctx.frmGraphAvg->btnWeekClick(); break;
    case 2: m_ctx.frmGraphAvg->btnPeriodClick(); break;
    default: break;
    }
}

void TMainDM::actFileSave()
{
    // The patient comes from the main window's panel, and the result is kept as the current file
    // name.
    currentFileName = saveReadingSetForPatient(*readingSet, m_ctx.frmMain->patientId(),
                                               m_ctx.frmMain->patientName(), settings.saveFolder,
                                               m_ctx.texts(), dt::now(), true);
}

} // namespace glucalog
