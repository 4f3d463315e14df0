#pragma once

#include "store/Errors.h"
#include "store/Patient.h"
#include "store/SafeSave.h"

#include <QString>

#include <array>
#include <optional>

namespace glucalog {

struct AppPaths;
class SettingManager;
class TextTable;

// Where the editor keeps its patient files and in which unit its record holds
// the limits, as the settings say at the moment of a load or a save.
struct PatientPlaces
{
    QString saveFolder;
    QString defaultPatientFile;
    bool displayMmol = false; // limits are read into the record in mmol/L
    bool loadedMmol = false;  // the unit the settings were read in; writing converts from it
    PatientFolderErrors errors;
};

PatientPlaces patientPlaces(const SettingManager &settings, const AppPaths &paths,
                            const TextTable &texts);

// The name of a patient met for the first time under a meter's identifier, and
// of the readings of unknown owner.
inline QString firstMetPatientName() { return QStringLiteral("Noname"); }
inline QString unknownPatientName() { return QStringLiteral("New User"); }

// ---- The identifier in its four boxes ----

using IdGroups = std::array<QString, 4>;

// "g1-g2-g3-g4", whatever the groups hold.
QString joinIdGroups(const IdGroups &groups);
// Characters 1-4, 6-9, 11-14 and 16-19 of the identifier.
IdGroups splitIdGroups(const QString &id);

// ---- Controls and record fields ----

struct BirthFields
{
    QString year; // "Year" when the birth date is not known
    int month = 1;
    int day = 1;
};
BirthFields birthFields(DateTime birth);
// Not-a-number texts give month 1, day 1, year 1990. Throws GlucalogError when
// the date does not exist.
DateTime birthFromFields(const QString &year, const QString &month, const QString &day);

// A picker's text with "24" hours and "60" minutes or seconds turned into "00";
// only its first 8 characters are kept.
QString correctedPickerTime(const QString &text);
// A meal time as a picker shows it ("HH:MM:SS"). Throws GlucalogError when the
// text is not a time of day.
QString pickerTimeText(const QString &timeText);
// A picker's text as the patient file keeps it ("HH:MM:SS"). Throws like pickerTimeText.
QString mealTimeText(const QString &pickerText);

// The memo's text as the record keeps it: every line ended by CR LF, then encoded.
QString commentFromMemo(const QString &memoText);
// A decoded comment as the memo shows it.
QString memoTextOfComment(const QString &decodedComment);

// The 14 weekday boxes are the seven working-day boxes, then the seven
// non-working-day ones, Sunday first; a box's partner is 7 places on, round the table.
inline int weekdayPartner(int box) { return (box + 7) % 14; }

// ---- Loading ----

// The default patient file into record, or the built-in defaults when it is missing,
// so a new patient never inherits the previous one's details.
void loadDefaultPatient(UserRecord &record, const PatientPlaces &places);

enum class EditorLoad {
    Show,        // show the record
    ShowAndSave, // a patient met for the first time: show and store at once
    Hold,        // loaded, not shown
};

// The load by identifier after the editor's identifier is set: the patient file
// when there is one; otherwise the defaults under the main window's identifier
// (or the unknown one), named "Noname" to be stored, or "New User" for the
// unknown identifier. shownId and shownName are the main window's patient.
EditorLoad loadEditorPatient(UserRecord &record, const QString &editorId, const QString &shownId,
                             const QString &shownName, const PatientPlaces &places);

// ---- Saving ----

// The record as the editor's controls give it back once they have shown it:
// the identifier through its four groups, the birth date, meal times and
// comment as the controls hold them. Throws GlucalogError where a save from
// the editor would (implausible limits, a meal time that is no time of day).
UserRecord editorReadBack(const UserRecord &shown, bool loadedMmol);

struct PatientIdentity
{
    QString id;
    QString name;
};

// True when the patient file of id exists in "UserList" (any case of ".inf").
bool userIdExists(const QString &saveFolder, const QString &id);

enum class IdentifierCheck {
    Unchanged, // the identifier the editor was loaded with
    Changed,   // a new identifier nobody has
    Taken,     // a new identifier that has a patient file
};
IdentifierCheck checkNewIdentifier(const QString &newId, const QString &shownId,
                                   const QString &saveFolder);

// Throws GlucalogError with a message naming the reason when the identifier or
// the name cannot be part of a folder or file name. An empty name is allowed.
void checkPatientIdentity(const QString &id, const QString &name);

// The patient's folder cannot follow a new identifier or name: a folder of the
// new name exists already.
class PatientFolderClash : public GlucalogError
{
public:
    using GlucalogError::GlucalogError;
};

// A new identifier's patient file was made by another computer sharing the
// save folder between this one's look and its save; the message names the
// identifier, file() the patient file that is there now.
class PatientRegisteredElsewhere : public GlucalogError
{
public:
    PatientRegisteredElsewhere(const QString &message, const QString &file) : GlucalogError(message), m_file(file) {}
    const QString &file() const { return m_file; }

private:
    QString m_file;
};

// Writes the record as the patient file in "UserList" and as the copy in the
// patient's folder, both named by the record's identifier and name. With a
// previous identity, that patient's folder is renamed to the new one and its
// patient file removed. Everything that can fail is checked before the first
// change; a save that fails leaves the disk as it was (folders it made are
// removed again, a renamed folder gets its old name back).
// The patient file of a new identifier is made only where there is none: one
// of several computers registering it at once gets through.
// With loaded (the patient file as the record was loaded from it, or the stamp
// of none for a new patient), the save goes on only while that still holds:
// FileChangedElsewhere when the file was changed or deleted since,
// PatientRegisteredElsewhere when the record's file is there but was not loaded.
// Returns the patient file as the save left it: the next save's loaded.
// Throws GlucalogError (lines 175, 166, unsafe names), PatientFolderClash.
LoadedFile savePatientFiles(const UserRecord &record, const PatientPlaces &places,
                            const std::optional<PatientIdentity> &previous = std::nullopt,
                            const std::optional<LoadedFile> &loaded = std::nullopt);

} // namespace glucalog
