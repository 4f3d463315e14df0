#include "context/TMainDM.h"

#include "context/AppContext.h"
#include "store/ReadingFile.h"

namespace glucalog {

TMainDM::TMainDM(AppContext &ctx, DownloadScreens &downloadScreens, PatientScreens &patientScreens)
    : download(*readingSet, settings, ctx.texts(), downloadScreens, patientScreens),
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
    currentDateFormat = settings.datePattern();
    currentTimeFormat = settings.timePattern();
}

void TMainDM::readSettings()
{
    readSettings(KeyringRead::Ask);
}

void TMainDM::readSettings(KeyringRead keyring)
{
    glucalog::readSettings(settings, m_ctx.paths(), m_ctx.vault(), keyring);
    // The settings are read at every activation: tell once, not each time.
    if (!m_defaultFileWarned) {
        const QString warning = defaultPatientFileWarning(m_ctx.paths());
        if (!warning.isEmpty()) {
            m_defaultFileWarned = true;
            m_ctx.showMessage(warning);
        }
    }
}

QString TMainDM::writeSettings()
{
    const QString warning = glucalog::writeSettings(settings, m_ctx.paths(), m_ctx.vault());
    readSettings();
    return warning;
}

void TMainDM::requireReadableSettings()
{
    if (!settings.fileError.isEmpty())
        readSettings(KeyringRead::Skip);
    checkSettingsForFiling(settings, m_ctx.texts());
}

void TMainDM::closeSerialPort()
{
    download.leaveDownload();
}

void TMainDM::actFileSave()
{
    requireReadableSettings();
    currentFileName = saveReadingSetForPatient(*readingSet, m_ctx.patientId(),
                                               m_ctx.patientName(), settings.saveFolder,
                                               m_ctx.texts(), dt::now(), true);
}

} // namespace glucalog
