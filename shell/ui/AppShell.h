#pragma once

#include "context/AppContext.h"
#include "shell/ui/DownloadHost.h"

#include <memory>

namespace glucalog {

class TMainDM;
class TfrmMain;
class TfrmSetup;
class TfrmDownload;
class TfrmDataView;
class TfrmReport;
class TfrmNewUser;
class TfrmGraphDev;
class TfrmGraphPie;
class TfrmGraphAvg;
class TfrmDataList;

// The composition root: owns the main window, the nine screens and the data
// module, and hands the screens to each other by their ids. A screen is built
// when it is first shown or asked for. Made once by the program (and by tests),
// never global.
class AppShell : public AppContext
{
public:
    // Creates the main window, then the data module (which reads the settings).
    explicit AppShell(const AppPaths &paths, std::unique_ptr<SecretBackend> secrets = nullptr,
                      MessageSink messages = nullptr);
    ~AppShell();

    TfrmMain *frmMain = nullptr;
    // What a download does on the screens.
    DownloadHost downloadHost{*this};

private:
    ScreenForm *buildScreen(ScreenId id);

    TfrmSetup *frmSetup = nullptr;
    TfrmDownload *frmDownload = nullptr;
    TfrmDataView *frmDataView = nullptr;
    TfrmReport *frmReport = nullptr;
    TfrmNewUser *frmNewUser = nullptr;
    TfrmGraphDev *frmGraphDev = nullptr;
    TfrmGraphPie *frmGraphPie = nullptr;
    TfrmGraphAvg *frmGraphAvg = nullptr;
    TfrmDataList *frmDataList = nullptr;

    // The screens' way to each other and to the main window.
    class Screens;
    std::unique_ptr<Screens> m_screens;
    std::unique_ptr<TfrmMain> m_main;
    std::unique_ptr<TMainDM> m_mainDM;
};

} // namespace glucalog
