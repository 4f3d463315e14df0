/*
 * Ties the settings record, the patient session and the download together, and turns the screens'
 * show actions into calls on the navigator. The settings service does the reading and saving;
 * after either, the default patient file is checked for a warning. The display patterns are copies
 * of the record's, refreshed at chosen moments, so they can lag behind a changed setting.
 */
#include "context/TMainDM.h"

#include "context/AppContext.h"
#include "store/TextTable.h"

namespace glucalog {

// The member order in the header matters: download is built from the reading set that session
// already holds, so it must stay declared after both.
TMainDM::TMainDM(AppContext &ctx, DownloadScreens &downloadScreens)
    : settings(ctx.settings().record()),
      session(settings, ctx.paths(), ctx.texts()),
      download(*readingSet, settings, ctx.texts(), downloadScreens, session),
      m_ctx(ctx)
{
    // The screens reach the settings through the context while this one starts.
    ctx.mainDM = this;
    connect(&session, &PatientSession::patientChanged, this, [&ctx] { ctx.showCurrentPatient(); });
    // The patterns the readings were last shown in: the patient list writes its dates with them.
    connect(&session, &PatientSession::readingsChanged, this, [this] { takeDisplayPatterns(); });
    connect(&session, &PatientSession::patientRegisteredElsewhere, this,
            [&ctx](const QString &message) { ctx.showMessage(message); });
    // Comes last because reading the settings can already show a warning, and by now the context
    // knows this module and the session's signals are connected.
    DataModuleCreate();
}

void TMainDM::DataModuleCreate()
{
    download.writeRequest() = MeterWriteRequest();
    readSettings();
    updateDisplayFormats();
}

void TMainDM::updateDisplayFormats()
{
    currentDateFormat = settings.datePattern();
    currentTimeFormat = settings.timePattern();
}

void TMainDM::readSettings()
{
    m_ctx.settings().read();
    warnOfDefaultPatientFile();
}

void TMainDM::warnOfDefaultPatientFile()
{
    // The settings are read at every activation: tell once, not each time.
    if (!m_defaultFileWarned) {
        const QString warning = defaultPatientFileWarning(m_ctx.paths());
        if (!warning.isEmpty()) {
            // Set only once there was something to tell, so a file that goes bad after several
            // clean reads is still reported.
            m_defaultFileWarned = true;
            m_ctx.showMessage(warning);
        }
    }
}

QString TMainDM::writeSettings(const std::optional<LoadedFile> &shown)
{
    const QString warning =
        m_ctx.settings().write(shown, m_ctx.texts().text(TextLine::SettingsChangedElsewhere));
    // The save has read the files again, so a warning may be new. If the write throws, this is not
    // reached.
    warnOfDefaultPatientFile();
    return warning;
}

void TMainDM::requireReadableSettings()
{
    if (!settings.fileError.isEmpty())
        readSettings();
    checkSettingsForFiling(settings, m_ctx.texts());
}

void TMainDM::takeDisplayPatterns()
{
    if (!session.readings().empty())
        updateDisplayFormats();
}

void TMainDM::closeSerialPort()
{
    download.leaveDownload();
}

void TMainDM::actDataListView()
{
    m_ctx.navigator().showLogbook();
}

void TMainDM::actNewPatientShow()
{
    m_ctx.navigator().showEditor(Navigator::EditorLoad::CurrentPatient);
}

void TMainDM::actDataViewShow()
{
    m_ctx.navigator().returnToPatientList();
}

void TMainDM::actGraphShow()
{
    // These numbers are not ChartKind's order: 1 is the pie and 2 the dot chart, so a cast would
    // swap them. 0 and 3 both open the trend chart; any other value shows nothing.
    switch (settings.defaultGraph) {
    case 0:
    case 3: m_ctx.navigator().showChart(ChartKind::Trend, Navigator::kScaleAsShown); break;
    case 1: m_ctx.navigator().showChart(ChartKind::Pie, Navigator::kScaleAsShown); break;
    case 2: m_ctx.navigator().showChart(ChartKind::Dot, Navigator::kScaleAsShown); break;
    default: break;
    }
}

void TMainDM::actGraphDevShow()
{
    m_ctx.navigator().showChart(ChartKind::Trend, settings.defaultTime);
}

void TMainDM::actGraphPieShow()
{
    // The pie's scale picks kinds of day, not a time span, hence defaultDay: 1 opens the
    // non-working days.
    m_ctx.navigator().showChart(ChartKind::Pie, settings.defaultDay);
}

void TMainDM::actGraphAvgShow()
{
    m_ctx.navigator().showChart(ChartKind::Dot, settings.defaultTime);
}

} // namespace glucalog
