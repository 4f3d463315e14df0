#include "shell/ui/AppShell.h"

#include "charts/ui/TfrmGraphAvg.h"
#include "charts/ui/TfrmGraphDev.h"
#include "charts/ui/TfrmGraphPie.h"
#include "context/TMainDM.h"
#include "meter/ui/TfrmDownload.h"
#include "report/ui/TfrmReport.h"
#include "shell/ui/TfrmMain.h"
#include "shell/ui/TfrmSetup.h"
#include "views/ui/TfrmDataList.h"
#include "views/ui/TfrmDataView.h"
#include "views/ui/TfrmNewUser.h"

namespace glucalog {

class AppShell::Screens : public ScreenHost
{
public:
    explicit Screens(AppShell &shell) : m_shell(shell) {}

    QWidget *mainWindow() override;
    ScreenForm *screen(ScreenId id) override;
    ScreenForm *builtScreen(ScreenId id) const override;
    void showScreen(ScreenId id) override;
    void showPatient(const QString &id, const QString &name) override;
    bool idMarkShown() const override;
    void setIdMarkShown(bool shown) override;
    void pressDownload() override;

private:
    AppShell &m_shell;
};

AppShell::AppShell(const AppPaths &paths, std::unique_ptr<SecretBackend> secrets, MessageSink messages)
    : AppContext(paths, std::move(secrets), std::move(messages)), m_screens(std::make_unique<Screens>(*this))
{
    setScreenHost(m_screens.get());
    m_main = std::make_unique<TfrmMain>(*this);
    frmMain = m_main.get();
    // The first screen; the others are built when first needed.
    m_screens->screen(ScreenId::Download);
    m_mainDM = std::make_unique<TMainDM>(*this, downloadHost, downloadHost);
    mainDM = m_mainDM.get();
    frmMain->placeScreens();
}

ScreenForm *AppShell::buildScreen(ScreenId id)
{
    ScreenForm *built = nullptr;
    switch (id) {
    case ScreenId::Setup: built = frmSetup = new TfrmSetup(*this); break;
    case ScreenId::Download: built = frmDownload = new TfrmDownload(*this); break;
    case ScreenId::DataView: built = frmDataView = new TfrmDataView(*this); break;
    case ScreenId::Report: built = frmReport = new TfrmReport(*this); break;
    case ScreenId::NewUser: built = frmNewUser = new TfrmNewUser(*this); break;
    case ScreenId::GraphDev: built = frmGraphDev = new TfrmGraphDev(*this); break;
    case ScreenId::GraphPie: built = frmGraphPie = new TfrmGraphPie(*this); break;
    case ScreenId::GraphAvg: built = frmGraphAvg = new TfrmGraphAvg(*this); break;
    case ScreenId::DataList: built = frmDataList = new TfrmDataList(*this); break;
    }
    frmMain->placeScreen(built);
    return built;
}

AppShell::~AppShell()
{
    // Screens are children of the main window; the data module goes last.
    m_main.reset();
    m_mainDM.reset();
    setScreenHost(nullptr);
}

QWidget *AppShell::Screens::mainWindow()
{
    return m_shell.frmMain;
}

ScreenForm *AppShell::Screens::screen(ScreenId id)
{
    if (ScreenForm *built = builtScreen(id))
        return built;
    return m_shell.buildScreen(id);
}

ScreenForm *AppShell::Screens::builtScreen(ScreenId id) const
{
    switch (id) {
    case ScreenId::Setup: return m_shell.frmSetup;
    case ScreenId::Download: return m_shell.frmDownload;
    case ScreenId::DataView: return m_shell.frmDataView;
    case ScreenId::Report: return m_shell.frmReport;
    case ScreenId::NewUser: return m_shell.frmNewUser;
    case ScreenId::GraphDev: return m_shell.frmGraphDev;
    case ScreenId::GraphPie: return m_shell.frmGraphPie;
    case ScreenId::GraphAvg: return m_shell.frmGraphAvg;
    case ScreenId::DataList: return m_shell.frmDataList;
    }
    return nullptr;
}

void AppShell::Screens::showScreen(ScreenId id)
{
    m_shell.frmMain->actShowWindowExecute(screen(id));
}

void AppShell::Screens::showPatient(const QString &id, const QString &name)
{
    m_shell.frmMain->showPatient(id, name);
}

bool AppShell::Screens::idMarkShown() const
{
    return !m_shell.frmMain->imgHasID->isHidden();
}

void AppShell::Screens::setIdMarkShown(bool shown)
{
    m_shell.frmMain->imgHasID->setVisible(shown);
}

void AppShell::Screens::pressDownload()
{
    m_shell.frmMain->actBtnDownloadExecute();
}

} // namespace glucalog
