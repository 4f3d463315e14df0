/*
 * Keeps the current patient's record, identity and readings in step and tells the screens of
 * changes through signals. Opening a list entry checks the patient file, reads the readings and
 * the record, shows the record, and rebuilds the logbook before readingsChanged goes out. While
 * m_history is set, it supplies the readings in place of the reading set. m_loaded carries the
 * path and stamp of the patient file from each load to the next save, which hands them to
 * savePatientFiles.
 */
#include "views/PatientSession.h"

#include "meter/MeterFrame.h"
#include "store/Paths.h"
#include "store/SafeSave.h"
#include "store/Settings.h"
#include "store/TextTable.h"
#include "views/PatientList.h"

#include <QFileInfo>

namespace glucalog {

// Settings, paths and texts are kept by reference and must outlive the session. userRecord is
// declared before m_logbook, so its record exists when the logbook is built on it.
PatientSession::PatientSession(const SettingManager &settings, const AppPaths &paths, const TextTable &texts)
    : m_settings(settings), m_paths(paths), m_texts(texts), m_logbook(userRecord.record, texts)
{
}

PatientSession::~PatientSession() = default;

void PatientSession::setIdentity(const QString &id, const QString &name)
{
    m_id = id;
    m_name = name;
    emit patientChanged(Identity);
}

void PatientSession::setIdMark(bool shown)
{
    m_idMark = shown;
    emit patientChanged(Marks);
}

void PatientSession::setEditorIdMarkShown(bool shown)
{
    m_editorIdMark = shown;
    emit patientChanged(Marks);
}

void PatientSession::refreshLogbook()
{
    // Skipped for an empty set, which is also the case while a history is shown.
    if (readingSet->count > 0)
        readingSet->recomputeFirstLast(dt::now());
    m_logbook.refresh(readings(),
        DisplayFormats{m_settings.datePattern(), m_settings.timePattern(), m_settings.displayUnit != 0});
}

Readings PatientSession::readings() const
{
    return m_history ? m_history->readings() : readingsOf(*readingSet);
}

Readings PatientSession::chartReadings() const
{
    return m_history ? m_history->dated() : readingsOf(*readingSet);
}

ReadingSpan PatientSession::readingSpan() const
{
    return m_history ? spanOfReadings(m_history->dated()) : readingSetDates(*readingSet);
}

// The chosen period counts even where it holds no readings: a window of 1 to 31 May stays that
// wide with readings on 10 May alone.
ReadingSpan PatientSession::reportSpan() const
{
    return m_history ? ReadingSpan(PickerDates{m_history->window.first, m_history->window.last}) : readingSpan();
}

void PatientSession::openHistory(const PatientEntry &entry, const QString &folder, QString *limitsWarning)
{
    if (const QString refusal = patientFileRefusal(entry.recordFile, m_texts.text(TextLine::NotAPatientFile));
        !refusal.isEmpty())
        throw GlucalogError(refusal);
    // No folder (one that would lie outside the save folder) has no files.
    auto history = std::make_shared<const ReadingHistory>(folder.isEmpty() ? ReadingHistory() : readReadingHistory(folder));
    // The history is still a local here. The old readings go only once the record is loaded and
    // shown, so a throw before that leaves them in place.
    loadEntryRecord(entry, limitsWarning);
    showRecord();
    readingSet->clear();
    currentFileName.clear();
    currentUserFileName = entry.recordFile;
    m_history = HistoryPeriod{std::move(history), historyWindow(std::nullopt, std::nullopt, dt::now())};
    refreshLogbook();
    emit readingsChanged();
}

// Only the window moves: the history behind it is const and is not read from disk again.
void PatientSession::setHistoryWindow(const ChartWindow &window)
{
    if (!m_history || (m_history->window.first == window.first && m_history->window.last == window.last))
        return;
    m_history->window = ChartWindow{dt::wholeDays(window.first), dt::wholeDays(window.last)};
    refreshLogbook();
    emit readingsChanged();
}

void PatientSession::forgetReadings()
{
    // Must go before the refresh: readings() would otherwise still hand the history to the
    // logbook.
    m_history.reset();
    readingSet->clear();
    currentFileName.clear();
    refreshLogbook();
    emit readingsChanged();
}

void PatientSession::clearPatient()
{
    m_id.clear();
    m_name.clear();
    m_idMark = false;
    // Only the identifier is emptied. The record's other fields stay, so a caller that wants
    // defaults loads them first, as reloadTheirs does.
    userRecord.record.id.clear();
    m_editorId = unknownPatientId();
    m_loaded.reset();
    // Sends readingsChanged before patientChanged below; the identity is already empty by then.
    forgetReadings();
    emit patientChanged(Identity | Marks | Record);
}

PatientPlaces PatientSession::places() const
{
    return patientPlaces(m_settings, m_paths, m_texts);
}

void PatientSession::showRecord()
{
    UserRecord &r = userRecord.record;
    // Decoded in place, so the record must be fresh from a load: a second call on the same record
    // would decode its comment twice.
    r.comment = decodeComment(r.comment);
    m_id = r.id;
    m_name = r.name;
    m_editorId = r.id.isEmpty() ? unknownPatientId() : r.id;
    // What the editor's pickers cannot show stops the showing before they change.
    for (const TimeRecord *times : {&userRecord.record.workingTimes, &userRecord.record.notWorkingTimes}) {
        for (int slot = 0; slot < TimeRecord::SlotCount; ++slot) {
            try {
                // Called for its throw alone; the text is dropped.
                pickerTimeText(times->text(slot));
            } catch (const GlucalogError &) {
                // m_id and m_name have already changed, so that much is announced. Record is left
                // out, as the editor would fill its controls on it.
                emit patientChanged(Identity);
                throw;
            }
        }
    }
    m_recordShown = true;
    emit patientChanged(Identity | Record);
}

std::optional<LoadedFile> PatientSession::patientFileNow(const QString &id) const
{
    const QString save = m_settings.saveFolder;
    if (save.isEmpty() || !isSafePathComponent(id))
        return std::nullopt;
    const QString path = findFileIgnoringCase(patientFilePath(save, id));
    try {
        return LoadedFile{path, fileStamp(path)};
    } catch (const GlucalogError &) {
        return std::nullopt;
    }
}

void PatientSession::newDefaultPatient()
{
    loadDefaultPatient(userRecord.record, places());
    m_loaded = patientFileNow(userRecord.record.id.isEmpty() ? unknownPatientId() : userRecord.record.id);
    showRecord();
}

EditorLoad PatientSession::loadById(const QString &id)
{
    QString lookUp = id;
    if (lookUp.isEmpty()) {
        newDefaultPatient();
        // showRecord has just set m_editorId and m_id, so the fallback below already means the
        // default patient.
        lookUp = m_editorId;
    }
    const PatientPlaces where = places();
    // Stamped before the read: a change in between makes the next save ask, never pass.
    // Without a file of its own the record takes the main window's identifier.
    const QString fallbackId = m_id.isEmpty() ? unknownPatientId() : m_id;
    const std::optional<LoadedFile> file = patientFileNow(lookUp);
    const std::optional<LoadedFile> fallbackFile = patientFileNow(fallbackId);
    const EditorLoad load = loadEditorPatient(userRecord.record, lookUp, m_id, m_name, where);
    const QString &loadedId = userRecord.record.id;
    // The record may come back under another identifier than the one asked for. Asked for 7 while
    // 3 is current, a record with 7 takes the first stamp and one with 3 the fallback's; any other
    // is stamped only now, after the read.
    m_loaded = loadedId == lookUp ? file : loadedId == fallbackId ? fallbackFile : patientFileNow(loadedId);
    switch (load) {
    case EditorLoad::Show:
        showRecord();
        break;
    case EditorLoad::ShowAndSave:
        showRecord();
        // Stored as the editor's save would store what it shows.
        userRecord.record = editorReadBack(userRecord.record, where.loadedMmol);
        try {
            save();
        } catch (const PatientRegisteredElsewhere &registered) {
            // The other computer's record replaces the one just made up, and the return skips
            // newPatientStored.
            loadById(userRecord.record.id);
            emit patientRegisteredElsewhere(registered.message());
            return EditorLoad::Show;
        }
        emit newPatientStored(userRecord.record.id, userRecord.record.name);
        break;
    case EditorLoad::Hold:
        // Nothing more is shown; the caller learns of it from the result.
        break;
    }
    return load;
}

void PatientSession::save(const std::optional<PatientIdentity> &previous)
{
    // The returned file replaces the old one, so a second save compares with what this one wrote.
    // If this throws, m_loaded, the editor's identifier and the identity stay as they were.
    m_loaded = savePatientFiles(userRecord.record, places(), previous, m_loaded);
    m_editorId = userRecord.record.id;
    setIdentity(userRecord.record.id, userRecord.record.name);
}

void PatientSession::reloadTheirs()
{
    if (!m_loaded || !QFileInfo::exists(m_loaded->path)) {
        // Nothing of the deleted patient stays in the editor to be stored again by mistake.
        loadDefaultPatient(userRecord.record, places());
        // Done here because this path does not go through showRecord.
        userRecord.record.comment = decodeComment(userRecord.record.comment);
        clearPatient();
        return;
    }
    // The file's own name says whose it is, whatever the editor's boxes hold now.
    loadById(QFileInfo(m_loaded->path).completeBaseName());
}

// Only the stamp is renewed, so a change to the file after this call still differs from it.
void PatientSession::overwriteTheirsAtNextSave()
{
    if (m_loaded)
        m_loaded->stamp = fileStamp(m_loaded->path);
}

void PatientSession::loadEntryRecord(const PatientEntry &entry, QString *limitsWarning)
{
    // The file may have changed since the list read it.
    const FileStamp stamp = fileStamp(entry.recordFile);
    readPatientAs(userRecord.record, entry.recordFile, entry.id, m_settings.displayUnit != 0,
                  m_texts.text(TextLine::NotAPatientFile), limitsWarning);
    // Set only after the read: if that throws, m_loaded still names the earlier file.
    m_loaded = LoadedFile{entry.recordFile, stamp};
}

ReadingFileLoad PatientSession::openEntry(const PatientEntry &entry, QString *limitsWarning)
{
    // A patient file damaged since the list was read leaves everything as it was.
    if (const QString refusal = patientFileRefusal(entry.recordFile, m_texts.text(TextLine::NotAPatientFile));
        !refusal.isEmpty())
        throw GlucalogError(refusal);
    const ReadingFileLoad load = readReadingFile(*readingSet, entry.readingFile);
    // Dropped only once the reading file is in; a throw there leaves the history shown.
    m_history.reset();
    loadEntryRecord(entry, limitsWarning);
    showRecord();
    currentFileName = entry.readingFile;
    currentUserFileName = entry.recordFile;
    refreshLogbook();
    emit readingsChanged();
    return load;
}

void PatientSession::selectEntryWithoutReadings(const PatientEntry &entry, QString *limitsWarning)
{
    // The readings go first, so readingsChanged is sent while the identity is still the previous
    // patient's.
    forgetReadings();
    loadEntryRecord(entry, limitsWarning);
    showRecord();
}

void PatientSession::matchMeterPatient(const MeterPatientMatch &match)
{
    // A download fills the reading set: a history shown steps aside for it.
    m_history.reset();
    // Copies, because a meter with another identify code clears both below.
    bool codeSet = match.codeSet;
    bool identifierSet = match.identifierSet;
    const QString unknownId = unknownMeterPatientId();

    if (!identifierSet) {
        setIdentity(unknownId, m_name);
        // Its showRecord sets the identity again, to the default patient's. In write mode that is
        // the final one, as the block below is skipped.
        newDefaultPatient();
    }
    if (!match.writeMode) {
        // Only a meter of this installation carries its patient in.
        if (match.identifyCode != m_settings.identifyCode) {
            codeSet = false;
            identifierSet = false;
            newDefaultPatient();
        }
        if (codeSet || identifierSet) {
            const QString id = identifierSet ? patientIdentifierFromField(match.meterIdField) : unknownId;
            // Set before the load, because loadById uses m_id and m_name for a record without a
            // file of its own.
            setIdentity(id, unknownPatientName());
            setIdMark(true);
            loadById(id);
            // The name follows the loaded record even when loadById held it back without showing
            // it.
            setIdentity(m_id, userRecord.record.name);
        } else {
            setIdentity(unknownId, unknownPatientName());
            setIdMark(false);
        }
    }
    // In write mode m_idMark is still the one from before this call.
    setEditorIdMarkShown(m_idMark);
}

void PatientSession::fileUnderUnknownPatient()
{
    const QString unknownId = unknownMeterPatientId();
    setIdentity(unknownId, m_name);
    // Replaces the identity just set, hence the second setIdentity below.
    newDefaultPatient();
    // The default patient is shown; the readings of a foreign meter still
    // belong to the unknown patient.
    setIdentity(unknownId, unknownPatientName());
}

} // namespace glucalog
