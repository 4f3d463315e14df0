#include "views/PatientSession.h"

#include "meter/MeterFrame.h"
#include "store/Paths.h"
#include "store/Settings.h"
#include "store/TextTable.h"
#include "views/PatientList.h"

namespace glucalog {

PatientSession::PatientSession(const SettingManager &settings, const AppPaths &paths, const TextTable &texts)
    : m_settings(settings), m_paths(paths), m_texts(texts), m_logbook(*readingSet, userRecord.record, texts)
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
    if (readingSet->count > 0)
        readingSet->recomputeFirstLast(dt::now());
    m_logbook.refresh(
        DisplayFormats{m_settings.datePattern(), m_settings.timePattern(), m_settings.displayUnit != 0});
}

void PatientSession::forgetReadings()
{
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
    userRecord.record.id.clear();
    m_editorId = unknownPatientId();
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
    r.comment = decodeComment(r.comment);
    m_id = r.id;
    m_name = r.name;
    m_editorId = r.id.isEmpty() ? unknownPatientId() : r.id;
    // What the editor's pickers cannot show stops the showing before they change.
    for (const TimeRecord *times : {&userRecord.record.workingTimes, &userRecord.record.notWorkingTimes}) {
        for (int slot = 0; slot < TimeRecord::SlotCount; ++slot) {
            try {
                pickerTimeText(times->text(slot));
            } catch (const GlucalogError &) {
                emit patientChanged(Identity);
                throw;
            }
        }
    }
    m_recordShown = true;
    emit patientChanged(Identity | Record);
}

void PatientSession::newDefaultPatient()
{
    loadDefaultPatient(userRecord.record, places());
    showRecord();
}

EditorLoad PatientSession::loadById(const QString &id)
{
    QString lookUp = id;
    if (lookUp.isEmpty()) {
        newDefaultPatient();
        lookUp = m_editorId;
    }
    const PatientPlaces where = places();
    const EditorLoad load = loadEditorPatient(userRecord.record, lookUp, m_id, m_name, where);
    switch (load) {
    case EditorLoad::Show:
        showRecord();
        break;
    case EditorLoad::ShowAndSave:
        showRecord();
        // Stored as the editor's save would store what it shows.
        userRecord.record = editorReadBack(userRecord.record, where.loadedMmol);
        save();
        emit newPatientStored(userRecord.record.id, userRecord.record.name);
        break;
    case EditorLoad::Hold:
        break;
    }
    return load;
}

void PatientSession::save(const std::optional<PatientIdentity> &previous)
{
    savePatientFiles(userRecord.record, places(), previous);
    m_editorId = userRecord.record.id;
    setIdentity(userRecord.record.id, userRecord.record.name);
}

void PatientSession::loadEntryRecord(const PatientEntry &entry, QString *limitsWarning)
{
    // The file may have changed since the list read it.
    readPatientAs(userRecord.record, entry.recordFile, entry.id, m_settings.displayUnit != 0,
                  m_texts.text(TextLine::NotAPatientFile), limitsWarning);
}

ReadingFileLoad PatientSession::openEntry(const PatientEntry &entry, QString *limitsWarning)
{
    // A patient file damaged since the list was read leaves everything as it was.
    if (const QString refusal = patientFileRefusal(entry.recordFile, m_texts.text(TextLine::NotAPatientFile));
        !refusal.isEmpty())
        throw GlucalogError(refusal);
    const ReadingFileLoad load = readReadingFile(*readingSet, entry.readingFile);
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
    forgetReadings();
    loadEntryRecord(entry, limitsWarning);
    showRecord();
}

void PatientSession::matchMeterPatient(const MeterPatientMatch &match)
{
    bool codeSet = match.codeSet;
    bool identifierSet = match.identifierSet;
    const QString unknownId = unknownMeterPatientId();

    if (!identifierSet) {
        setIdentity(unknownId, m_name);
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
            setIdentity(id, unknownPatientName());
            setIdMark(true);
            loadById(id);
            setIdentity(m_id, userRecord.record.name);
        } else {
            setIdentity(unknownId, unknownPatientName());
            setIdMark(false);
        }
    }
    setEditorIdMarkShown(m_idMark);
}

void PatientSession::fileUnderUnknownPatient()
{
    const QString unknownId = unknownMeterPatientId();
    setIdentity(unknownId, m_name);
    newDefaultPatient();
    // The default patient is shown; the readings of a foreign meter still
    // belong to the unknown patient.
    setIdentity(unknownId, unknownPatientName());
}

} // namespace glucalog
