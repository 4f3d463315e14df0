#pragma once

#include "context/Navigator.h"
#include "context/ScreenHost.h"
#include "context/SettingsService.h"
#include "store/PasswordVault.h"
#include "store/Paths.h"
#include "store/TextTable.h"

#include <QString>

#include <functional>
#include <memory>

namespace glucalog {

class PictureLibrary;
class TMainDM;

// What every screen shares: the paths, the texts, the pictures, the vault, the settings,
// messages and questions, the data module, the navigator to the other screens and
// the current patient. The shell builds the screens and makes it, once, never global.
class AppContext
{
public:
    // Message boxes go through here so tests can watch them without blocking.
    using MessageSink = std::function<void(const QString &)>;

    // The FTP password goes to the system keyring unless another secret store is
    // given; messages go to message boxes unless another sink is given.
    explicit AppContext(const AppPaths &paths, std::unique_ptr<SecretBackend> secrets = nullptr,
                        MessageSink messages = nullptr);
    ~AppContext();
    AppContext(const AppContext &) = delete;
    AppContext &operator=(const AppContext &) = delete;

    const AppPaths &paths() const { return m_paths; }
    TextTable &texts() { return m_texts; }
    PictureLibrary &pictures() { return *m_pictures; }
    PasswordVault &vault() { return *m_vault; }
    SettingsService &settings() { return *m_settings; }

    void showMessage(const QString &text) const;

    // Yes/No questions, No being the default: true for Yes. Tests answer
    // through a sink instead of a modal box.
    using QuestionSink = std::function<bool(const QString &)>;
    bool askYesNo(const QString &text) const;
    void setQuestionSink(QuestionSink sink) { m_questionSink = std::move(sink); }
    // Another computer saved a file since this one loaded it: true to overwrite
    // it with this one's ("Overwrite with mine"), false, the default, to load
    // theirs ("Reload theirs"). Tests answer through the question sink.
    bool askOverwriteTheirs(const QString &text);

    TMainDM *mainDM = nullptr;

    ScreenHost &screens() const { return *m_host; }
    void setScreenHost(ScreenHost *host) { m_host = host; }
    // Another screen by its class, built when first asked for; the caller
    // includes that screen's header. For the shell and the command line: a
    // screen asks the navigator.
    template <class Screen>
    Screen *screen() const
    {
        return static_cast<Screen *>(m_host->screen(Screen::kScreenId));
    }
    // The screen if it was built, else null.
    template <class Screen>
    Screen *builtScreen() const
    {
        return static_cast<Screen *>(m_host->builtScreen(Screen::kScreenId));
    }
    // Another screen, by intent.
    Navigator &navigator() const { return *m_navigator; }
    void setNavigator(Navigator *navigator) { m_navigator = navigator; }
    // The current patient's identity (the data module's patient session): the
    // identifier and the name that name the patient's folder.
    QString patientId() const;
    QString patientName() const;
    void setPatient(const QString &id, const QString &name);
    // The main window's panel follows the patient session.
    void showCurrentPatient() const;
    // Whether the download button is on; the main window keeps it up to date.
    bool downloadOn() const { return m_downloadOn; }
    void setDownloadOn(bool on) { m_downloadOn = on; }

private:
    AppPaths m_paths;
    TextTable m_texts;
    std::unique_ptr<SecretBackend> m_secretBackend;
    std::unique_ptr<PasswordVault> m_vault;
    std::unique_ptr<SettingsService> m_settings;
    MessageSink m_messageSink;
    QuestionSink m_questionSink;
    std::unique_ptr<PictureLibrary> m_pictures;
    ScreenHost *m_host = nullptr;
    Navigator *m_navigator = nullptr;
    bool m_downloadOn = false;
};

} // namespace glucalog
