#pragma once

#include "store/Paths.h"
#include "store/SafeSave.h"

#include <QString>

#include <optional>

namespace glucalog {

class PasswordVault;
class TextTable;

// The program-wide settings. The four limits are held in the display unit the
// record was read with (loadedUnit); the files always hold mg/dL.
class SettingManager
{
public:
    SettingManager() = default;
    SettingManager(const SettingManager &) = default;
    SettingManager &operator=(const SettingManager &) = default;
    virtual ~SettingManager() = default;

    float hypoLimit = 60;
    float hyperLimit = 500;
    float upperTarget = 400;
    float lowerTarget = 100;
    int defaultGraph = 0;       // 0 trend, 1 pie, 2 dot, 3 logbook
    int defaultTime = 0;        // 0 day, 1 week, 2 period
    int defaultDay = 0;         // 0 working, 1 non-working, 2 all days
    bool graphHypo = true;
    bool graphHyper = true;
    bool graphMax = true;
    bool graphMin = true;
    bool graphTarget = true;
    bool graphDeviation = true;
    bool trendPrintDay = true;
    bool trendPrintWeek = true;
    bool trendPrintPeriod = true;
    bool dotPrintDay = true;
    bool dotPrintWeek = true;
    bool dotPrintPeriod = true;
    bool piePrintAll = true;
    bool piePrintWorking = true;
    bool piePrintNonWorking = true;
    int pageLayout = 0;
    int printerIndex = -1;      // -1: none chosen
    bool autoPrint = false;
    int dateFormat = 0;
    int userType = 0;
    int language = 0;
    int timeFormat = 0;
    int displayUnit = 0;        // 0 mg/dL, otherwise mmol/L
    bool highContrast = false;  // the logbook's and the pie's band colours in darker shades
    int loadedUnit = 0;         // not stored: displayUnit as last read
    bool autoSave = false;
    QString saveFolder;         // readSettings puts the program's "Data Files" in when unset; relative: in the program folder
    QString identifyCode;
    int transferKind = 0;       // 0 e-mail, 1 FTP, 2 folder
    QString ftpHost = defaultFtpHost();
    QString ftpUser = QStringLiteral("User ID");
    QString ftpPassword = ftpPasswordPlaceholder();
    int transferProtocol = 0;   // 0 FTP, 1 FTPS, 2 SFTP
    // The server identity trusted: only a trust answer and its forgetting write it
    // (storeHostFingerprint); a save that changes the host or the protocol drops it.
    QString hostFingerprint;
    QString sshKey;             // SFTP: a private key file used instead of the password
    QString mailFrom = QStringLiteral("Mail address");
    QString mailTo = QStringLiteral("Mail address");
    QString mailSubject = QStringLiteral("Subject");
    QString mailMessage = QStringLiteral("Mail Message"); // may hold line breaks
    QString transferFolder;     // readSettings puts the program's "User Files" in when unset; relative: in the program folder
    // The system URI under which a FHIR export names the patient's identifier.
    QString fhirIdentifierSystem = defaultFhirIdentifierSystem();

    // Not stored: whether ftpPassword is a password found somewhere (keyring, this
    // session or an old settings file), not empty, not the placeholder of none.
    bool ftpPasswordStored = false;
    // Not stored: the user typed into the password box since the record was read.
    // Only then does a write send the password to the keyring.
    bool ftpPasswordChanged = false;
    // Not stored: why the settings file could not be read, naming it; empty when
    // it could (or is not there). The record then holds the defaults.
    QString fileError;

    QString datePattern() const;
    QString timePattern() const;

    static QString defaultFtpHost();
    static QString ftpPasswordPlaceholder();
    static QString defaultFhirIdentifierSystem();

    bool operator==(const SettingManager &) const = default;
};

// The keyring entry of the FTP password: service and key.
QString ftpPasswordService(const AppPaths &paths);
QString ftpPasswordKey();

// Whether readSettings asks the keyring for the FTP password. Skip when the
// password is neither shown nor used: the keyring can take long to answer (its
// bus or daemon may have to start first). The password then reads as none
// stored, unless this session, an earlier answer of the keyring or an old
// settings file holds it.
enum class KeyringRead { Ask, Skip };

// Fills the record from the settings file and the default patient file. Never
// fails: missing files, keys or an unreachable keyring give the defaults (the
// password is then empty unless this session holds it); a settings file that is
// there but cannot be read gives them too, and its fileError.
void readSettings(SettingManager &settings, const AppPaths &paths, PasswordVault &vault,
                  KeyringRead keyring = KeyringRead::Ask);

// The FTP password alone, as a read with KeyringRead::Ask finds it: for a record
// read without the keyring, once the password is needed.
void readFtpPassword(SettingManager &settings, const AppPaths &paths, PasswordVault &vault);

// The warning for the user when the settings file could not be read; empty otherwise.
QString settingsFileWarning(const SettingManager &settings, const TextTable &texts);
// Readings filed under defaults would go to the wrong patient and folder: throws
// GlucalogError saying so when the settings file could not be read.
void checkSettingsForFiling(const SettingManager &settings, const TextTable &texts);

// The warning for the user when the default patient file is there but cannot be
// read, or holds implausible limits (its limits then come from the built-in
// defaults); empty otherwise.
QString defaultPatientFileWarning(const AppPaths &paths);

// Takes the settings folder's lock, so every computer sharing the settings file
// writes it in turn. A settings folder that is a link (the user's choice) is
// written without it.
void lockSettingsFolder(const AppPaths &paths, std::optional<FolderLock> &lock);

// Writes the trusted server identity alone into the settings file, under the
// settings folder's lock; empty forgets it. Throws GlucalogError, changing
// nothing, when the file is there but cannot be read or cannot be written.
void storeHostFingerprint(const AppPaths &paths, const QString &fingerprint);

// Writes the record into both files and, when the user typed one, the password into
// the vault (a clear-text password of an old file moves there). Returns a warning
// for the user, empty when all went well (the typed password could not reach the
// keyring and lives only until the program ends). Throws GlucalogError, changing
// nothing, when either file is there but cannot be read or a one-line text holds a
// line break; and when a file cannot be written.
QString writeSettings(const SettingManager &settings, const AppPaths &paths, PasswordVault &vault);

} // namespace glucalog
