#pragma once

#include "store/DateTime.h"

#include <QString>
#include <array>
#include <optional>

namespace glucalog {

class IniFile;
class TextTable;

// One set of meal times, kept as the texts the patient file holds
// ("HH:MM" or "HH:MM:SS").
struct TimeRecord
{
    // Slots 0 to 6 are the members below in their order.
    static constexpr int SlotCount = 7;

    QString BF_Breakfast = QStringLiteral("05:00");
    QString AF_Breakfast = QStringLiteral("09:00");
    QString BF_Lunch = QStringLiteral("11:00");
    QString AF_Lunch = QStringLiteral("14:00");
    QString BF_Dinner = QStringLiteral("17:00");
    QString AF_Dinner = QStringLiteral("19:00");
    QString Night = QStringLiteral("22:00");

    // The file key of a slot, which is also the member's name.
    static QString key(int slot);
    QString &text(int slot);
    const QString &text(int slot) const;
    // The slot's text as a time of day (0 <= t < 1); nullopt when it is not a time.
    std::optional<DateTime> timeOfDay(int slot) const;

    bool operator==(const TimeRecord &) const = default;
};

// A patient. A default-constructed record holds what reading a patient file
// without any keys gives; limits are in mg/dL there.
struct UserRecord
{
    QString id;                            // "nnnn-nnnn-nnnn-nnnn"
    QString name = QStringLiteral("Noname");
    DateTime birth = 0.0;                  // 0: not known
    bool gender = true;                    // true male, false female
    QString model;
    QString comment;                       // encoded form, see encodeComment
    float upperTarget = 400;               // the four limits in the unit asked for when reading
    float lowerTarget = 100;
    float hyperLimit = 500;
    float hypoLimit = 60;
    TimeRecord workingTimes;
    TimeRecord notWorkingTimes;
    std::array<bool, 7> workingDays = {false, true, true, true, true, true, false}; // Sunday first

    // The file key of a weekday, 0 = Sunday; Wednesday's is "WEN".
    static QString dayKey(int day);

    bool operator==(const UserRecord &) const = default;
};

// Holds the current patient record for its owner.
class UserRecordManager
{
public:
    virtual ~UserRecordManager() = default;

    UserRecord record;
};

// The identifier of readings whose owner is not known.
inline QString unknownPatientId() { return QStringLiteral("0000-0000-0000-0000"); }

// A limit held in the display unit as whole mg/dL. Rounded to the nearest, not
// truncated: 100 mg/dL held as 5.5524707 mmol/L must come back as 100, so that a
// reading's colour and category never depend on the unit it is shown in. A limit
// beyond what an int holds, or not a number, gives the nearest end of the range
// (0 for not a number): never undefined.
int thresholdMgdl(float limit, bool limitInMmol);

// The four limits in mg/dL. Plausible when a meter can show each (10 to 600
// mg/dL) and they keep their order: hypo <= lower target < upper target <= hyper.
struct LimitsMgdl
{
    double hypo = 60;
    double lower = 100;
    double upper = 400;
    double hyper = 500;
};
bool plausibleLimits(const LimitsMgdl &limits);
// The patient editor and the settings screen store no implausible limits: throws
// GlucalogError saying what is allowed. The limits are in mmol/L with inMmol.
void checkLimitsToStore(float hypo, float lower, float upper, float hyper, bool inMmol);

// The comment lives on one INI line: spaces become "_SPACE_", then CR LF "_NEWLINE_".
QString encodeComment(const QString &text);
QString decodeComment(const QString &encoded);

// Reads a patient file (any case of its name). False, record untouched, when path
// is empty or names no file; otherwise every key, missing or unreadable ones
// giving their defaults. Limits are rounded to whole mg/dL and, with toMmol,
// converted to mmol/L. Throws GlucalogError when the file exists but cannot be read.
// Implausible limits (see plausibleLimits) read as the four defaults; then
// limitsWarning, when given, gets a warning naming the file.
bool readPatient(UserRecord &record, const QString &path, bool toMmol, QString *limitsWarning = nullptr);

// The four limits of a patient file's "Patient Info" in whole mg/dL, or the
// defaults with a warning naming the file when they are implausible or one is
// written as "nan" or "inf". A missing or unreadable key takes its own default.
LimitsMgdl readPatientLimits(const IniFile &ini, QString *warning);

// readPatient for a file looked up by the patient's identifier (UserList/<id>.Inf,
// a patient folder's pat.Inf): a file naming another identifier is refused with a
// GlucalogError naming the file, so one patient's name never lands on another's
// papers. So is a file that names no patient (no "ID" in "[Patient Info]": a
// damaged file, random bytes), with notAPatientFile ("%1" the file; text line
// NotAPatientFile).
bool readPatientAs(UserRecord &record, const QString &path, const QString &id, bool toMmol,
                   const QString &notAPatientFile, QString *limitsWarning = nullptr);

// Why a patient's own file at path names no patient, naming it: the reason it
// cannot be read, or notAPatientFile ("%1" the file). Empty when it names one.
QString patientFileRefusal(const QString &path, const QString &notAPatientFile);

// What the built-in defaults give when the default patient file is missing.
UserRecord defaultPatientRecord(bool toMmol);

// Reads the default patient file as readPatient does, except that a file that is
// there but cannot be read gives the built-in defaults (and false) instead of an
// error: downloads and new patients go on; the program warns about it once.
bool readDefaultPatient(UserRecord &record, const QString &path, bool toMmol);

// Writes every field into the file at path, editing it in place: keys that are
// not ours stay. Limits are taken as mmol/L with fromMmol and written as whole
// mg/dL; meal times as "HH:MM:SS". False, nothing written, when path is empty.
// Throws GlucalogError when the file cannot be written or a text cannot be kept
// on one line, LinkRefused when the file or its folder is a link.
bool writePatient(const UserRecord &record, const QString &path, bool fromMmol);

// writePatient for a file that must not be there yet (a new identifier): false,
// nothing written, when a file of that name exists, also one that another
// computer sharing the folder has just made. Throws like writePatient.
bool registerPatient(const UserRecord &record, const QString &path, bool fromMmol);

// <save folder>/UserList/<id>.Inf
QString patientFilePath(const QString &saveFolder, const QString &id);
// "<id>_<name>": the name of the patient's folder, which holds its reading files.
QString patientFolderName(const QString &id, const QString &name);
// True when that name stays one folder inside the save folder: the identifier is
// one path component, the name is empty or one path component.
bool isSafePatientFolder(const QString &id, const QString &name);
// The identifier a patient folder's name starts with: the text before its first
// "_"; empty when there is none.
QString patientIdOfFolder(const QString &folderName);
// <save folder>/<id>_<name>
QString patientFolderPath(const QString &saveFolder, const QString &id, const QString &name);
// <patient folder>/pat.Inf
QString patientCopyPath(const QString &patientFolder);

// A new name moves the patient's folder before the list's file names it: a save
// cut short between the two leaves the folder under a name the list does not
// know. When "<id>_<name>" is missing and exactly one other folder "<id>_..."
// holds a copy of this patient's file, that folder is moved back, as it was
// before the save. Does nothing for identifiers and names that cannot name a folder.
void restoreMovedPatientFolder(const QString &saveFolder, const QString &id, const QString &name);

// The messages of a load or save that cannot reach the patient's folders; the
// caller takes them from its text table (patientFolderErrors).
struct PatientFolderErrors
{
    QString saveFolderEmpty;         // text table line 175
    QString folderNotCreated;        // text table line 166
    QString notAPatientFile;         // text table line NotAPatientFile
    QString saveFolderNotFound = {}; // "%1": the save folder
    // Another computer sharing the save folder got there first; "%1" the file,
    // for registeredElsewhere the identifier.
    QString changedElsewhere = {};
    QString deletedElsewhere = {};
    QString registeredElsewhere = {};
};
PatientFolderErrors patientFolderErrors(const TextTable &texts);

// Makes folder, one level, unless it is a folder already: the save folder above
// it must exist, as it may be a network drive that is not connected. Throws
// GlucalogError: folderNotCreated, then a line naming the save folder when it
// is not there, else naming the folder and why it could not be made. A link in
// the folder's place is left for the save to refuse. True when it made the folder.
bool makeFolderInSaveFolder(const QString &folder, const PatientFolderErrors &errors);

// Loads the patient whose identifier the editor holds (editorId) into record.
// With an empty editorId the default patient file is loaded first and its
// identifier (or the unknown identifier when it has none) is the one looked up;
// as the editor shows that record, it then also stands for the main window's.
// Creates "UserList" in the save folder when missing. When the patient has no
// file, the default patient file is read instead and the identifier becomes
// mainWindowId, or the unknown identifier when that is empty.
// Returns whether the patient file existed. Throws GlucalogError with the
// caller's texts when the save folder is empty or "UserList" cannot be found
// nor created, and when the identifier cannot be a file name.
bool loadPatientByIdentifier(UserRecord &record, const QString &editorId,
                             const QString &mainWindowId, const QString &saveFolder,
                             const QString &defaultPatientFile, bool toMmol,
                             const PatientFolderErrors &errors);

} // namespace glucalog
