#pragma once

#include "charts/HistoryPeriod.h"
#include "meter/DownloadSession.h"
#include "store/Patient.h"
#include "store/ReadingFile.h"
#include "store/ReadingSet.h"
#include "views/LogbookModel.h"
#include "views/PatientEditor.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace glucalog {

struct AppPaths;
struct PatientEntry;
class SettingManager;
class TextTable;

// The current patient, below every screen: its record (limits, meal times,
// working days), the identity its readings are filed under, the meter's marks,
// the reading set with its file names and time stamp, and the logbook model
// over them. The patient editor shows and edits the record; the main window
// shows the identity; the program and glucalog-cli both run the same loads,
// saves and the download's patient match through it.
class PatientSession : public QObject, public DownloadPatient
{
    Q_OBJECT

public:
    enum Change {
        Identity = 1, // the identity the readings are filed under
        Record = 2,   // a record to be shown: the editor fills its controls
        Marks = 4,    // the meter marks
    };
    Q_DECLARE_FLAGS(Changes, Change)

    PatientSession(const SettingManager &settings, const AppPaths &paths, const TextTable &texts);
    ~PatientSession() override;

    // The current patient record.
    UserRecordManager userRecord;
    UserRecord &record() { return userRecord.record; }
    const UserRecord &record() const { return userRecord.record; }
    // Whether a record was shown yet: an editor built later starts from it.
    bool recordShown() const { return m_recordShown; }

    QString id() const { return m_id; }
    QString name() const { return m_name; }
    void setIdentity(const QString &id, const QString &name);

    // The patient came from the meter's identifier; the editor has its own mark,
    // which the search blinks away and a confirmed meter command brings back.
    bool idMark() const { return m_idMark; }
    void setIdMark(bool shown);
    bool editorIdMark() const { return m_editorIdMark; }
    void setEditorIdMarkShown(bool shown) override;

    // The one reading set of the program (about 12 kB: kept off the stack).
    std::unique_ptr<ReadingSet> readingSet = std::make_unique<ReadingSet>();
    QString currentFileName;     // the current reading file
    QString currentUserFileName; // the current patient file
    DateTime dataTimeStamp = 0.0;

    // A patient's history shown in place of a reading file: every reading of
    // its reading files, each once, over a period. Read-only: the reading set
    // stays empty and no file is current, so nothing saves into it and no
    // chart notes belong to it.
    const std::optional<HistoryPeriod> &history() const { return m_history; }
    // The history of entry's patient (the reading files of folder) over the
    // last three months; its record shown.
    void openHistory(const PatientEntry &entry, const QString &folder, QString *limitsWarning);
    // Another period of the history shown; nothing without a history.
    void setHistoryWindow(const ChartWindow &window);
    // What the logbook, the pie and the report show: the history's period, else the set's readings.
    Readings readings() const;
    // What the trend and dot charts pick their window from: the whole history, else the set's readings.
    Readings chartReadings() const;
    // Their first and last date-time, as the charts' "All" takes them.
    ReadingSpan readingSpan() const;
    // What the report's charts cover: the history's period, else the set's span.
    ReadingSpan reportSpan() const;

    LogbookModel &logbook() { return m_logbook; }
    const LogbookModel &logbook() const { return m_logbook; }
    // The logbook's rows again from the reading set (its first and last
    // date-time recomputed), in the settings' patterns and unit. Every change of
    // the readings here does it before readingsChanged.
    void refreshLogbook();
    // No readings are current: the set and its file name are emptied.
    void forgetReadings();
    // No patient at all (an empty list): no identity, no mark, the editor's
    // identifier emptied, no readings.
    void clearPatient();

    // Where the patient files are and in which unit, as the settings say now.
    PatientPlaces places() const;

    // The record is shown: its comment decoded, the identity set to its own.
    // Throws GlucalogError for a meal time that is no time of day; the editor's
    // controls then keep what they showed.
    void showRecord();
    // The default patient file (or the built-in defaults), shown.
    void newDefaultPatient();
    // The load by identifier: the patient file of id, or a first-met patient
    // stored at once as "Noname", or the unknown one as "New User" (see
    // loadEditorPatient). An empty id loads the default patient first.
    EditorLoad loadById(const QString &id);
    // The new-patient buttons: the default patient, then the load by its identifier.
    void newPatient() { loadById(QString()); }
    // The identifier the editor holds: the record's as last shown or saved.
    QString editorId() const { return m_editorId; }
    // The editor's identifier field was changed.
    void setEditorId(const QString &id) { m_editorId = id; }
    // The load by the identifier the editor holds (the report screen, the
    // settings save, the editor's showing from the list).
    EditorLoad reloadPatient() { return loadById(m_editorId); }
    // Writes the record's patient files (the previous identity's folder and file
    // follow it) and makes it the current identity. Only while the patient file
    // is still the one the record was loaded from (or, for a new patient, still
    // missing): throws FileChangedElsewhere or PatientRegisteredElsewhere when
    // another computer sharing the save folder saved or deleted it meanwhile.
    void save(const std::optional<PatientIdentity> &previous = std::nullopt);
    // The patient file as the record was loaded from it; nullopt when the record
    // came from no patient's file (the default patient).
    const std::optional<LoadedFile> &loadedFile() const { return m_loaded; }
    // After FileChangedElsewhere: the other computer's file is loaded and shown
    // ("reload theirs"); a deleted patient leaves no patient current, and the
    // record the default patient's.
    void reloadTheirs();
    // After FileChangedElsewhere: the next save replaces the file as it is now
    // ("overwrite with mine"), or stores a deleted patient again.
    void overwriteTheirsAtNextSave();

    // A patient list entry whose reading file (if any) is read into the set:
    // the readings first, so a damaged file leaves the patient as it was.
    // limitsWarning gets what the patient file's limits made the loader say.
    ReadingFileLoad openEntry(const PatientEntry &entry, QString *limitsWarning);
    // A patient list entry without readings: the set is emptied, its record shown.
    void selectEntryWithoutReadings(const PatientEntry &entry, QString *limitsWarning);

    // DownloadPatient
    QString filingId() const override { return m_id; }
    QString filingName() const override { return m_name; }
    void matchMeterPatient(const MeterPatientMatch &match) override;
    void fileUnderUnknownPatient() override;

signals:
    void patientChanged(glucalog::PatientSession::Changes changes);
    void readingsChanged();
    // A patient met for the first time was stored under a meter's identifier.
    void newPatientStored(const QString &id, const QString &name);
    // A patient met for the first time had been stored by another computer
    // just before: that one is loaded, and the message says so.
    void patientRegisteredElsewhere(const QString &message);

private:
    void loadEntryRecord(const PatientEntry &entry, QString *limitsWarning);
    // The patient file of id as it is now, before a load reads it; nullopt
    // when there can be none or it cannot be read (the load then says why).
    std::optional<LoadedFile> patientFileNow(const QString &id) const;

    const SettingManager &m_settings;
    const AppPaths &m_paths;
    const TextTable &m_texts;
    bool m_recordShown = false;
    QString m_editorId; // empty until a record is shown, as the editor's field starts
    QString m_id;
    QString m_name;
    bool m_idMark = false;
    bool m_editorIdMark = false;
    LogbookModel m_logbook;
    std::optional<LoadedFile> m_loaded;
    std::optional<HistoryPeriod> m_history;
};

} // namespace glucalog

Q_DECLARE_OPERATORS_FOR_FLAGS(glucalog::PatientSession::Changes)
