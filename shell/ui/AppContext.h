#pragma once

#include "store/PasswordVault.h"
#include "store/Paths.h"
#include "store/TextTable.h"

#include <QString>

#include <functional>
#include <memory>

namespace glucalog {

class PictureLibrary;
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

// Owns the main window, the nine screens and the data module, and is how they
// reach each other. Made once by the program (and by tests), never global.
class AppContext
{
public:
    // Message boxes go through here so tests can watch them without blocking.
    using MessageSink = std::function<void(const QString &)>;

    // Creates everything in start-up order: the main window, the screens, then the
    // data module (which reads the settings). The FTP password goes to the system
    // keyring unless another secret store is given; messages go to message boxes
    // unless another sink is given.
    explicit AppContext(const AppPaths &paths, std::unique_ptr<SecretBackend> secrets = nullptr,
                        MessageSink messages = nullptr);
    ~AppContext();
    AppContext(const AppContext &) = delete;
    AppContext &operator=(const AppContext &) = delete;

    const AppPaths &paths() const { return m_paths; }
    TextTable &texts() { return m_texts; }
    PictureLibrary &pictures() { return *m_pictures; }
    PasswordVault &vault() { return *m_vault; }

    void showMessage(const QString &text) const;

    // Yes/No questions, No being the default: true for Yes. Tests answer
    // through a sink instead of a modal box.
    using QuestionSink = std::function<bool(const QString &)>;
    bool askYesNo(const QString &text) const;
    void setQuestionSink(QuestionSink sink) { m_questionSink = std::move(sink); }

    TfrmMain *frmMain = nullptr;
    TfrmSetup *frmSetup = nullptr;
    TfrmDownload *frmDownload = nullptr;
    TfrmDataView *frmDataView = nullptr;
    TfrmReport *frmReport = nullptr;
    TfrmNewUser *frmNewUser = nullptr;
    TfrmGraphDev *frmGraphDev = nullptr;
    TfrmGraphPie *frmGraphPie = nullptr;
    TfrmGraphAvg *frmGraphAvg = nullptr;
    TfrmDataList *frmDataList = nullptr;
    TMainDM *mainDM = nullptr;

private:
    AppPaths m_paths;
    TextTable m_texts;
    std::unique_ptr<SecretBackend> m_secretBackend;
    std::unique_ptr<PasswordVault> m_vault;
    MessageSink m_messageSink;
    QuestionSink m_questionSink;
    std::unique_ptr<PictureLibrary> m_pictures;
    std::unique_ptr<TfrmMain> m_main;
    std::unique_ptr<TMainDM> m_mainDM;
};

} // namespace glucalog
