#pragma once

#include "meter/MeterSession.h"
#include "store/DateTime.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QTimer>

namespace glucalog {

class SettingManager;
class TextTable;

// What the header frame tells about the meter's patient.
struct MeterPatientMatch
{
    bool codeSet = false;       // no byte of the identify code was unset
    bool identifierSet = false; // no byte of the identifier was unset
    QString identifyCode;       // as decoded
    QString meterIdField;       // as decoded
    bool writeMode = false;     // a meter command is armed
};

// The current patient as a download sees it: the readings are filed under its
// identity, which the header frame's patient match decides.
class DownloadPatient
{
public:
    virtual ~DownloadPatient() = default;

    virtual QString filingId() const = 0;
    virtual QString filingName() const = 0;
    // The header frame's patient match.
    virtual void matchMeterPatient(const MeterPatientMatch &match) = 0;
    // The end frame of a meter with another identify code: its readings belong
    // to the unknown patient.
    virtual void fileUnderUnknownPatient() = 0;
    // The editor's identifier mark.
    virtual void setEditorIdMarkShown(bool shown) = 0;
};

// The download screen, the logbook and the message boxes.
class DownloadScreens
{
public:
    virtual ~DownloadScreens() = default;

    virtual QString status() const = 0;
    virtual void setStatus(const QString &text) = 0;
    virtual void setProgress(int value) = 0;
    // The progress in words ("Reading 120 of 300"), where the status is shown.
    virtual void showTransferProgress(const QString &words) = 0;
    // What became of the last transfer when it filed nothing; empty: nothing to say.
    virtual void setNotice(const QString &text) = 0;
    // Header frame: the progress maximum and the logbook's row count.
    virtual void transferAnnounced(int readingCount) = 0;
    // Hello frame: the meter picture and the editor's "switch it off and on" panel go.
    virtual void meterAwake() = 0;
    // The port was opened: the trend chart forgets its points.
    virtual void portOpened() = 0;
    // Waits until the user closed it.
    virtual void showMessage(const QString &text) = 0;
    // The logbook filled from the reading set takes the download screen's place.
    virtual void showLogbook() = 0;
    // Files the reading set under the patient the panel shows; returns the file
    // written. Throws GlucalogError when it cannot.
    virtual QString saveReadingFile() = 0;
    // A download that filed nothing: no reading file is the current one.
    virtual void forgetReadingFile() = 0;
    // One second after a download with auto print on: prints the report...
    virtual void printReport() = 0;
    // ...then Start download, for the next meter.
    virtual void startNextDownload() = 0;
    // A failure inside a frame or timer handler (the frame got no reply).
    virtual void reportFailure(const QString &message) = 0;

    // The ends a run from the command line waits for; the screens show them by
    // the calls above.
    // A download ended and was filed: the reading file written, or empty when
    // the meter held no readings.
    virtual void downloadEnded(const QString &path) { Q_UNUSED(path); }
    // The meter's end frame came to a download that was cut off: nothing was filed.
    virtual void downloadCutOff() {}
    // The meter confirmed an armed command (its write kind).
    virtual void commandConfirmed(int writeKind) { Q_UNUSED(writeKind); }
    // The port went away under us (cable pulled, the other end hung up).
    virtual void portLost() {}
    // A meter announced itself.
    virtual void meterConnected() {}
};

// The identifier the readings of an unknown meter are filed under.
inline QString unknownMeterPatientId() { return QStringLiteral("0000-0000-0000-0000"); }

// Tells how many readings of a download did not fit the reading set.
QString readingsNotStoredMessage(int count);

// "Reading 120 of 300" in the language in use.
QString transferProgressText(const TextTable &texts, int received, int announced);

// "DATE" yyyymmdd hhnnss of the pickers' date and time.
QString meterClockText(DateTime date, DateTime time);
// The commands armed from the patient editor for the next meters that connect.
MeterWriteRequest identifierCommandRequest(const QString &identifyCode, const QString &patientId);
MeterWriteRequest clockCommandRequest(const QString &identifyCode, const QString &patientId,
                                      const QString &clockText);

// A download from start to end: finds the meter cable, opens and closes the
// serial port, watches for silence, answers the meter through MeterSession,
// matches the patient, and files the readings at the end frame.
//
// Everything runs on the event loop's thread. A GlucalogError raised while a
// frame is handled leaves that frame without reply and goes to
// DownloadScreens::reportFailure; the session goes on.
class DownloadSession : public QObject, private MeterSessionHost, private MeterPort
{
    Q_OBJECT

public:
    DownloadSession(ReadingSet &readings, const SettingManager &settings, const TextTable &texts,
                    DownloadScreens &screens, DownloadPatient &patient);
    ~DownloadSession() override;

    QSerialPort CPort1;
    QTimer tmrSearchCOMM;
    QTimer tmrCloseCOMM;
    QTimer tmrAutoPrint;

    // A port named by the user replaces the search for the cable.
    void setFixedPort(const QString &device) { m_fixedPort = device; }
    const QString &fixedPort() const { return m_fixedPort; }
    // The port the search settled on (empty: none).
    const QString &portName() const { return m_portName; }
    // Why the last try to open that port failed (empty: it opened, or no try yet).
    const QString &openError() const { return m_openError; }

    // Start download's part: the write mode off, a new transfer allowed and the
    // search running.
    void startSearch();
    // Leaving the download screen: the search stops and the port closes; a
    // download under way is dropped, and the user told.
    void leaveDownload();
    // Closes the port; true when that cut off a download under way, whose
    // readings are then dropped.
    bool closePort();

    void tmrSearchCOMMTimer();
    void tmrCloseCOMMTimer();
    void tmrAutoPrintTimer();
    void CPort1RxChar();
    // An unfinished frame is due to go stale: dropped, unless the port holds its rest.
    void staleBytesTimer();
    void CPort1AfterOpen();
    void CPort1BeforeClose();

    // Sets the port's name as the search found it: another name on an open port
    // closes it and opens the new one.
    void portSearch();

    MeterSession &meter() { return m_meter; }
    const MeterSession &meter() const { return m_meter; }
    MeterWriteRequest &writeRequest() { return m_meter.writeRequest(); }
    // tmrSearchCOMM on, unless it runs already.
    void switchSearchOn();

private:
    bool openPort();
    void setPortName(const QString &name);
    // Feeds what the port holds; staleDue: the stale watch fired.
    void receive(bool staleDue);
    void watchStaleBytes();
    void onPortError(QSerialPort::SerialPortError error);

    // MeterPort
    void write(const QByteArray &frame) override;
    // MeterSessionHost
    void restartSearchTimer() override;
    void switchSearchTimerOn() override;
    void switchToCloseTimer() override;
    void helloReceived() override;
    void transferAnnounced(int readingCount) override;
    void matchPatient(const MeterHeader &header) override;
    void readingDateInvalid() override;
    void readingStored(int downloadIndex) override;
    void updateDone(int writeKind) override;
    void endOfDownload() override;
    void transferDropped(TransferDrop why) override;

    ReadingSet &m_readings;
    const SettingManager &m_settings;
    const TextTable &m_texts;
    DownloadScreens &m_screens;
    DownloadPatient &m_patients;
    MeterSession m_meter;

    QString m_fixedPort;
    QString m_portName;
    QString m_openError;
    QElapsedTimer m_clock;
    // Fires when an unfinished frame is due to go stale.
    QTimer m_staleBytes;
    bool m_receiving = false;
    bool m_closing = false;
};

} // namespace glucalog
