#include "store/Settings.h"

#include "store/DateTime.h"
#include "store/Errors.h"
#include "store/GlucoseUnit.h"
#include "store/IniFile.h"
#include "store/PasswordVault.h"
#include "store/Patient.h"
#include "store/TextTable.h"

#include <QDir>
#include <QFileInfo>
#include <QSysInfo>
#include <cmath>

namespace glucalog {

namespace {

const QString kPatientInfo = QStringLiteral("Patient Info");
const QString kDefault = QStringLiteral("Default");
const QString kGraph = QStringLiteral("Graph");
const QString kDevPrint = QStringLiteral("Dev Print");
const QString kDotPrint = QStringLiteral("Dot Print");
const QString kPiePrint = QStringLiteral("Pie Print");
const QString kPrint = QStringLiteral("Print");
const QString kDateFormat = QStringLiteral("DateFormat");
const QString kTimeFormat = QStringLiteral("TimeFormat");
const QString kSystem = QStringLiteral("System");
const QString kInternet = QStringLiteral("Internet");
const QString kMail = QStringLiteral("E-Mail");
const QString kFtpPw = QStringLiteral("FTP PW");
const QString kHostFingerprint = QStringLiteral("Host Fingerprint");
const QString kFhir = QStringLiteral("FHIR");

// The mail message is edited as several lines but lives on one INI line.
const QString kNewLine = QStringLiteral("_NEWLINE_");

QString messageToLine(QString text)
{
    text.replace(QLatin1String("\r\n"), kNewLine);
    text.replace(QLatin1Char('\r'), kNewLine);
    text.replace(QLatin1Char('\n'), kNewLine);
    return text;
}

QString lineToMessage(QString line)
{
    return line.replace(kNewLine, QLatin1String("\n"));
}

// A line break would end the value and turn the rest into a key of its own.
void checkOneLine(const QString &text, const char *what)
{
    if (text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')))
        throw GlucalogError(QStringLiteral("The %1 cannot be stored: it contains a line break.")
                                .arg(QLatin1String(what)));
}

} // namespace

QString SettingManager::datePattern() const
{
    return dt::datePattern(dateFormat);
}

QString SettingManager::timePattern() const
{
    return dt::timePattern(timeFormat);
}

QString SettingManager::defaultFtpHost()
{
    const QString host = QSysInfo::machineHostName();
    return host.isEmpty() ? QStringLiteral("localhost") : host;
}

QString SettingManager::ftpPasswordPlaceholder()
{
    return QStringLiteral("FTP PWD");
}

QString SettingManager::defaultFhirIdentifierSystem()
{
    return QStringLiteral("urn:glucalog:patient-id");
}

// The full path, not just the file name: two installations on one machine each
// keep their own password.
QString ftpPasswordService(const AppPaths &paths)
{
    return QFileInfo(paths.settingsFile()).absoluteFilePath();
}

QString ftpPasswordKey()
{
    return kFtpPw;
}

namespace {

void readFtpPassword(SettingManager &r, const IniFile &ini, const AppPaths &paths, PasswordVault &vault,
                     KeyringRead keyring)
{
    // A session copy was typed in this run and refused by the keyring: the newest.
    // Else a clear-text password left over from before the keyring; it stays in
    // the file until the keyring takes it, so it is newer than what the keyring holds.
    if (vault.hasSessionCopy(ftpPasswordService(paths), kFtpPw)) {
        r.ftpPassword = vault.read(ftpPasswordService(paths), kFtpPw).value;
    } else if (ini.hasKey(kInternet, kFtpPw)) {
        r.ftpPassword = ini.readString(kInternet, kFtpPw, QString());
    } else if (keyring == KeyringRead::Ask || vault.knows(ftpPasswordService(paths), kFtpPw)) {
        const PasswordVault::ReadResult stored = vault.read(ftpPasswordService(paths), kFtpPw);
        switch (stored.status) {
        case PasswordVault::Status::Found:
            r.ftpPassword = stored.value;
            break;
        case PasswordVault::Status::NotFound:
            break; // the placeholder
        case PasswordVault::Status::Unavailable:
            // Unknown: empty rather than the placeholder, which would pass for a real one.
            // Nothing writes it back unless the user types a new one.
            r.ftpPassword.clear();
            break;
        }
    }

    // A save without a password of the user's own stores the placeholder too.
    r.ftpPasswordStored = !r.ftpPassword.isEmpty() && r.ftpPassword != SettingManager::ftpPasswordPlaceholder();
}

} // namespace

void readSettings(SettingManager &settings, const AppPaths &paths, PasswordVault &vault, KeyringRead keyring)
{
    const IniFile ini(paths.settingsFile());
    const IniFile patient(findFileIgnoringCase(paths.defaultPatientFile()));
    SettingManager r;
    r.saveFolder = paths.defaultSaveFolder();
    r.transferFolder = paths.defaultTransferFolder();

    r.fileError = ini.readError();
    r.displayUnit = ini.readInteger(kSystem, QStringLiteral("DefUnit"), r.displayUnit);
    r.loadedUnit = r.displayUnit;
    const LimitsMgdl limits = readPatientLimits(patient, nullptr); // defaultPatientFileWarning tells
    const auto limit = [&](double mgdl) {
        return static_cast<float>(r.displayUnit != 0 ? mgdl * kMmolPerMgdl : mgdl);
    };
    r.hypoLimit = limit(limits.hypo);
    r.hyperLimit = limit(limits.hyper);
    r.upperTarget = limit(limits.upper);
    r.lowerTarget = limit(limits.lower);

    const auto readInt = [&](const QString &section, const char *key, int &field) {
        field = ini.readInteger(section, QLatin1String(key), field);
    };
    const auto readBool = [&](const QString &section, const char *key, bool &field) {
        field = ini.readBool(section, QLatin1String(key), field);
    };
    const auto readText = [&](const QString &section, const char *key, QString &field) {
        field = ini.readString(section, QLatin1String(key), field);
    };

    readInt(kDefault, "Graph", r.defaultGraph);
    readInt(kDefault, "Time", r.defaultTime);
    readInt(kDefault, "Day", r.defaultDay);
    readBool(kGraph, "Hypo", r.graphHypo);
    readBool(kGraph, "Hyper", r.graphHyper);
    readBool(kGraph, "Max", r.graphMax);
    readBool(kGraph, "Min", r.graphMin);
    readBool(kGraph, "Target", r.graphTarget);
    readBool(kGraph, "StdDev", r.graphDeviation);
    readBool(kDevPrint, "Days", r.trendPrintDay);
    readBool(kDevPrint, "Weeks", r.trendPrintWeek);
    readBool(kDevPrint, "Period", r.trendPrintPeriod);
    readBool(kDotPrint, "Days", r.dotPrintDay);
    readBool(kDotPrint, "Target", r.dotPrintWeek);
    readBool(kDotPrint, "Period", r.dotPrintPeriod);
    readBool(kPiePrint, "AllDays", r.piePrintAll);
    readBool(kPiePrint, "WorkingDays", r.piePrintWorking);
    readBool(kPiePrint, "NotWorking", r.piePrintNonWorking);
    readInt(kPrint, "Page", r.pageLayout);
    readInt(kPrint, "Index", r.printerIndex);
    readBool(kPrint, "AutoPrint", r.autoPrint);
    readInt(kDateFormat, "Graph", r.dateFormat);
    readInt(kSystem, "UserTyper", r.userType);
    readInt(kSystem, "LangType", r.language);
    readInt(kTimeFormat, "Graph", r.timeFormat);
    readBool(kSystem, "AutoSave", r.autoSave);
    readBool(kSystem, "HighContrast", r.highContrast);
    readText(kSystem, "Save Folder", r.saveFolder);
    readText(kSystem, "HID", r.identifyCode);
    readInt(kInternet, "Save Type", r.transferKind);
    readText(kInternet, "FTP Host", r.ftpHost);
    readText(kInternet, "FTP ID", r.ftpUser);
    readInt(kInternet, "Protocol", r.transferProtocol);
    r.hostFingerprint = ini.readString(kInternet, kHostFingerprint, r.hostFingerprint);
    readText(kInternet, "SSH Key", r.sshKey);
    readText(kMail, "From", r.mailFrom);
    readText(kMail, "CC", r.mailTo);
    readText(kMail, "Subject", r.mailSubject);
    r.mailMessage = lineToMessage(ini.readString(kMail, QStringLiteral("Message"), r.mailMessage));
    readText(kInternet, "File Path", r.transferFolder);
    // A relative folder is the program's, whichever folder the program was started from.
    for (QString *folder : {&r.saveFolder, &r.transferFolder}) {
        if (!folder->isEmpty() && QDir::isRelativePath(*folder))
            *folder = QDir(paths.programDir).filePath(*folder);
    }
    // Only the file sets it (the settings screen has no box for it); writes keep it as it is.
    readText(kFhir, "Identifier System", r.fhirIdentifierSystem);
    if (r.fhirIdentifierSystem.trimmed().isEmpty())
        r.fhirIdentifierSystem = SettingManager::defaultFhirIdentifierSystem();

    readFtpPassword(r, ini, paths, vault, keyring);

    settings = r;
}

void readFtpPassword(SettingManager &settings, const AppPaths &paths, PasswordVault &vault)
{
    readFtpPassword(settings, IniFile(paths.settingsFile()), paths, vault, KeyringRead::Ask);
}

QString settingsFileWarning(const SettingManager &settings, const TextTable &texts)
{
    if (settings.fileError.isEmpty())
        return QString();
    return texts.text(TextLine::SettingsFileUnreadable).arg(settings.fileError);
}

void checkSettingsForFiling(const SettingManager &settings, const TextTable &texts)
{
    if (!settings.fileError.isEmpty())
        throw GlucalogError(texts.text(TextLine::ReadingsNotSavedSettingsUnreadable).arg(settings.fileError));
}

QString defaultPatientFileWarning(const AppPaths &paths)
{
    const IniFile patient(findFileIgnoringCase(paths.defaultPatientFile()));
    if (!patient.unreadable()) {
        QString warning;
        readPatientLimits(patient, &warning);
        return warning;
    }
    return QStringLiteral("\"%1\" cannot be read: the built-in default limits are used until it can.")
        .arg(patient.path());
}

void lockSettingsFolder(const AppPaths &paths, std::optional<FolderLock> &lock)
{
    const QString folder = QFileInfo(paths.settingsFile()).absolutePath();
    if (!QFileInfo(folder).isSymLink())
        lock.emplace(folder);
}

void storeHostFingerprint(const AppPaths &paths, const QString &fingerprint)
{
    std::optional<FolderLock> lock;
    lockSettingsFolder(paths, lock);
    IniFile ini(paths.settingsFile());
    if (fingerprint.isEmpty()) {
        while (ini.hasKey(kInternet, kHostFingerprint))
            ini.deleteKey(kInternet, kHostFingerprint);
    } else {
        ini.writeString(kInternet, kHostFingerprint, fingerprint);
    }
    ini.save();
}

QString writeSettings(const SettingManager &s, const AppPaths &paths, PasswordVault &vault)
{
    // Checked before anything is written, so a refusal leaves both files as they were.
    checkOneLine(s.saveFolder, "save folder");
    checkOneLine(s.identifyCode, "identify code");
    checkOneLine(s.ftpHost, "FTP host");
    checkOneLine(s.ftpUser, "FTP user");
    checkOneLine(s.mailFrom, "mail sender");
    checkOneLine(s.mailTo, "mail recipient");
    checkOneLine(s.mailSubject, "mail subject");
    checkOneLine(s.transferFolder, "transfer folder");
    checkOneLine(s.sshKey, "SSH key");

    // A file that is there but cannot be read would be replaced by only our keys.
    IniFile ini(paths.settingsFile());
    IniFile patient(findFileIgnoringCase(paths.defaultPatientFile()));
    for (const IniFile *file : {&patient, &ini}) {
        if (file->unreadable())
            throw GlucalogError(QStringLiteral("The settings were not saved: \"%1\" cannot be read. "
                                               "Nothing was changed.")
                                    .arg(file->path()));
    }

    // The unit the limits are held in is the one the file says now; the settings
    // screen writes a changed unit only after the limits. Any unit but 0 was read
    // as mmol/L, so it is written back from mmol/L.
    const double factor = ini.readInteger(kSystem, QStringLiteral("DefUnit"), 0) != 0 ? kMgdlPerMmol : 1.0;
    checkLimitsToStore(s.hypoLimit, s.lowerTarget, s.upperTarget, s.hyperLimit, factor != 1.0);

    const auto writeLimit = [&](const char *key, float value) {
        patient.writeFloat(kPatientInfo, QLatin1String(key),
                           std::floor(static_cast<double>(value) * factor + 0.5));
    };
    writeLimit("HypoLimit", s.hypoLimit);
    writeLimit("HyperLimit", s.hyperLimit);
    writeLimit("UpperTarget", s.upperTarget);
    writeLimit("LowerTarget", s.lowerTarget);
    patient.save();

    const auto writeInt = [&](const QString &section, const char *key, int value) {
        ini.writeInteger(section, QLatin1String(key), value);
    };
    const auto writeBool = [&](const QString &section, const char *key, bool value) {
        ini.writeBool(section, QLatin1String(key), value);
    };
    const auto writeText = [&](const QString &section, const char *key, const QString &value) {
        ini.writeString(section, QLatin1String(key), value);
    };
    // A folder stored relative to the program stays so while it names the same
    // folder: a portable installation keeps working wherever it is moved.
    const auto writeFolder = [&](const QString &section, const char *key, const QString &folder) {
        const QString stored = ini.readString(section, QLatin1String(key), QString());
        const bool same = !stored.isEmpty() && QDir::isRelativePath(stored)
                          && QDir::cleanPath(QDir(paths.programDir).filePath(stored)) == QDir::cleanPath(folder);
        writeText(section, key, same ? stored : folder);
    };

    writeInt(kDefault, "Graph", s.defaultGraph);
    writeInt(kDefault, "Time", s.defaultTime);
    writeInt(kDefault, "Day", s.defaultDay);
    writeBool(kGraph, "Hypo", s.graphHypo);
    writeBool(kGraph, "Hyper", s.graphHyper);
    writeBool(kGraph, "Max", s.graphMax);
    writeBool(kGraph, "Min", s.graphMin);
    writeBool(kGraph, "Target", s.graphTarget);
    writeBool(kGraph, "StdDev", s.graphDeviation);
    writeInt(kDateFormat, "Graph", s.dateFormat);
    writeInt(kTimeFormat, "Graph", s.timeFormat);
    writeInt(kSystem, "UserTyper", s.userType);
    writeInt(kSystem, "DefUnit", s.displayUnit);
    writeText(kSystem, "HID", s.identifyCode);
    writeFolder(kSystem, "Save Folder", s.saveFolder);
    writeInt(kSystem, "LangType", s.language);
    writeBool(kSystem, "AutoSave", s.autoSave);
    // Our own key: only in a file where it was chosen once, so that a file keeps
    // its usual keys by default.
    if (s.highContrast || !ini.readString(kSystem, QStringLiteral("HighContrast"), QString()).isEmpty())
        writeBool(kSystem, "HighContrast", s.highContrast);
    writeBool(kDevPrint, "Days", s.trendPrintDay);
    writeBool(kDevPrint, "Weeks", s.trendPrintWeek);
    writeBool(kDevPrint, "Period", s.trendPrintPeriod);
    writeBool(kDotPrint, "Days", s.dotPrintDay);
    writeBool(kDotPrint, "Target", s.dotPrintWeek);
    writeBool(kDotPrint, "Period", s.dotPrintPeriod);
    writeBool(kPiePrint, "AllDays", s.piePrintAll);
    writeBool(kPiePrint, "WorkingDays", s.piePrintWorking);
    writeBool(kPiePrint, "NotWorking", s.piePrintNonWorking);
    writeInt(kPrint, "Page", s.pageLayout);
    writeInt(kPrint, "Index", s.printerIndex);
    writeBool(kPrint, "AutoPrint", s.autoPrint);
    // An identity trusted for one server says nothing of another.
    if (ini.readString(kInternet, QStringLiteral("FTP Host"), s.ftpHost).trimmed() != s.ftpHost.trimmed()
        || ini.readInteger(kInternet, QStringLiteral("Protocol"), 0) != s.transferProtocol) {
        while (ini.hasKey(kInternet, kHostFingerprint))
            ini.deleteKey(kInternet, kHostFingerprint);
    }
    writeText(kInternet, "FTP Host", s.ftpHost);
    writeText(kInternet, "FTP ID", s.ftpUser);
    // Files of plain FTP users keep the keys they always had.
    if (s.transferProtocol != 0 || ini.hasKey(kInternet, QStringLiteral("Protocol")))
        writeInt(kInternet, "Protocol", s.transferProtocol);
    if (!s.sshKey.isEmpty() || ini.hasKey(kInternet, QStringLiteral("SSH Key")))
        writeText(kInternet, "SSH Key", s.sshKey);
    // Only a password the user typed goes to the keyring: every write may make the
    // keyring ask for its own password, and a password that could not be read must
    // not be replaced. A clear-text one from an old file moves there, and leaves the
    // file only once the keyring holds it.
    const bool typed = s.ftpPasswordChanged;
    const bool clearText = ini.hasKey(kInternet, kFtpPw);
    QString keyringError;
    bool keyringRefused = false;
    if (typed || clearText) {
        const QString password = typed ? s.ftpPassword : ini.readString(kInternet, kFtpPw, QString());
        keyringRefused = !vault.write(ftpPasswordService(paths), kFtpPw, password, keyringError);
        if (!keyringRefused) {
            while (ini.hasKey(kInternet, kFtpPw))
                ini.deleteKey(kInternet, kFtpPw);
        }
    }
    writeText(kMail, "CC", s.mailTo);
    writeText(kMail, "From", s.mailFrom);
    writeText(kMail, "Subject", s.mailSubject);
    writeText(kMail, "Message", messageToLine(s.mailMessage));
    writeInt(kInternet, "Save Type", s.transferKind);
    writeFolder(kInternet, "File Path", s.transferFolder);
    ini.save();

    // Nothing worth keeping is lost, so no reason to bother the user at every save.
    if (!typed || !keyringRefused || s.ftpPassword.isEmpty()
        || s.ftpPassword == SettingManager::ftpPasswordPlaceholder())
        return QString();
    return QStringLiteral("The FTP password could not be stored in the system keyring (%1). "
                          "It is kept only until the program ends.")
        .arg(keyringError);
}

} // namespace glucalog
