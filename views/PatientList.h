#pragma once

#include "store/DateTime.h"
#include "views/LogbookRows.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace glucalog {

class TextTable;

// One row source of the patient list: a patient, or one of its reading files.
struct PatientEntry
{
    QString id;
    QString name;
    bool male = true;
    // A patient: modification time of its newest reading file, or of its record
    // file when it has none. A reading file: its own modification time.
    DateTime date = 0.0;
    QString recordFile;
    QString readingFile;   // a patient's newest; empty when it has none
    int fileCount = 0;     // reading files found; 0 for a reading-file entry
    bool unfolded = false; // older files shown below the patient row
    bool isPatient = true;
    DateTime firstDate = 0.0; // from the reading file's name; 0 when not a date
    DateTime lastDate = 0.0;
};

// The two days of a reading file name "yyyymmdd_yyyymmdd.csv"; a part that is
// not a valid date gives 0.
struct FileNameDates
{
    DateTime first = 0.0;
    DateTime last = 0.0;
};
FileNameDates readingFileNameDates(const QString &fileName);

// The reading files (".csv" in any case) of a patient folder as entries of that
// patient, newest first. A folder that does not exist has none.
QList<PatientEntry> listReadingFiles(const PatientEntry &patient, const QString &folder);

// What a list row stands for.
struct RowRef
{
    static constexpr int Empty = -99;
    static constexpr int File = -1;
    static constexpr int History = -2; // a patient's reading files as one history

    int kind = Empty; // a patient row's file count, File, History or Empty
    int index = 0;    // position in the patient list or in the reading-file list

    bool isEmpty() const { return kind == Empty; }
    bool isFile() const { return kind == File; }
    bool isHistory() const { return kind == History; }
};

// The grid's columns; 5 and 6 are hidden and hold, as text, which entry a row shows.
namespace PatientColumn {
constexpr int Number = 0;
constexpr int Id = 1;
constexpr int Name = 2;
constexpr int Gender = 3;
constexpr int Date = 4;
constexpr int Kind = 5;
constexpr int Index = 6;
constexpr int Period = 7;
constexpr int Count = 8;
} // namespace PatientColumn

// One grid row as text, column by column, and the entry it stands for.
struct PatientListRow
{
    QStringList cells = QStringList(PatientColumn::Count);
    RowRef rowRef;
    RowRef ref() const { return rowRef; }
};

// The patterns the list writes its dates with.
struct PatientListFormats
{
    QString datePattern = QStringLiteral("yyyy-mm-dd");
    QString timePattern = QStringLiteral("HH:MM");
};

// What deleting a row removes.
struct DeleteTarget
{
    enum class Kind { Nothing, ReadingFile, PatientFolder };
    Kind kind = Kind::Nothing;
    QString path;       // the reading file, or the patient folder
    QString recordFile; // with a patient folder: removed once the folder is gone
};

enum class DeleteOutcome { Nothing, Deleted, Failed };

// Deletes a patient folder: every plain file in it, then the folder. Hidden or
// read-only files, links and sub-folders stay, and so does the folder then.
// False at the first file or folder that cannot be removed (what was removed
// before stays removed). A folder that does not exist counts as deleted.
bool deleteAllFileAndDirectory(const QString &folder);

// Colours of a list cell, 0xRRGGBB: the selected row blue with white text;
// otherwise light blue for an unfolded patient or a reading file, white for
// other patients, with black text.
struct PatientCellColours
{
    Rgb background = 0;
    Rgb text = 0;
};
PatientCellColours patientCellColours(const PatientEntry &entry, bool selected);

// Files whose problem the user has been told about. Showing the list opens its
// top row every time; a damaged file there is told once, and again only after
// it has changed (size or modification time) or the program has restarted.
class ReportedFiles
{
public:
    // True when the file, as it is now, has not been reported yet; it then counts as reported.
    bool firstReport(const QString &path);

private:
    struct Stamp
    {
        qint64 modified = 0;
        qint64 size = -1;
        bool operator==(const Stamp &) const = default;
    };
    QHash<QString, Stamp> m_reported;
};

// The patients under a save folder, newest activity first, and the reading
// files of the one patient unfolded at a time. Everything is rebuilt from disk;
// nothing is kept between runs.
class PatientList
{
public:
    // Reads every "UserList/*.inf" (any case) of the save folder and lists each
    // patient's folder (moved back first when a rename was cut short). Patients sort by date, newest first (equal dates in no
    // defined order). Every patient starts folded; the reading-file list is empty.
    // A file that names no patient (see patientFileRefusal) is not listed.
    void rebuild(const QString &saveFolder);
    // The files the last rebuild left out.
    const QStringList &refusedFiles() const { return m_refusedFiles; }

    // The grid rows: patients whose identifier or name contains search (with
    // case; all when empty), numbered 1, 2, 3 as shown, each unfolded patient
    // followed by "All readings" (its history) and its older files, newest
    // first. Rebuilds the reading-file list
    // from the unfolded patient's folder. No rows when the list is empty.
    QList<PatientListRow> rows(const QString &search, const PatientListFormats &formats,
                               const TextTable &texts);

    // The entry a row stands for; nullopt for an empty row or a stale index. A
    // history row's is its patient's, as no patient row and with no reading file.
    std::optional<PatientEntry> entry(RowRef ref) const;
    // The folder whose reading files a history row merges; empty for any other
    // row, and for a patient whose folder would lie outside the save folder.
    QString historyFolder(RowRef ref) const;

    // The fold marker's click: a patient with more than one file flips between
    // folded and unfolded, and unfolding it folds every other. False when nothing changed.
    bool toggleFold(RowRef ref);

    // Deleting a row: a reading-file row its file; a patient row with more than
    // one file its newest file; a patient row with one or none the patient's
    // folder and then its record file. Always the row's own patient, whoever is
    // current. A history row deletes nothing: it is no file.
    DeleteTarget deleteTarget(RowRef ref) const;

    // Carries out deleteTarget(ref), touching nothing outside the save folder:
    // a patient whose identifier or name cannot be a folder name, a linked
    // folder, or a file elsewhere is refused with GlucalogError before anything
    // is removed. Failed when a file or folder could not be removed.
    DeleteOutcome deleteRow(RowRef ref) const;

    const QList<PatientEntry> &patients() const { return m_patients; }
    const QList<PatientEntry> &files() const { return m_files; }
    const QString &saveFolder() const { return m_saveFolder; }
    bool isEmpty() const { return m_patients.isEmpty(); }

private:
    QString patientFolder(const PatientEntry &entry) const;
    // Empty when the identifier and name would lead out of the save folder.
    QString safePatientFolder(const PatientEntry &entry) const;
    PatientListRow patientRow(int index, int number, const PatientListFormats &formats,
                              const TextTable &texts) const;

    QString m_saveFolder;
    QList<PatientEntry> m_patients;
    QList<PatientEntry> m_files;
    QStringList m_refusedFiles;
};

} // namespace glucalog
