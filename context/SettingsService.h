#pragma once

#include "store/Paths.h"
#include "store/SafeSave.h"
#include "store/Settings.h"

#include <QObject>

#include <optional>

namespace glucalog {

class PasswordVault;

// The settings record and the one way to read and write it. The file is read
// again where the newest counts (start, each activation, the settings screen,
// before print and send); the keyring only once the FTP password is to be shown
// or used, and then once a run. A save tells whoever shows a setting.
class SettingsService : public QObject
{
    Q_OBJECT

public:
    SettingsService(const AppPaths &paths, PasswordVault &vault);

    SettingManager &record() { return m_record; }
    const SettingManager &record() const { return m_record; }

    // The settings file and the default patient file, without the keyring.
    void read();
    // The FTP password into the record: the keyring is asked the first time only.
    void needPassword();
    // The settings file as the last read found it; nullopt when it could not be stamped.
    const std::optional<LoadedFile> &loadedFile() const { return m_loaded; }
    // Writes the record, reads it again and tells settingsChanged; returns the
    // keyring warning, if any. Throws GlucalogError, telling nothing, when the
    // files cannot be written. With shown (the settings file as the record
    // being saved was read from it), the save goes on only while the file is
    // still that one: FileChangedElsewhere with changedElsewhere ("%1" the file)
    // when another computer sharing the file saved it meanwhile.
    QString write(const std::optional<LoadedFile> &shown = std::nullopt, const QString &changedElsewhere = {});
    // The server identity trusted from now on (empty: none) into the settings
    // file alone, then the record read again. Throws GlucalogError, changing
    // nothing, when the file cannot be written.
    void storeHostFingerprint(const QString &fingerprint);

signals:
    // A save changed the settings; unit, formats and limits may differ.
    void settingsChanged();

private:
    AppPaths m_paths;
    PasswordVault &m_vault;
    SettingManager m_record;
    std::optional<LoadedFile> m_loaded;
};

} // namespace glucalog
