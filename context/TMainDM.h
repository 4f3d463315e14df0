#pragma once

#include "meter/DownloadSession.h"
#include "store/ReadingSet.h"
#include "store/Settings.h"
#include "views/PatientSession.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

namespace glucalog {

class AppContext;

// The data module: the settings record, the reading set, the current display
// formats and file names, the meter timers, and the show actions the screens use.
class TMainDM : public QObject
{
    Q_OBJECT

public:
    // The download reports to the screens through the ones it is given.
    TMainDM(AppContext &ctx, DownloadScreens &downloadScreens);

    // The settings service's record.
    SettingManager &settings;
    // The current patient and its readings.
    PatientSession session;
    std::unique_ptr<ReadingSet> &readingSet = session.readingSet;

    QString currentDateFormat;
    QString currentTimeFormat;
    QString &currentFileName = session.currentFileName;
    QString &currentUserFileName = session.currentUserFileName;
    QString currentPrinterName; // chosen on the settings screen's print page
    DateTime &dataTimeStamp = session.dataTimeStamp;

    // The download: serial port, timers, download index, the meter write
    // commands armed from the patient editor.
    DownloadSession download;
    QSerialPort &CPort1 = download.CPort1;
    QTimer &tmrSearchCOMM = download.tmrSearchCOMM;
    QTimer &tmrCloseCOMM = download.tmrCloseCOMM;
    QTimer &tmrAutoPrint = download.tmrAutoPrint;

    // Reads the settings file again; the keyring is asked only where the FTP
    // password is needed (SettingsService::needPassword).
    void readSettings();
    // Writes the record, then reads it again; returns the keyring warning, if any.
    // With shown, only while the settings file is still that one (FileChangedElsewhere).
    QString writeSettings(const std::optional<LoadedFile> &shown = std::nullopt);
    // Nothing is filed under settings that could not be read: reads them again
    // when the last read failed, and throws while they still cannot be read.
    void requireReadableSettings();

    // The date and time display formats of the settings record.
    void updateDisplayFormats();
    // The same, unless no reading is shown: the patient list writes its dates
    // in the patterns the readings were last shown in.
    void takeDisplayPatterns();

    // Stops the search and closes the serial port; called whenever the download
    // screen is left.
    void closeSerialPort();

    // The show actions, by intent through the navigator.
    void actDataListView();
    void actNewPatientShow();
    void actDataViewShow();
    void actGraphShow();
    void actGraphDevShow();
    void actGraphPieShow();
    void actGraphAvgShow();

private:
    void DataModuleCreate();
    void warnOfDefaultPatientFile();

    AppContext &m_ctx;
    bool m_defaultFileWarned = false;
};

} // namespace glucalog
