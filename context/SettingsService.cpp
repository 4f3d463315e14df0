#include "context/SettingsService.h"

#include "store/PasswordVault.h"

namespace glucalog {

SettingsService::SettingsService(const AppPaths &paths, PasswordVault &vault) : m_paths(paths), m_vault(vault)
{
}

void SettingsService::read()
{
    // Stamped before the read: a change in between makes the next save ask, never pass.
    const QString file = m_paths.settingsFile();
    try {
        m_loaded = LoadedFile{file, fileStamp(file)};
    } catch (const GlucalogError &) {
        m_loaded.reset(); // the read names the file
    }
    // The vault hands back a password the keyring gave before, without asking.
    readSettings(m_record, m_paths, m_vault, KeyringRead::Skip);
}

void SettingsService::needPassword()
{
    readFtpPassword(m_record, m_paths, m_vault);
}

void SettingsService::storeHostFingerprint(const QString &fingerprint)
{
    glucalog::storeHostFingerprint(m_paths, fingerprint);
    read();
}

QString SettingsService::write(const std::optional<LoadedFile> &shown, const QString &changedElsewhere)
{
    QString warning;
    {
        // The check and the write are one step for every computer sharing the file.
        std::optional<FolderLock> lock;
        lockSettingsFolder(m_paths, lock);
        if (shown)
            checkUnchanged(*shown, changedElsewhere, changedElsewhere);
        warning = writeSettings(m_record, m_paths, m_vault);
    }
    read();
    emit settingsChanged();
    return warning;
}

} // namespace glucalog
