/*
 * Builds the main window, the first screen and the data module, makes the other screens on demand
 * and passes requests between them. A request by id goes through the nested Screens object, which
 * looks up the shell's pointer for that id and has buildScreen() make the screen when there is
 * none. Showing then goes on to the main window, which hides the rest. The shell's pointers are
 * the one record of what is built, so the order of steps at start-up and teardown matters.
 */
#include "shell/ui/AppShell.h"

#include "charts/ui/TfrmGraphAvg.h"
#include "charts/ui/TfrmGraphDev.h"
#include "charts/ui/TfrmGraphPie.h"
#include "context/TMainDM.h"
#include "meter/ui/TfrmDownload.h"
#include "store/Errors.h"
#include "report/ui/TfrmReport.h"
#include "shell/ui/TfrmMain.h"
#include "shell/ui/TfrmSetup.h"
#include "ui/ErrorBoundary.h"
#include "views/ui/TfrmDataList.h"
#include "views/ui/TfrmDataView.h"
#include "views/ui/TfrmNewUser.h"

#include <algorithm>

namespace glucalog {

class AppShell::Screens : public ScreenHost, public Navigator
{
public:
    explicit Screens(AppShell &shell) : m_shell(shell) {}

    // ScreenHost
    QWidget *mainWindow() override;
    ScreenForm *screen(ScreenId id) override;
    ScreenForm *builtScreen(ScreenId id) const override;
    void showPatient(const QString &id, const QString &name) override;
    void setIdMarkShown(bool shown) override;

    // Navigator
    void startDownload() override;
    void showPatientList() override;
    void returnToPatientList() override;
    void showLogbook() override;
    void showLogbookAfterDownload() override;
    void showEditor(EditorLoad load) override;
    void showChart(ChartKind kind, int scale) override;
    void showReport() override;
    void leaveChartsOn(const ChartViews &views) override;
    void showSettings() override;
    std::optional<ScreenId> shownScreen() const override;

    // The cast is unchecked: a class's kScreenId has to be the id under which buildScreen() makes
    // that same class.
    template <class Screen>
    Screen *screen()
    {
        return static_cast<Screen *>(screen(Screen::kScreenId));
    }
    // Shows the screen in the screen area and hides the others.
    void show(ScreenId id);

private:
    AppShell &m_shell;
};

AppShell::AppShell(const AppPaths &paths, std::unique_ptr<SecretBackend> secrets, MessageSink messages)
    : AppContext(paths, std::move(secrets), std::move(messages)), m_screens(std::make_unique<Screens>(*this))
{
    // Set before any window is made, so that code handed the shell from here on finds both in
    // place.
    setScreenHost(m_screens.get());
    setNavigator(m_screens.get());
    m_main = std::make_unique<TfrmMain>(*this);
    // buildScreen() places each new screen through this pointer, so it is set before the first
    // screen is asked for.
    frmMain = m_main.get();
    // The first screen; the others are built when first needed.
    m_screens->screen(ScreenId::Download);
    m_mainDM = std::make_unique<TMainDM>(*this, downloadHost);
    mainDM = m_mainDM.get();
    frmMain->placeScreens();
}

// Makes the screen without looking for an earlier one; Screens::screen() does that check. The
// pointer is set only once the constructor has returned, so a constructor that asks for its own id
// would start a second build.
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
    // The screen becomes a hidden child of the window's screen area, which from then on owns it.
    frmMain->placeScreen(built);
    // The trend and the dot chart share their choice of interval.
    if (id == ScreenId::GraphDev || id == ScreenId::GraphAvg) {
        // Each of the two charts gets its own connection when built. Choosing an interval on the
        // trend builds the dot chart if need be, and that build adds the connection back.
        const ScreenId other = id == ScreenId::GraphDev ? ScreenId::GraphAvg : ScreenId::GraphDev;
        QObject::connect(static_cast<ChartScreen *>(built), &ChartScreen::dataIntervalChosen, built,
                         guarded([this, other](int index) {
                             static_cast<ChartScreen *>(m_screens->screen(other))->showDataInterval(index);
                         }));
    }
    return built;
}

// The window is reset by hand because member order would destroy the data module first, as it is
// declared last. The host and navigator are cleared after both, so they can still be reached while
// the screens are torn down.
AppShell::~AppShell()
{
    // Screens are children of the main window; the data module goes last.
    m_main.reset();
    m_mainDM.reset();
    setScreenHost(nullptr);
    setNavigator(nullptr);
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

// Null for a screen not built yet; asking never builds one.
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

// The main window also updates its buttons, closes the serial port unless the download screen is
// visible, and moves the focus to the screen.
void AppShell::Screens::show(ScreenId id)
{
    m_shell.frmMain->actShowWindowExecute(screen(id));
}

void AppShell::Screens::showPatient(const QString &id, const QString &name)
{
    m_shell.frmMain->showPatient(id, name);
}

void AppShell::Screens::setIdMarkShown(bool shown)
{
    m_shell.frmMain->imgHasID->setVisible(shown);
}

void AppShell::Screens::startDownload()
{
    m_shell.frmMain->actBtnDownloadExecute();
}

void AppShell::Screens::showPatientList()
{
    m_shell.frmMain->actBtnDataViewExecute();
}

// Unlike showPatientList(), this does not list all patients again; it runs the list's click step
// before showing the screen.
void AppShell::Screens::returnToPatientList()
{
    screen<TfrmDataView>()->UserListClick();
    show(ScreenId::DataView);
}

void AppShell::Screens::showLogbook()
{
    show(ScreenId::DataList);
}

// Goes around show(): the logbook is filled and shown directly, so the serial port, the buttons
// and the focus are not touched here.
void AppShell::Screens::showLogbookAfterDownload()
{
    TfrmDataList *logbook = screen<TfrmDataList>();
    logbook->UpdateDataList();
    logbook->show();
    // Read from the pointer, since screen() would build a download screen only to hide it.
    if (TfrmDownload *download = m_shell.frmDownload)
        download->hide();
}

void AppShell::Screens::showEditor(EditorLoad load)
{
    show(ScreenId::NewUser);
    PatientSession &session = m_shell.mainDM->session;
    switch (load) {
    case EditorLoad::AsShown: break;
    case EditorLoad::NewPatient: session.newPatient(); break;
    case EditorLoad::CurrentPatient: session.reloadPatient(); break;
    }
}

// The scale's meaning depends on the kind: 1 is btnNotWorkClick() on the pie but btnWeekClick() on
// the other two. A code outside 0 to 2 shows the chart and leaves its scale alone.
void AppShell::Screens::showChart(ChartKind kind, int scale)
{
    if (kind == ChartKind::Pie) {
        show(ScreenId::GraphPie);
        TfrmGraphPie *pie = screen<TfrmGraphPie>();
        switch (scale) {
        case 0: pie->btnWorkClick(); break;
        case 1: pie->btnNotWorkClick(); break;
        case 2: pie->btnAllDayClick(); break;
        default: break;
        }
        return;
    }
    const ScreenId id = kind == ChartKind::Trend ? ScreenId::GraphDev : ScreenId::GraphAvg;
    show(id);
    ChartScreen *chart = static_cast<ChartScreen *>(screen(id));
    switch (scale) {
    case 0: chart->btn24HourClick(); break;
    case 1: chart->btnWeekClick(); break;
    case 2: chart->btnPeriodClick(); break;
    default: break;
    }
}

void AppShell::Screens::showReport()
{
    m_shell.frmMain->actBtnReportExecute();
}

void AppShell::Screens::showSettings()
{
    m_shell.frmMain->actBtnSettingExecute();
}

void AppShell::Screens::leaveChartsOn(const ChartViews &views)
{
    std::optional<GlucalogError> failure;
    // Keeps the first GlucalogError and lets the next view run: if trend and dot both fail, the
    // pie is still set and the trend's error is thrown at the end. Other exceptions pass straight
    // out.
    const auto take = [&failure](const std::function<void()> &view) {
        try {
            view();
        } catch (const GlucalogError &e) {
            if (!failure)
                failure = e;
        }
    };
    // The views are the scales' and day selections' codes.
    const auto scale = [](int view) { return TimeScale(std::clamp(view, 0, 2)); };
    // Out-of-range codes are clamped, so 5 counts as 2 and -1 as 0. A view without a value leaves
    // its chart alone, unbuilt if it was.
    if (views.trend)
        take([&] { screen<TfrmGraphDev>()->showReportView(scale(*views.trend)); });
    if (views.dot)
        take([&] { screen<TfrmGraphAvg>()->showReportView(scale(*views.dot)); });
    if (views.pie) {
        TfrmGraphPie *pie = screen<TfrmGraphPie>();
        take([&] {
            // Not clamped: -1 ends in the all-day case here, where scale() would make it 0.
            switch (*views.pie) {
            case 0: pie->btnWorkClick(); break;
            case 1: pie->btnNotWorkClick(); break;
            default: pie->btnAllDayClick(); break;
            }
        });
    }
    if (failure)
        throw *failure;
}

std::optional<ScreenId> AppShell::Screens::shownScreen() const
{
    for (ScreenId id : {ScreenId::Setup, ScreenId::Download, ScreenId::DataView, ScreenId::Report, ScreenId::NewUser,
                        ScreenId::GraphDev, ScreenId::GraphPie, ScreenId::GraphAvg, ScreenId::DataList}) {
        const ScreenForm *shown = builtScreen(id);
        // Asked relative to the parent, so a screen counts even while the window itself is hidden.
        // Should two be shown at once, the earlier in the list wins.
        if (shown && shown->isVisibleTo(shown->parentWidget()))
            return id;
    }
    return std::nullopt;
}

} // namespace glucalog
