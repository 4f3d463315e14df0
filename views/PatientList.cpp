/*
 * Builds the patient list from the record files and reading folders on disk, turns it into grid
 * rows, and maps a row back to its entry for opening, unfolding or deleting. A rebuild fills the
 * patient entries, and producing the rows then refills the reading-file entries of the unfolded
 * patient. Rows carry positions in these two lists, so a row reference holds until the next
 * rebuild or listing. Folder paths are built from the identifier and name in the record file, so
 * both are checked before a folder is read or deleted.
 */
#include "views/PatientList.h"

#include "store/SafeSave.h"

#include "store/Errors.h"
#include "store/IniFile.h"
#include "store/Patient.h"
#include "store/Paths.h"
#include "store/TextTable.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>

namespace glucalog {

namespace {

// rebuild reads the patient files from this folder; deleteRow requires a record file to lie in it
// and takes its lock there.
const QString kUserList = QStringLiteral("UserList");

// A file of a folder with its modification time in local time (0 when it
// cannot be had).
struct FolderFile
{
    QString name;
    DateTime modified = 0.0;
};

// The files of a folder whose names end in suffix (any case), in directory
// order, with what QDir's Files | Hidden | System would list: everything but
// folders and links to folders. Read with readdir and fstatat on the open
// folder, and converted with localtime_r: a rebuild does this for thousands of
// folders, and QFileInfo's path walk per file plus its local time (which
// re-reads the time zone file every time) took most of the rebuild.
// Callers run tzset() once before a batch.
QList<FolderFile> filesIn(const QString &folder, QLatin1String suffix)
{
    QList<FolderFile> files;
    if (folder.isEmpty())
        return files; // "" would be the working folder
    DIR *dir = opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return files;
    // The descriptor belongs to dir and is closed by closedir, so it must not be closed
    // separately.
    const int fd = dirfd(dir);
    while (const dirent *entry = readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (!name.endsWith(suffix, Qt::CaseInsensitive))
            continue;
        FolderFile file{name};
        struct stat status;
        // Flag 0 follows links: a link to a folder is skipped like a folder, and a link to a file
        // gets its target's time. When the call fails, as for a dangling link, the file is still
        // listed, with time 0.
        if (fstatat(fd, entry->d_name, &status, 0) == 0) {
            if (S_ISDIR(status.st_mode))
                continue;
            struct tm local;
            // tm counts years from 1900 and months from 0. A leap second can give tm_sec 60, which
            // is cut to 59, and nanoseconds are divided down to milliseconds.
            if (localtime_r(&status.st_mtim.tv_sec, &local))
                file.modified = dt::encode(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                           local.tm_min, std::min(local.tm_sec, 59),
                                           static_cast<int>(status.st_mtim.tv_nsec / 1000000))
                                    .value_or(0.0);
        }
        files.append(file);
    }
    closedir(dir);
    return files;
}

// Eight digits "yyyymmdd" at from (0-based), or 0.
DateTime dateAt(const QString &name, int from)
{
    if (name.size() < from + 8)
        return 0.0;
    const QString digits = name.mid(from, 8);
    // Compares with ASCII digits because QChar's own digit test also accepts the digits of other
    // scripts.
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0.0;
    }
    return dt::encode(digits.left(4).toInt(), digits.mid(4, 2).toInt(), digits.mid(6, 2).toInt())
        .value_or(0.0);
}

// What the list shows of a patient file: identifier, name and gender, each
// as the patient loader reads it (its defaults for a key that is missing, and
// for a file that cannot be read). Only these three: the whole record takes
// ten times the lookups, and a rebuild reads every patient file there is.
void readListedFields(PatientEntry &patient, const QString &recordFile)
{
    const IniFile ini(recordFile);
    // A fresh record supplies the fallback values, so the list and an untouched record agree on
    // what a missing key means.
    const UserRecord defaults;
    const QString section = QStringLiteral("Patient Info");
    patient.id = ini.readString(section, QStringLiteral("ID"), defaults.id);
    patient.name = ini.readString(section, QStringLiteral("Name"), defaults.name);
    patient.male = ini.readBool(section, QStringLiteral("SEX"), defaults.gender);
}

void sortNewestFirst(QList<PatientEntry> &entries)
{
    // The strict comparison is what the sort requires; entries with equal dates keep the directory
    // order they were read in.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const PatientEntry &a, const PatientEntry &b) { return a.date > b.date; });
}

QString dateCell(DateTime value, const PatientListFormats &formats)
{
    return dt::format(value, formats.datePattern) + QLatin1Char(' ')
           + dt::format(value, formats.timePattern);
}

QString periodCell(const PatientEntry &e, const PatientListFormats &formats, const TextTable &texts)
{
    // Both dates must be 0 for the text without a period; a file name with one valid date still
    // gets the range.
    if (e.firstDate == 0.0 && e.lastDate == 0.0)
        // A reading file's row says line 88 here, whatever its text.
        return texts.text(e.isPatient ? TextLine::NoData : TextLine::NonWorkingDay);
    return dt::format(e.firstDate, formats.datePattern) + QStringLiteral(" ~ ")
           + dt::format(e.lastDate, formats.datePattern);
}

// The same folder, whatever trailing separator either spelling has.
bool sameFolder(const QString &a, const QString &b)
{
    // Compares the spelling of the paths without looking at the disk, so links are not resolved.
    return QDir::cleanPath(QDir::fromNativeSeparators(a)) == QDir::cleanPath(QDir::fromNativeSeparators(b));
}

bool isPlainFile(const QFileInfo &info)
{
    // isFile follows links, hence the separate link test. A file that fails here is left in place
    // by deleteAllFileAndDirectory.
    return info.isFile() && !info.isSymLink() && !info.isHidden()
           && info.permissions().testFlag(QFileDevice::WriteOwner);
}

} // namespace

FileNameDates readingFileNameDates(const QString &fileName)
{
    // The second date starts after eight digits and one separator: "20240105_20240131.csv" gives 5
    // and 31 January 2024. The separator itself is not checked.
    return FileNameDates{dateAt(fileName, 0), dateAt(fileName, 9)};
}

namespace {

// Relies on tzset having been run by the caller, once for a single folder or once for a whole
// rebuild.
QList<PatientEntry> readingFilesOf(const PatientEntry &patient, const QString &folder)
{
    QList<PatientEntry> files;
    for (const FolderFile &found : filesIn(folder, QLatin1String(".csv"))) {
        PatientEntry file;
        // A file entry carries its patient's identifier and name because deleteRow derives the
        // permitted folder from them.
        file.id = patient.id;
        file.name = patient.name;
        file.male = patient.male;
        file.readingFile = joinPath(folder, found.name);
        file.date = found.modified;
        file.recordFile = patient.recordFile;
        file.isPatient = false;
        const FileNameDates dates = readingFileNameDates(found.name);
        file.firstDate = dates.first;
        file.lastDate = dates.last;
        files.append(file);
    }
    sortNewestFirst(files);
    return files;
}

} // namespace

QList<PatientEntry> listReadingFiles(const PatientEntry &patient, const QString &folder)
{
    // localtime_r need not read the time zone settings itself, so they are loaded before the
    // files' times are converted.
    tzset();
    return readingFilesOf(patient, folder);
}

bool deleteAllFileAndDirectory(const QString &folder)
{
    if (folder.isEmpty())
        return false; // QDir would take the working folder
    const QFileInfoList infos = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &info : infos) {
        // Files that are not plain are passed over without an error here; they keep the folder
        // from being empty, so the rmdir below fails and the result is false.
        if (isPlainFile(info) && !QFile::remove(info.filePath()))
            return false;
    }
    const QFileInfo self(folder);
    // exists follows links and is false for a dangling one, so the link is asked for separately. A
    // link in the folder's place is left there and counts as a failure.
    if (self.exists() || self.isSymLink()) {
        if (self.isSymLink() || !QDir().rmdir(folder))
            return false;
    }
    return true;
}

PatientCellColours patientCellColours(const PatientEntry &entry, bool selected)
{
    // Selection is tested first, so a selected row looks the same whether it is a patient,
    // unfolded or a file.
    if (selected)
        return {rgb(101, 172, 238), rgb(255, 255, 255)};
    if (entry.unfolded || !entry.isPatient)
        return {rgb(208, 230, 251), rgb(0, 0, 0)};
    return {rgb(255, 255, 255), rgb(0, 0, 0)};
}

bool ReportedFiles::firstReport(const QString &path)
{
    const QFileInfo info(path);
    // A missing file gets time 0 and size -1, which differs from an empty file of size 0. It is
    // therefore reported once while missing and again when it appears.
    const Stamp now{info.exists() ? info.lastModified().toMSecsSinceEpoch() : 0, info.exists() ? info.size() : -1};
    const auto it = m_reported.constFind(path);
    if (it != m_reported.constEnd() && *it == now)
        return false;
    // Replaces the earlier stamp, so just the latest reported state of a path is remembered.
    m_reported.insert(path, now);
    return true;
}

void PatientList::rebuild(const QString &saveFolder)
{
    // Set before any patient is read, because safePatientFolder builds its paths from it. The
    // lists are cleared before the empty check, so an empty save folder leaves an empty list.
    m_saveFolder = saveFolder;
    m_patients.clear();
    m_files.clear();
    m_refusedFiles.clear();
    if (saveFolder.isEmpty())
        return;
    tzset();

    const QString userList = joinPath(saveFolder, kUserList);
    for (const FolderFile &record : filesIn(userList, QLatin1String(".inf"))) {
        PatientEntry patient;
        patient.recordFile = joinPath(userList, record.name);
        readListedFields(patient, patient.recordFile);
        if (patient.id.isEmpty()) { // also for a file that cannot be read
            m_refusedFiles.append(patient.recordFile);
            continue;
        }
        patient.date = record.modified;
        // Must come before the folder is listed, or a patient whose rename was cut short would
        // show no reading files.
        restoreMovedPatientFolder(saveFolder, patient.id, patient.name);

        // For an unsafe identifier or name the folder is empty text, which lists nothing: the
        // patient stays in the list with no files and the date of its record file.
        const QList<PatientEntry> files = readingFilesOf(patient, safePatientFolder(patient));
        patient.fileCount = static_cast<int>(files.size());
        if (!files.isEmpty()) {
            // The files come sorted newest first, so the first one supplies the patient's date,
            // period and file to open.
            const PatientEntry &newest = files.first();
            patient.date = newest.date;
            patient.readingFile = newest.readingFile;
            patient.firstDate = newest.firstDate;
            patient.lastDate = newest.lastDate;
        }
        m_patients.append(patient);
    }
    // Sorting fixes the positions that row references use, so references from before a rebuild no
    // longer match.
    sortNewestFirst(m_patients);
}

QString PatientList::patientFolder(const PatientEntry &entry) const
{
    // Does no check of its own; callers that touch the disk go through safePatientFolder or, in
    // deleteRow, test the entry first.
    return patientFolderPath(m_saveFolder, entry.id, entry.name);
}

QString PatientList::safePatientFolder(const PatientEntry &entry) const
{
    return isSafePatientFolder(entry.id, entry.name) ? patientFolder(entry) : QString();
}

// number is the position shown to the user, index the position in m_patients. If a search leaves
// just the patient at index 4, its row shows 1 and its hidden cell holds 4.
PatientListRow PatientList::patientRow(int index, int number, const PatientListFormats &formats,
                                       const TextTable &texts) const
{
    const PatientEntry &p = m_patients[index];
    PatientListRow row;
    row.cells[PatientColumn::Number] = QString::number(number);
    row.cells[PatientColumn::Id] = p.id;
    row.cells[PatientColumn::Name] = p.name;
    row.cells[PatientColumn::Gender] = texts.text(p.male ? TextLine::Male : TextLine::Female);
    row.cells[PatientColumn::Date] = dateCell(p.date, formats);
    row.cells[PatientColumn::Kind] = QString::number(p.fileCount);
    row.cells[PatientColumn::Index] = QString::number(index);
    row.cells[PatientColumn::Period] = periodCell(p, formats, texts);
    // A file count is 0 or more, so it cannot be mistaken for the negative kinds File, History and
    // Empty.
    row.rowRef = RowRef{p.fileCount, index};
    return row;
}

QList<PatientListRow> PatientList::rows(const QString &search, const PatientListFormats &formats,
                                        const TextTable &texts)
{
    QList<PatientListRow> rows;
    int shown = 0;
    for (int i = 0; i < m_patients.size(); ++i) {
        const PatientEntry &p = m_patients[i];
        if (!search.isEmpty() && !p.id.contains(search, Qt::CaseSensitive)
            && !p.name.contains(search, Qt::CaseSensitive))
            continue;
        rows.append(patientRow(i, ++shown, formats, texts));
        if (!p.unfolded)
            continue;
        // Listed again: files may have come or gone since the rebuild.
        m_files = listReadingFiles(p, safePatientFolder(p));
        PatientListRow history;
        history.cells[PatientColumn::Kind] = QString::number(RowRef::History);
        history.cells[PatientColumn::Index] = QString::number(i);
        history.cells[PatientColumn::Period] = texts.text(TextLine::AllReadings);
        // The index is the patient's position in m_patients, not one in the reading-file list;
        // entry and historyFolder depend on that.
        history.rowRef = RowRef{RowRef::History, i};
        rows.append(history);
        // Starts at 1 because the patient row already stands for the newest file. Three files give
        // the patient row, the history row and file rows 1 and 2.
        for (int f = 1; f < m_files.size(); ++f) {
            const PatientEntry &file = m_files[f];
            PatientListRow row;
            row.cells[PatientColumn::Date] = dateCell(file.date, formats);
            row.cells[PatientColumn::Kind] = QString::number(RowRef::File);
            row.cells[PatientColumn::Index] = QString::number(f);
            row.cells[PatientColumn::Period] = periodCell(file, formats, texts);
            row.rowRef = RowRef{RowRef::File, f};
            rows.append(row);
        }
    }
    return rows;
}

std::optional<PatientEntry> PatientList::entry(RowRef ref) const
{
    if (ref.isEmpty() || ref.index < 0)
        return std::nullopt;
    // History rows fall on the patient side here, since their index is a patient's.
    const QList<PatientEntry> &list = ref.isFile() ? m_files : m_patients;
    if (ref.index >= list.size())
        return std::nullopt;
    if (!ref.isHistory())
        return list[ref.index];
    // Works on a copy, so the patient in the list keeps its file count and fold state.
    PatientEntry history = list[ref.index];
    history.isPatient = false;
    history.fileCount = 0;
    history.unfolded = false;
    history.readingFile.clear();
    return history;
}

QString PatientList::historyFolder(RowRef ref) const
{
    if (!ref.isHistory() || ref.index < 0 || ref.index >= m_patients.size())
        return QString();
    return safePatientFolder(m_patients[ref.index]);
}

bool PatientList::toggleFold(RowRef ref)
{
    if (ref.isEmpty() || ref.isFile() || ref.isHistory() || ref.index < 0 || ref.index >= m_patients.size())
        return false;
    PatientEntry &p = m_patients[ref.index];
    // With one file or none there is nothing older to show below the row.
    if (p.fileCount <= 1)
        return false;
    p.unfolded = !p.unfolded;
    if (p.unfolded) {
        // m_files holds the files of one patient, so no second patient may stay unfolded. It is
        // refilled by the next call of rows, not here.
        for (int i = 0; i < m_patients.size(); ++i) {
            if (i != ref.index)
                m_patients[i].unfolded = false;
        }
    }
    return true;
}

DeleteTarget PatientList::deleteTarget(RowRef ref) const
{
    const std::optional<PatientEntry> e = entry(ref);
    // History must be ruled out first: its entry is no patient row and would otherwise be taken
    // for a reading file with an empty path.
    if (!e || ref.isHistory())
        return {};
    // A patient with three files loses its newest file first. Once a rebuild has brought the count
    // down to one, the next deletion takes the folder and the record.
    if (!e->isPatient || e->fileCount > 1)
        return {DeleteTarget::Kind::ReadingFile, e->readingFile, QString()};
    return {DeleteTarget::Kind::PatientFolder, patientFolder(*e), e->recordFile};
}

// Changes the disk but not the lists; the deleted row remains until the next rebuild.
DeleteOutcome PatientList::deleteRow(RowRef ref) const
{
    const std::optional<PatientEntry> e = entry(ref);
    const DeleteTarget target = deleteTarget(ref);
    if (!e || target.kind == DeleteTarget::Kind::Nothing)
        return DeleteOutcome::Nothing;

    // The identifier and name come from a file anyone may have edited: never let
    // them point the deletion out of the save folder.
    const QString folder = patientFolder(*e);
    // Throws each time it is called, so nothing after a refusal runs.
    const auto refuse = [&] {
        throw GlucalogError(QStringLiteral("The data of patient \"%1\" cannot be deleted: \"%2\" is not a "
                                           "folder of the save folder.")
                                .arg(e->name, folder));
    };
    if (m_saveFolder.isEmpty() || !isSafePatientFolder(e->id, e->name) || QFileInfo(folder).isSymLink())
        refuse();

    if (target.kind == DeleteTarget::Kind::ReadingFile) {
        // The file must lie directly in this patient's folder; one in a sub-folder is refused too.
        if (target.path.isEmpty() || !sameFolder(folderOfPath(target.path), folder))
            refuse();
        return QFile::remove(target.path) ? DeleteOutcome::Deleted : DeleteOutcome::Failed;
    }

    if (!target.recordFile.isEmpty()
        && !sameFolder(folderOfPath(target.recordFile), joinPath(m_saveFolder, kUserList)))
        refuse();
    // A save of this patient on another computer goes before or after the whole deletion, never between.
    const FolderLock lock(joinPath(m_saveFolder, kUserList));
    // The folder goes before the record file: if it cannot be removed completely, the record
    // remains and the patient is still listed for another try.
    if (!deleteAllFileAndDirectory(folder))
        return DeleteOutcome::Failed;
    // A record file that is already gone counts as deleted.
    if (QFileInfo::exists(target.recordFile) && !QFile::remove(target.recordFile))
        return DeleteOutcome::Failed;
    return DeleteOutcome::Deleted;
}

} // namespace glucalog
