/*
 * Builds the screens and the data module in a fixed order, publishes them as plain pointers and
 * takes them down again. It also routes messages and questions either to a given sink or to a
 * modal box over the main window.
 */
#include "shell/ui/AppContext.h"

#include "charts/ui/TfrmGraphAvg.h"
#include "charts/ui/TfrmGraphDev.h"
#include "charts/ui/TfrmGraphPie.h"
#include "meter/ui/TfrmDownload.h"
#include "report/ui/TfrmReport.h"
#include "ui/PictureLibrary.h"
#include "shell/ui/TMainDM.h"
#include "shell/ui/TfrmMain.h"
#include "shell/ui/TfrmSetup.h"
#include "views/ui/TfrmDataList.h"
#include "views/ui/TfrmDataView.h"
#include "views/ui/TfrmNewUser.h"

#include <QApplication>
#include <QMessageBox>

namespace glucalog {

// The vault refers to the secret backend, so the backend has to be declared, and thereby made,
// first. The screens are made before mainDM is set, so their constructors must not use it.
AppContext::AppContext(const AppPaths &paths, std::unique_ptr<SecretBackend> secrets,
                       MessageSink messages)
    : m_paths(paths),
      m_secretBackend(secrets ? std::move(secrets) : std::make_unique<KeychainBackend>()),
      m_vault(std::make_unique<PasswordVault>(*m_secretBackend)),
      m_messageSink(std::move(messages)),
      m_pictures(std::make_unique<PictureLibrary>(paths.programDir,
                                                  [this](const QString &text) { showMessage(text); }))
{
    m_main = std::make_unique<TfrmMain>(*this);
    frmMain = m_main.get();
    frmSetup = new TfrmSetup(*this);
    frmDownload = new TfrmDownload(*this);
    frmDataView = new TfrmDataView(*this);
    frmReport = new TfrmReport(*this);
    frmNewUser = new TfrmNewUser(*this);
    frmGraphDev = new TfrmGraphDev(*this);
    frmGraphPie = new TfrmGraphPie(*this);
    frmGraphAvg = new TfrmGraphAvg(*this);
    frmDataList = new TfrmDataList(*this);
    m_mainDM = std::make_unique<TMainDM>(*this);
    mainDM = m_mainDM.get();
    // Placing waits until all screens exist.
    frmMain->placeScreens();
}

AppContext::~AppContext()
{
    // Screens are children of the main window; the data module goes last.
    m_main.reset();
    m_mainDM.reset();
}

void AppContext::showMessage(const QString &text) const
{
    // With a sink the call returns without a box, so nothing waits for a click.
    if (m_messageSink) {
        m_messageSink(text);
        return;
    }
    QMessageBox::information(frmMain, QApplication::applicationDisplayName(), text);
}

bool AppContext::askYesNo(const QString &text) const
{
    if (m_questionSink)
        return m_questionSink(text);
    // Only Yes gives true; closing the box counts as No.
    return QMessageBox::question(frmMain, QApplication::applicationDisplayName(), text,
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
           == QMessageBox::Yes;
}

} // namespace glucalog
