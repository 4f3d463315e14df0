/*
 * Converts a patient record to the editor's fields and back, chooses what the editor shows for an
 * identifier, and saves the record. A save writes the patient file into the UserList folder and a
 * copy into the patient's own folder, moving that folder when the identity has changed. Its steps
 * go through DiskChanges, whose destructor undoes them unless keep() was reached, so an exception
 * on the way rolls the save back. The checks against the disk count only while the lock on
 * UserList is held.
 */
#include "views/PatientEditor.h"

#include "store/InputFile.h"
#include "store/IniFile.h"
#include "store/Paths.h"
#include "store/SafeSave.h"
#include "store/Settings.h"
#include "store/TextTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cmath>
#include <vector>

namespace glucalog {

namespace {

const QString kUserList = QStringLiteral("UserList");

// Surrounding blanks are ignored; empty text or anything that is not a whole number gives the
// fallback.
int integerOr(const QString &text, int fallback)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : fallback;
}

DateTime timeOfDay(const QString &text)
{
    const std::optional<DateTime> t = dt::parseTime(text);
    if (!t)
        throw GlucalogError(QStringLiteral("\"%1\" is not a valid time.").arg(text));
    return *t;
}

bool sameFile(const QString &a, const QString &b)
{
    // Compares absolute paths as text, without resolving links or differences in case.
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

bool isUsableName(const QString &name)
{
    // The name is read back from the patient file to find the folder again.
    return name.isEmpty() || (isSafePathComponent(name) && IniFile::readsBackUnchanged(name));
}

// Changes made on the way to a save, undone unless the save gets through.
class DiskChanges
{
public:
    DiskChanges() = default;
    DiskChanges(const DiskChanges &) = delete;
    DiskChanges &operator=(const DiskChanges &) = delete;

    ~DiskChanges()
    {
        // Members are destroyed afterwards on either path, so a kept save releases its lock here
        // too.
        if (m_kept)
            return;
        undo();
    }

    // Holds the folder's lock until the changes are kept or undone.
    void lock(const QString &folder) { m_lock.emplace(folder); }

    void makeFolder(const QString &path, const PatientFolderErrors &errors)
    {
        // Only a folder this call reports as made is recorded, so undo does not try to remove one
        // that was there before.
        if (makeFolderInSaveFolder(path, errors))
            m_madeFolders.push_back(path);
    }


    void renameFolder(const QString &from, const QString &to)
    {
        // There is room for one rename only: a second would overwrite the first, and undo could
        // not put that one back.
        if (!QDir().rename(from, to))
            throw GlucalogError(QStringLiteral("The folder \"%1\" could not be renamed to \"%2\".")
                                    .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to)));
        m_renamed = std::pair(from, to);
    }

    // Writes a patient file; undo removes a new one and puts back an old one's content.
    void writeFile(const UserRecord &record, const QString &path, bool fromMmol)
    {
        // What undo needs is recorded before the write, so a write that fails halfway is covered.
        // If the old content cannot be read, the exception comes before the file is touched.
        if (QFileInfo(path).isFile()) {
            m_overwritten.emplace_back(path, readInputFile(path, kIniFileCap, QString()));
        } else {
            m_newFiles.push_back(path);
        }
        writePatient(record, path, fromMmol);
    }

    // Writes a patient file that must not be there yet; false, nothing written, when it is.
    bool registerFile(const UserRecord &record, const QString &path, bool fromMmol)
    {
        // Recorded only after success, the reverse of writeFile(): a file found here belongs to
        // someone else, and undo must not delete it.
        if (!registerPatient(record, path, fromMmol))
            return false;
        m_newFiles.push_back(path);
        return true;
    }

    void keep() { m_kept = true; }

private:
    void undo()
    {
        // Files go first because their recorded paths lie under the folder's new name; after the
        // rename back they would not be found. An exception must not leave this loop, since it
        // runs in a destructor, possibly while another one is under way.
        for (const auto &[file, content] : m_overwritten) {
            try {
                saveFileAtomically(file, content, QString(), SaveLinks::Refuse);
            } catch (const GlucalogError &) {
                // The save's own failure is the one to report.
            }
        }
        for (const QString &file : m_newFiles)
            QFile::remove(file);
        if (m_renamed)
            QDir().rename(m_renamed->second, m_renamed->first);
        m_lock.reset(); // its file would keep a folder made here from being removed
        // The newest folder goes first, so that one made inside another is gone before its parent.
        // rmdir removes only empty folders, so anything others have put there stays.
        for (auto it = m_madeFolders.rbegin(); it != m_madeFolders.rend(); ++it)
            QDir().rmdir(*it);
    }

    std::vector<QString> m_madeFolders;
    std::vector<QString> m_newFiles;
    // Path and former bytes of each file that was there before the save.
    std::vector<std::pair<QString, QByteArray>> m_overwritten;
    std::optional<std::pair<QString, QString>> m_renamed;
    std::optional<FolderLock> m_lock;
    bool m_kept = false;
};

// A save cut short by an older program, or a list file lost, leaves a patient
// folder whose copy of the patient file is the only one: list it again.
void relistUnlistedFolders(const QString &save)
{
    const QString userList = joinPath(save, kUserList);
    QSet<QString> listed;
    for (const QString &name : QDir(userList).entryList(QDir::Files)) {
        // Lower case on both sides makes the lookup ignore case: "AB12.INF" is stored as "ab12",
        // the four characters of the ending cut off.
        if (name.endsWith(QLatin1String(".inf"), Qt::CaseInsensitive))
            listed.insert(name.chopped(4).toLower());
    }
    for (const QString &name : QDir(save).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString id = patientIdOfFolder(name);
        // A folder name that yields no identifier is not taken for a patient's folder.
        if (id.isEmpty() || listed.contains(id.toLower()))
            continue;
        const QString copy = findFileIgnoringCase(patientCopyPath(joinPath(save, name)));
        UserRecord record;
        try {
            // The record serves only for the identity check below; the file is copied as bytes, so
            // the unit flag given here does not alter what is stored.
            if (!readPatient(record, copy, false))
                continue;
        } catch (const GlucalogError &) {
            continue; // the save itself went through; this one waits for a readable copy
        }
        // Identifier and name must rebuild exactly this folder name, or the new list entry would
        // lead to a different folder.
        if (patientFolderName(record.id, record.name) != name || !isSafePatientFolder(record.id, record.name))
            continue;
        try {
            saveFileAtomically(patientFilePath(save, record.id), readInputFile(copy, kIniFileCap, QString()),
                               QString(), SaveLinks::Refuse);
        } catch (const GlucalogError &) {
            // listed again at the next save
        }
    }
}

} // namespace

PatientPlaces patientPlaces(const SettingManager &settings, const AppPaths &paths,
                            const TextTable &texts)
{
    PatientPlaces places;
    places.saveFolder = settings.saveFolder;
    places.defaultPatientFile = paths.defaultPatientFile();
    // Limits are loaded in the display unit but written from the loaded unit, so the two flags are
    // kept apart. Any unit other than 0 counts as mmol/L.
    places.displayMmol = settings.displayUnit != 0;
    places.loadedMmol = settings.loadedUnit != 0;
    places.errors = patientFolderErrors(texts);
    return places;
}

QString joinIdGroups(const IdGroups &groups)
{
    return QStringList(groups.begin(), groups.end()).join(QLatin1Char('-'));
}

IdGroups splitIdGroups(const QString &id)
{
    // Takes four characters from each of the positions 0, 5, 10 and 15, skipping whatever stands
    // between: "1234-5678-9012-3456" gives its four groups. A short identifier gives empty groups,
    // so "1234" joined again becomes "1234---".
    return {id.mid(0, 4), id.mid(5, 4), id.mid(10, 4), id.mid(15, 4)};
}

BirthFields birthFields(DateTime birth)
{
    // Zero means no birth date is set. The word in the year field is not a number, so
    // birthFromFields() reads these fields back as 1 January 1990.
    if (birth == 0.0)
        return {QStringLiteral("Year"), 1, 1};
    const DateTimeParts p = dt::decode(birth);
    return {QString::number(p.year), p.month, p.day};
}

DateTime birthFromFields(const QString &year, const QString &month, const QString &day)
{
    // Fields that are not numbers take defaults, but numbers that form no date, such as 30
    // February, are refused.
    const int m = integerOr(month, 1);
    const int d = integerOr(day, 1);
    const int y = integerOr(year, 1990);
    const std::optional<DateTime> birth = dt::encode(y, m, d);
    if (!birth)
        throw GlucalogError(QStringLiteral("The birth date %1-%2-%3 does not exist.").arg(y).arg(m).arg(d));
    return *birth;
}

QString correctedPickerTime(const QString &text)
{
    // Only the first eight characters count, the length of "hh:mm:ss". Each pair is corrected by
    // itself with no carry: "24:00:00" becomes "00:00:00", and "12:60:00" becomes "12:00:00", not
    // 13:00.
    QString t = text.left(8);
    const auto zero = [&t](int at, const char *wrapped) {
        // The length test leaves a text too short to hold the pair as it is.
        if (t.size() >= at + 2 && t.mid(at, 2) == QLatin1String(wrapped))
            t.replace(at, 2, QStringLiteral("00"));
    };
    zero(0, "24");
    zero(3, "60");
    zero(6, "60");
    return t;
}

QString pickerTimeText(const QString &timeText)
{
    // Parsing and formatting again brings stored times to one pattern; text that is no time
    // throws.
    return dt::format(timeOfDay(timeText), QStringLiteral("hh:nn:ss"));
}

QString mealTimeText(const QString &pickerText)
{
    return dt::format(timeOfDay(pickerText), QStringLiteral("hh:nn:ss"));
}

QString commentFromMemo(const QString &memoText)
{
    // Without this, splitting an empty text would give one empty line and store a lone line break.
    if (memoText.isEmpty())
        return QString();
    QString text = memoText;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QString lines;
    // The last line gets an ending too: "a\nb" becomes "a\r\nb\r\n". memoTextOfComment() takes
    // exactly one ending off again, so repeated loading and saving adds no blank lines.
    for (const QString &line : text.split(QLatin1Char('\n')))
        lines += line + QLatin1String("\r\n");
    return encodeComment(lines);
}

QString memoTextOfComment(const QString &decodedComment)
{
    QString text = decodedComment;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // Only one ending is removed, so blank lines the user left at the end survive.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

void loadDefaultPatient(UserRecord &record, const PatientPlaces &places)
{
    // The built-in defaults step in when no default file could be read, in the same display unit.
    if (!readDefaultPatient(record, places.defaultPatientFile, places.displayMmol))
        record = defaultPatientRecord(places.displayMmol);
}

EditorLoad loadEditorPatient(UserRecord &record, const QString &editorId, const QString &shownId,
                             const QString &shownName, const PatientPlaces &places)
{
    // From here on no stored patient was found, and the outcome depends on the name shown and the
    // record's identifier.
    if (loadPatientByIdentifier(record, editorId, shownId, places.saveFolder, places.defaultPatientFile,
                                places.displayMmol, places.errors))
        return EditorLoad::Show;
    if (!QFileInfo(findFileIgnoringCase(places.defaultPatientFile)).isFile()) {
        // Without a default file the record would still hold the previous patient.
        const QString id = record.id;
        // This replaces the whole record, so the identifier is put back: the test against the
        // unknown patient below needs it.
        record = defaultPatientRecord(places.displayMmol);
        record.id = id;
    }
    if (shownName.isEmpty())
        return EditorLoad::Hold;
    // A real identifier without a file is a patient met for the first time, who gets a starting
    // name and is to be saved; the unknown patient is only shown.
    if (record.id != unknownPatientId()) {
        record.name = firstMetPatientName();
        return EditorLoad::ShowAndSave;
    }
    record.name = unknownPatientName();
    return EditorLoad::Show;
}

bool userIdExists(const QString &saveFolder, const QString &id)
{
    // An identifier that cannot name a file cannot be registered, so the disk is not asked.
    if (saveFolder.isEmpty() || !isSafePathComponent(id))
        return false;
    return QFileInfo(findFileIgnoringCase(patientFilePath(saveFolder, id))).isFile();
}

IdentifierCheck checkNewIdentifier(const QString &newId, const QString &shownId,
                                   const QString &saveFolder)
{
    // Comes first, since the patient's own file would otherwise make the identifier count as
    // taken.
    if (newId == shownId)
        return IdentifierCheck::Unchanged;
    return userIdExists(saveFolder, newId) ? IdentifierCheck::Taken : IdentifierCheck::Changed;
}

void checkPatientIdentity(const QString &id, const QString &name)
{
    const QString rule = QStringLiteral(
        "it must not contain \"/\" or \"\\\", be \".\" or \"..\", or hold control characters.");
    if (!isSafePathComponent(id))
        throw GlucalogError(QStringLiteral("The patient identifier \"%1\" cannot be used: it names the "
                                           "patient's files, so %2").arg(id, rule));
    // Unlike the identifier, the name may be empty. It must also read back unchanged from the
    // file, as the folder's name is built from it.
    if (!isUsableName(name))
        throw GlucalogError(QStringLiteral("The patient name \"%1\" cannot be used: it names the "
                                           "patient's folder, so %2").arg(name, rule));
}

LoadedFile savePatientFiles(const UserRecord &record, const PatientPlaces &places,
                            const std::optional<PatientIdentity> &previous, const std::optional<LoadedFile> &loaded)
{
    // Everything that can be known to fail is checked before the first change.
    const QString &save = places.saveFolder;
    if (save.isEmpty())
        throw GlucalogError(places.errors.saveFolderEmpty);
    checkPatientIdentity(record.id, record.name);
    checkLimitsToStore(record.hypoLimit, record.lowerTarget, record.upperTarget, record.hyperLimit,
                       places.loadedMmol);

    const QString userList = joinPath(save, kUserList);
    // Declared before the first change, so every throw up to keep() triggers the undo. It lives to
    // the end of the function, and the lock with it.
    DiskChanges changes;
    changes.makeFolder(userList, places.errors);
    // The checks and the writes are one step for every computer sharing the folder.
    changes.lock(userList);
    // Done under the lock, so another save that takes the same lock cannot slip in between this
    // check and the writes.
    if (loaded && loaded->stamp.exists)
        checkUnchanged(*loaded, places.errors.changedElsewhere, places.errors.deletedElsewhere);

    const QString folder = patientFolderPath(save, record.id, record.name);
    const QString file = findFileIgnoringCase(patientFilePath(save, record.id));
    const bool registering = !QFileInfo::exists(file);
    // A file for this identifier exists, but it is not the one the editor loaded, so writing would
    // replace another patient's data. Without a loaded file the test is skipped and the existing
    // file is overwritten.
    if (!registering && loaded && (!loaded->stamp.exists || !sameFile(loaded->path, file)))
        throw PatientRegisteredElsewhere(places.errors.registeredElsewhere.arg(record.id), file);

    if (previous)
        restoreMovedPatientFolder(save, previous->id, previous->name);

    // A previous identity that could not name files has none to move.
    QString oldFolder;
    QString oldFile;
    if (previous && isSafePathComponent(previous->id) && isUsableName(previous->name)) {
        const QString candidate = patientFolderPath(save, previous->id, previous->name);
        // Set only when identifier or name has changed and the old folder is there; otherwise the
        // folder is simply made if needed.
        if (candidate != folder && QFileInfo(candidate).isDir())
            oldFolder = candidate;
        const QString candidateFile = findFileIgnoringCase(patientFilePath(save, previous->id));
        if (candidateFile != file && QFileInfo(candidateFile).isFile())
            oldFile = candidateFile;
    }
    if (!oldFolder.isEmpty() && QFileInfo::exists(folder)) {
        // Moving the patient file without the readings would part them.
        throw PatientFolderClash(
            QStringLiteral("The folder \"%1\" exists already, so the readings of %2 cannot move there. "
                           "The patient keeps the identifier %3 and the name \"%2\".")
                .arg(QDir::toNativeSeparators(folder), previous->name, previous->id));
    }

    if (oldFolder.isEmpty())
        changes.makeFolder(folder, places.errors);
    else
        changes.renameFolder(oldFolder, folder);
    // The list's file first: a save cut short after it leaves a listed patient
    // whose folder copy is old, never a folder the list does not know. A new
    // identifier gets its file only where no other computer made one first.
    if (registering) {
        // The file was absent when looked up above; false means that it has appeared since.
        if (!changes.registerFile(record, file, places.loadedMmol))
            throw PatientRegisteredElsewhere(places.errors.registeredElsewhere.arg(record.id), file);
    } else {
        changes.writeFile(record, file, places.loadedMmol);
    }
    // After a rename the old copy has moved along and is found here, so its former content is kept
    // for undo.
    changes.writeFile(record, findFileIgnoringCase(patientCopyPath(folder)), places.loadedMmol);
    // From here on the save stands: what follows is tidying up, and its failures must not roll
    // back the files.
    changes.keep();

    relistUnlistedFolders(save);

    if (!oldFile.isEmpty())
        QFile::remove(oldFile); // a file left behind only lists the patient twice
    // Stamped after the last write and still under the lock, so the caller can hand it to the next
    // save as the loaded state.
    return LoadedFile{file, fileStamp(file)};
}

} // namespace glucalog

namespace glucalog {

UserRecord editorReadBack(const UserRecord &shown, bool loadedMmol)
{
    // Limits that a save would refuse throw here as well, before anything is converted.
    checkLimitsToStore(shown.hypoLimit, shown.lowerTarget, shown.upperTarget, shown.hyperLimit, loadedMmol);
    UserRecord r = shown;
    // Sends each field through the same conversions as the editor, so the result is what saving
    // the untouched form would give. That can differ from the input: an unset birth date comes
    // back as 1 January 1990.
    r.id = joinIdGroups(splitIdGroups(shown.id));
    const BirthFields birth = birthFields(shown.birth);
    r.birth = birthFromFields(birth.year, QString::number(birth.month), QString::number(birth.day));
    r.comment = commentFromMemo(memoTextOfComment(shown.comment));
    // Pointers let the loop change both sets of times in place; a slot whose text is no time
    // throws.
    for (TimeRecord *times : {&r.workingTimes, &r.notWorkingTimes}) {
        for (int slot = 0; slot < TimeRecord::SlotCount; ++slot)
            times->text(slot) = mealTimeText(correctedPickerTime(pickerTimeText(times->text(slot))));
    }
    return r;
}

} // namespace glucalog
