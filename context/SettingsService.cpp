#include "context/SettingsService.h"

#include "store/PasswordVault.h"

namespace glucalog {

SettingsService::SettingsService(const AppPaths &paths, PasswordVault &vault) : m_paths(paths), m_vault(vault)
{
}

void SettingsService::read()
{
    // The vault hands back a password the keyring gave before, without asking.
    readSettings(m_record, m_paths, m_vault, KeyringRead::Skip);
}

void SettingsService::needPassword()
{
    readFtpPassword(m_record, m_paths, m_vault);
}

QString SettingsService::write()
{
    const QString warning = writeSettings(m_record, m_paths, m_vault);
    read();
    emit settingsChanged();
    return warning;
}

} // namespace glucalog
