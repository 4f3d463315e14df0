#include "meter/DownloadSession.h"

#include "meter/PortSearch.h"
#include "store/Errors.h"
#include "store/ReadingFile.h"
#include "store/Settings.h"
#include "store/TextTable.h"

#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <optional>

namespace glucalog {

QString readingsNotStoredMessage(int count)
{
    // The singular text has the count written out, so the capacity is its only argument. arg()
    // replaces every occurrence of the lowest-numbered marker, which is why one call fills both
    // places.
    if (count == 1)
        return QStringLiteral("The meter sent 1 more reading than the logbook holds (%1). "
                              "It was not stored; only the first %1 readings were saved.")
            .arg(ReadingSet::kCapacity);
    return QStringLiteral("The meter sent %1 more readings than the logbook holds (%2). "
                          "They were not stored; only the first %2 readings were saved.")
        .arg(count)
        .arg(ReadingSet::kCapacity);
}

QString transferProgressText(const TextTable &texts, int received, int announced)
{
    // One pass: a translation may put the numbers in either order.
    return texts.text(TextLine::ReadingProgress).arg(QString::number(received), QString::number(announced));
}

QString meterClockText(DateTime date, DateTime time)
{
    // In these patterns mm is the month and nn the minutes. 5 March 2024 at 14:07:09 gives
    // DATE20240305140709.
    return QStringLiteral("DATE") + dt::format(date, QStringLiteral("yyyymmdd"))
        + dt::format(time, QStringLiteral("hhnnss"));
}

MeterWriteRequest identifierCommandRequest(const QString &identifyCode, const QString &patientId)
{
    MeterWriteRequest request;
    request.writeMode = true;
    request.writeKind = frame::kWriteKindIdentifier;
    request.identifyCode = identifyCode;
    // The field goes out without dashes: 12-345 becomes 12345. The copy leaves the caller's
    // identifier as it was.
    request.meterIdField = QString(patientId).remove(QLatin1Char('-'));
    return request;
}

MeterWriteRequest clockCommandRequest(const QString &identifyCode, const QString &patientId,
                                      const QString &clockText)
{
    // A clock command carries the same code and identifier as an identifier command; only the kind
    // and the clock text differ.
    MeterWriteRequest request = identifierCommandRequest(identifyCode, patientId);
    request.writeKind = frame::kWriteKindClock;
    request.clockText = clockText;
    return request;
}

DownloadSession::DownloadSession(ReadingSet &readings, const SettingManager &settings,
                                 const TextTable &texts, DownloadScreens &screens,
                                 DownloadPatient &patient)
    : m_readings(readings),
      m_settings(settings),
      m_texts(texts),
      m_screens(screens),
      m_patients(patient),
      m_meter(readings, *this, *this)
{
    tmrSearchCOMM.setInterval(500);
    tmrCloseCOMM.setInterval(500);
    tmrAutoPrint.setInterval(1000);
    tmrAutoPrint.setSingleShot(true);
    // Each handler inside the error boundary: a failure goes to the screens and the session goes on.
    const auto guarded = [this](auto handler) {
        return insideBoundary(handler, [this](const QString &message) { m_screens.reportFailure(message); });
    };
    connect(&tmrSearchCOMM, &QTimer::timeout, this, guarded([this] { tmrSearchCOMMTimer(); }));
    connect(&tmrCloseCOMM, &QTimer::timeout, this, guarded([this] { tmrCloseCOMMTimer(); }));
    connect(&tmrAutoPrint, &QTimer::timeout, this, guarded([this] { tmrAutoPrintTimer(); }));
    m_staleBytes.setSingleShot(true);
    connect(&m_staleBytes, &QTimer::timeout, this, guarded([this] { staleBytesTimer(); }));
    connect(&CPort1, &QSerialPort::readyRead, this, guarded([this] { CPort1RxChar(); }));
    connect(&CPort1, &QSerialPort::errorOccurred, this,
            guarded([this](QSerialPort::SerialPortError error) { onPortError(error); }));
    m_clock.start();
}

DownloadSession::~DownloadSession()
{
    closePort();
}

void DownloadSession::startSearch()
{
    m_meter.writeRequest().writeMode = false;
    m_meter.startOver();
    m_screens.setNotice(QString());
    switchSearchOn();
}

void DownloadSession::leaveDownload()
{
    // Reopened by the silence watch, the port would take the meter's later
    // frames for a download of their own.
    tmrSearchCOMM.stop();
    if (closePort())
        m_screens.showMessage(m_texts.text(TextLine::TransferCutOff));
}

void DownloadSession::switchSearchOn()
{
    // A running timer is left alone, since start() would begin its interval again and put off the
    // next search.
    if (!tmrSearchCOMM.isActive())
        tmrSearchCOMM.start();
}

bool DownloadSession::closePort()
{
    if (!CPort1.isOpen() || m_closing)
        return false;
    const bool cutOff = m_meter.downloadUnderway();
    {
        // Clearing a port whose device is gone reports an error of its own.
        m_closing = true;
        const auto done = qScopeGuard([this] { m_closing = false; });
        CPort1BeforeClose();
        CPort1.close();
    }
    m_meter.lineReset();
    if (cutOff)
        m_meter.dropTransfer();
    return cutOff;
}

void DownloadSession::CPort1BeforeClose()
{
    CPort1.clear();
}

void DownloadSession::CPort1AfterOpen()
{
    m_meter.setDownloadIndex(0);
    m_meter.lineReset();
    m_screens.portOpened();
}

bool DownloadSession::openPort()
{
    // An open port counts as success and skips CPort1AfterOpen, so a download under way keeps its
    // index.
    if (CPort1.isOpen())
        return true;
    if (m_portName.isEmpty())
        return false;
    CPort1.setPortName(m_portName);
    CPort1.setBaudRate(QSerialPort::Baud38400);
    CPort1.setDataBits(QSerialPort::Data8);
    CPort1.setParity(QSerialPort::NoParity);
    CPort1.setStopBits(QSerialPort::OneStop);
    CPort1.setFlowControl(QSerialPort::NoFlowControl);
    if (!CPort1.open(QIODevice::ReadWrite)) {
        m_openError = CPort1.errorString();
        return false;
    }
    m_openError.clear();
    // A pseudo-terminal has no modem lines: it refuses these, and that is fine.
    CPort1.setDataTerminalReady(false);
    CPort1.setRequestToSend(false);
    // The refused modem lines leave an error set in the port object; it is cleared so that it does
    // not pass for a later failure.
    CPort1.clearError();
    CPort1AfterOpen();
    return true;
}

void DownloadSession::setPortName(const QString &name)
{
    if (name == m_portName)
        return;
    m_portName = name;
    if (CPort1.isOpen()) {
        if (closePort())
            m_screens.setNotice(m_texts.text(TextLine::TransferCutOff));
        openPort(); // a port that does not open is searched for again
    }
}

void DownloadSession::portSearch()
{
    // A fixed port bypasses the cable search. While its path does not exist the name is empty,
    // which closes an open port and keeps the search going.
    if (!m_fixedPort.isEmpty()) {
        setPortName(QFileInfo::exists(m_fixedPort) ? m_fixedPort : QString());
        return;
    }
    setPortName(findCablePort(listSerialPorts(), CPort1.isOpen() ? m_portName : QString(), probeSerialPort));
}

void DownloadSession::tmrSearchCOMMTimer()
{
    portSearch();
    // Each tick swaps the status between the text and nothing, so it blinks: half a second on,
    // half a second off.
    if (m_screens.status().isEmpty()) {
        m_screens.setStatus(m_texts.text(TextLine::Searching));
        m_patients.setEditorIdMarkShown(false);
    } else {
        m_screens.setStatus(QString());
    }
    m_screens.setProgress(0);
    if (m_portName.isEmpty())
        return;
    // Stopped before the port opens, so no further tick disturbs the connection. A port that
    // refuses to open puts the search back on.
    tmrSearchCOMM.stop();
    if (!openPort()) {
        tmrSearchCOMM.start();
        return;
    }
    m_screens.setStatus(m_texts.text(TextLine::Ready));
}

void DownloadSession::tmrCloseCOMMTimer()
{
    closePort();
    // The timer runs on until the port is really closed, because closePort returns early while
    // another close is in progress.
    if (!CPort1.isOpen())
        tmrCloseCOMM.stop();
}

void DownloadSession::tmrAutoPrintTimer()
{
    tmrAutoPrint.stop();
    // An unattended station: a meter without readings has nothing to print and
    // must not keep the next meter waiting for a click.
    const bool empty = m_readings.count <= 0;
    try {
        if (!empty)
            m_screens.printReport();
        m_screens.startNextDownload();
        // Start download cleared it: the next meter's wait shows it.
        if (empty)
            m_screens.setNotice(m_texts.text(TextLine::MeterHoldsNoReadings));
    } catch (const GlucalogError &e) {
        m_screens.reportFailure(e.message());
    }
}

void DownloadSession::CPort1RxChar()
{
    receive(false);
}

void DownloadSession::staleBytesTimer()
{
    receive(true);
}

void DownloadSession::receive(bool staleDue)
{
    // A message box inside a frame handler runs the event loop: what arrives
    // meanwhile stays in the port's buffer and is read when the handler is done
    // (and discarded, when that frame was the end frame); the stale watch is
    // set again then too.
    if (m_receiving)
        return;
    m_receiving = true;
    const auto done = qScopeGuard([this] { m_receiving = false; });
    // An unfinished frame takes what the line holds by now as well: on a busy
    // host its rest is there long before its event comes round. Only then, so a
    // quick meter's next frame waits for its own event.
    bool held = false;
    while (CPort1.isOpen()
           && (CPort1.bytesAvailable() > 0 || (m_meter.staleAtMs() && CPort1.waitForReadyRead(0)))) {
        const QByteArray bytes = CPort1.readAll();
        try {
            if (held)
                m_meter.onBytesHeld(bytes, m_clock.elapsed());
            else
                m_meter.onBytesReceived(bytes, m_clock.elapsed());
        } catch (const GlucalogError &e) {
            m_screens.reportFailure(e.message());
        }
        // What is waiting after the frames were handled came while they were.
        held = true;
    }
    // So a frame is stale only if its rest had not arrived by now.
    if (staleDue)
        m_meter.expireStaleBytes(m_clock.elapsed());
    watchStaleBytes();
}

void DownloadSession::watchStaleBytes()
{
    if (const std::optional<qint64> staleAt = m_meter.staleAtMs())
        m_staleBytes.start(int(std::max<qint64>(0, *staleAt - m_clock.elapsed())));
    else
        m_staleBytes.stop();
}

void DownloadSession::onPortError(QSerialPort::SerialPortError error)
{
    // An unplugged cable or a vanished pseudo-terminal keeps reporting read
    // errors while the port stays open: the first one counts as the removal.
    if ((error != QSerialPort::ReadError && error != QSerialPort::ResourceError) || !CPort1.isOpen()
        || m_closing)
        return;
    const bool cutOff = closePort();
    m_portName.clear();
    switchSearchOn();
    if (cutOff)
        m_screens.setNotice(m_texts.text(TextLine::TransferCutOff));
    m_screens.portLost();
}

void DownloadSession::write(const QByteArray &frame)
{
    if (!CPort1.isOpen())
        return;
    // Write errors are the meter's to recover from: it sends again.
    CPort1.write(frame);
    // Flushing hands the bytes to the system now instead of waiting for the event loop.
    CPort1.flush();
}

void DownloadSession::restartSearchTimer()
{
    // Unlike switchSearchOn, this begins the interval again when the timer is already running.
    tmrSearchCOMM.start();
}

void DownloadSession::switchSearchTimerOn()
{
    switchSearchOn();
}

void DownloadSession::switchToCloseTimer()
{
    // The search stops first, or its next tick could open the port again just after it was closed.
    tmrSearchCOMM.stop();
    tmrCloseCOMM.start();
}

void DownloadSession::helloReceived()
{
    m_screens.setNotice(QString());
    m_screens.meterAwake();
    m_screens.setStatus(m_texts.text(TextLine::Connecting));
    m_screens.meterConnected();
}

void DownloadSession::transferAnnounced(int readingCount)
{
    m_screens.transferAnnounced(readingCount);
    m_screens.setProgress(0);
    m_screens.showTransferProgress(transferProgressText(m_texts, 0, readingCount));
}

void DownloadSession::matchPatient(const MeterHeader &header)
{
    if (!header.identifierSet)
        m_meter.setDecodedMeterIdField(unknownMeterPatientId());
    m_patients.matchMeterPatient(MeterPatientMatch{header.codeSet, header.identifierSet,
                                                   m_meter.decodedIdentifyCode(), m_meter.decodedMeterIdField(),
                                                   m_meter.writeRequest().writeMode});
}

void DownloadSession::readingDateInvalid()
{
    m_screens.showMessage(QStringLiteral(" : Error!"));
}

void DownloadSession::readingStored(int downloadIndex)
{
    m_screens.setProgress(downloadIndex);
    m_screens.showTransferProgress(transferProgressText(m_texts, downloadIndex, m_meter.announcedCount()));
}

void DownloadSession::transferDropped(TransferDrop why)
{
    m_screens.setProgress(0);
    m_screens.setNotice(m_texts.text(why == TransferDrop::StartedOver ? TextLine::TransferStartedOver
                                                                       : TextLine::TransferCutOff));
    if (why == TransferDrop::CutOff)
        m_screens.downloadCutOff();
}

void DownloadSession::updateDone(int writeKind)
{
    m_patients.setEditorIdMarkShown(true);
    m_screens.showMessage(m_texts.text(writeKind == frame::kWriteKindClock ? TextLine::ClockSet
                                                                           : TextLine::IdUpdateComplete));
    m_screens.commandConfirmed(writeKind);
}

void DownloadSession::endOfDownload()
{
    // The set holds this meter's readings only: a meter with none must not
    // file what an earlier download left behind under its patient.
    m_readings.count = m_meter.downloadIndex();
    if (m_readings.count == 0) {
        // Nor its dates: an empty download has none.
        m_readings.firstDateTime = 0.0;
        m_readings.lastDateTime = 0.0;
    }
    m_screens.showLogbook();
    m_readings.copyUnit();

    QString message;
    const auto addLine = [&message](const QString &line) {
        if (!message.isEmpty() && !message.endsWith(QLatin1Char('\n')))
            message += QLatin1Char('\n');
        message += line;
    };
    // No reading, no unit: record 0 is left over from an earlier set.
    const bool any = m_readings.count > 0;
    const int displayUnit = m_settings.displayUnit != 0 ? 1 : 0;
    if (any && m_readings.meterUnit != displayUnit)
        message = m_texts.text(TextLine::UnitMismatch) + QLatin1Char('\n');
    if (m_meter.decodedIdentifyCode() != m_settings.identifyCode) {
        message += m_texts.text(TextLine::IdentifyCodeMismatch);
        m_meter.setDecodedMeterIdField(unknownMeterPatientId());
        m_patients.fileUnderUnknownPatient();
    }
    if (const int dropped = m_meter.droppedReadings(); dropped > 0)
        addLine(readingsNotStoredMessage(dropped));
    // A meter without readings files nothing: a file of no readings has no
    // period to be named and listed by. Unattended, the download screen says so.
    QString path;
    if (any) {
        // Filed before the box waits for the user: the file is safe whatever
        // happens while it is open.
        path = m_screens.saveReadingFile();
    } else {
        m_screens.forgetReadingFile();
        if (m_settings.autoPrint)
            m_screens.setNotice(m_texts.text(TextLine::MeterHoldsNoReadings));
        else
            addLine(m_texts.text(TextLine::MeterHoldsNoReadings));
    }
    if (isSecondReadingFile(path))
        addLine(m_texts.text(TextLine::SecondReadingFile).arg(QFileInfo(path).fileName()));
    if (!message.isEmpty())
        m_screens.showMessage(message);
    if (m_settings.autoPrint)
        tmrAutoPrint.start();
    m_screens.downloadEnded(path);
}

} // namespace glucalog
