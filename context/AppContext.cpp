#include "context/AppContext.h"

#include "ui/PictureLibrary.h"

#include <QApplication>
#include <QMessageBox>

namespace glucalog {

AppContext::AppContext(const AppPaths &paths, std::unique_ptr<SecretBackend> secrets,
                       MessageSink messages)
    : m_paths(paths),
      m_secretBackend(secrets ? std::move(secrets) : std::make_unique<KeychainBackend>()),
      m_vault(std::make_unique<PasswordVault>(*m_secretBackend)),
      m_settings(std::make_unique<SettingsService>(paths, *m_vault)),
      m_messageSink(std::move(messages)),
      m_pictures(std::make_unique<PictureLibrary>(paths.programDir,
                                                  [this](const QString &text) { showMessage(text); }))
{
}

AppContext::~AppContext() = default;

void AppContext::setPatient(const QString &id, const QString &name)
{
    m_patientId = id;
    m_patientName = name;
    if (m_host)
        m_host->showPatient(id, name);
}

void AppContext::showMessage(const QString &text) const
{
    if (m_messageSink) {
        m_messageSink(text);
        return;
    }
    QMessageBox box(QMessageBox::Information, QApplication::applicationDisplayName(), text, QMessageBox::Ok,
                    m_host ? m_host->mainWindow() : nullptr);
    box.setTextFormat(Qt::PlainText); // names and paths in it are never markup
    box.exec();
}

bool AppContext::askYesNo(const QString &text) const
{
    if (m_questionSink)
        return m_questionSink(text);
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), text,
                    QMessageBox::Yes | QMessageBox::No, m_host ? m_host->mainWindow() : nullptr);
    box.setDefaultButton(QMessageBox::No);
    box.setTextFormat(Qt::PlainText);
    return box.exec() == QMessageBox::Yes;
}

} // namespace glucalog
