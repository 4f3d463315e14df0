/*
 * Builds the objects the screens share and gives them one route to the current patient, messages
 * and questions. The data module and the screen host are plain pointers set after construction, so
 * the functions here test them before use. Text for the user goes to a sink when one is set,
 * otherwise to a modal box.
 */
#include "context/AppContext.h"

#include "context/TMainDM.h"
#include "ui/KeyboardAccess.h"
#include "ui/PictureLibrary.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace glucalog {

// Members are built in the header's declaration order, not this list's: the vault is made from the
// backend and the settings service keeps a reference to the vault, so the backend must stay
// declared first.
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

// Defined here, where PictureLibrary is a complete type: the header only declares it, and
// unique_ptr needs the full type to delete it.
AppContext::~AppContext() = default;

QString AppContext::patientId() const
{
    return mainDM ? mainDM->session.id() : QString();
}

QString AppContext::patientName() const
{
    return mainDM ? mainDM->session.name() : QString();
}

void AppContext::setPatient(const QString &id, const QString &name)
{
    if (mainDM)
        mainDM->session.setIdentity(id, name);
}

void AppContext::showCurrentPatient() const
{
    if (!m_host || !mainDM)
        return;
    m_host->showPatient(mainDM->session.id(), mainDM->session.name());
    m_host->setIdMarkShown(mainDM->session.idMark());
}

void AppContext::showMessage(const QString &text) const
{
    if (m_messageSink) {
        m_messageSink(text);
        return;
    }
    const FocusReturn focus;
    QMessageBox box(QMessageBox::Information, QApplication::applicationDisplayName(), text, QMessageBox::Ok,
                    m_host ? m_host->mainWindow() : nullptr);
    box.setTextFormat(Qt::PlainText); // names and paths in it are never markup
    box.exec();
}

bool AppContext::askYesNo(const QString &text) const
{
    if (m_questionSink)
        return m_questionSink(text);
    const FocusReturn focus;
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), text,
                    QMessageBox::Yes | QMessageBox::No, m_host ? m_host->mainWindow() : nullptr);
    // Enter lands on No, and only Yes compares equal below, so closing the box counts as no.
    box.setDefaultButton(QMessageBox::No);
    box.setTextFormat(Qt::PlainText);
    return box.exec() == QMessageBox::Yes;
}

} // namespace glucalog

namespace glucalog {

bool AppContext::askOverwriteTheirs(const QString &text)
{
    if (m_questionSink)
        return m_questionSink(text);
    QMessageBox box(QMessageBox::Warning, QApplication::applicationDisplayName(), text, QMessageBox::NoButton,
                    m_host ? m_host->mainWindow() : nullptr);
    box.setTextFormat(Qt::PlainText);
    QPushButton *theirs = box.addButton(m_texts.text(TextLine::ReloadTheirs), QMessageBox::RejectRole);
    QPushButton *mine = box.addButton(m_texts.text(TextLine::OverwriteWithMine), QMessageBox::AcceptRole);
    box.setDefaultButton(theirs);
    box.setEscapeButton(theirs);
    box.exec();
    // With custom buttons the result of exec does not name the button, so the clicked one is
    // compared. Escape and the close button count as theirs, giving false.
    return box.clickedButton() == mine;
}

} // namespace glucalog
