#pragma once

#include "meter/FrameAssembler.h"
#include "meter/MeterFrame.h"
#include "store/ReadingSet.h"

#include <QByteArray>
#include <QString>

namespace glucalog {

// Where host frames go. Every frame is one write; a failing write is the
// port's business: it swallows the error (the meter's own retries recover).
class MeterPort
{
public:
    virtual ~MeterPort() = default;
    virtual void write(const QByteArray &frame) = 0;
};

// Why the readings of a download were dropped before its end.
enum class TransferDrop {
    StartedOver, // the meter said hello, or sent a header, in the middle of it
    CutOff,      // it ended without a header since the line was opened
};

// The session's effects outside the protocol: timers, screens, the patient
// match and the end-of-download steps. A hook may throw GlucalogError; it
// leaves the frame handler at once, so the frame gets no reply and, at the
// end frame, the timer changes are not made.
class MeterSessionHost
{
public:
    virtual ~MeterSessionHost() = default;

    // tmrSearchCOMM off and on again: every received chunk starts its 500 ms anew.
    virtual void restartSearchTimer() = 0;
    // tmrSearchCOMM on, after every reply frame (not after a command frame).
    virtual void switchSearchTimerOn() = 0;
    // End frame: tmrSearchCOMM off, tmrCloseCOMM on.
    virtual void switchToCloseTimer() = 0;

    // Hello frame, after the start reply: status "Connecting".
    virtual void helloReceived() = 0;
    // Header frame: the announced count becomes the progress maximum and the
    // logbook's row count. It is the meter's raw count and may exceed 500.
    virtual void transferAnnounced(int readingCount) = 0;
    // Header frame, after the session took over the header's code and field.
    virtual void matchPatient(const MeterHeader &header) = 0;
    // A reading frame's date did not decode: show " : Error!". The reading is
    // still stored and acknowledged once this returns.
    virtual void readingDateInvalid() = 0;
    // A reading went into the set; progress := downloadIndex.
    virtual void readingStored(int downloadIndex) = 0;
    // The meter confirmed a command: line 182 for kind 1 (clock), else line 64.
    // The acknowledge goes out once this returns. Once per command sent.
    virtual void updateDone(int writeKind) = 0;
    // End frame with the meter write mode off, after a header.
    virtual void endOfDownload() = 0;
    // The readings of an unfinished download were dropped from the set.
    virtual void transferDropped(TransferDrop why) = 0;
};

// What the program sends instead of the header's acknowledge while the meter
// write mode is on.
struct MeterWriteRequest
{
    bool writeMode = false;
    int writeKind = frame::kWriteKindIdentifier; // 1 clock command, anything else identifier command
    QString identifyCode;   // 3 characters
    QString meterIdField;   // 16 digits
    QString clockText;      // "DATE" yyyymmdd hhnn[ss]; only 16 characters go out
};

// The receive side of a download: joins the received bytes into frames,
// answers each one and applies it to the reading set.
//
// Capacity: the set holds positions 0..499. A reading that arrives with the
// download index at 500 is decoded and acknowledged like any other (so the
// meter carries on to its end frame) but not stored; the download index and
// count stay at 500 and no progress is reported for it. The session counts
// such readings (droppedReadings()); a hello frame starts the count at 0 again.
//
// A download is the readings behind one header. A hello or another header in
// its middle drops the readings received so far (the meter started over), and
// readings that no header announced since the line was opened (the meter
// carries on after a reopen) are acknowledged but not stored: the end frame
// then files nothing. Only a whole download is filed.
//
// A message box inside a frame handler holds its reply; the meter, unanswered,
// sends the frame again meanwhile. Those resends come in through onBytesHeld()
// and are answered by the one reply that follows the box.
//
// The end frame ends the transfer: whatever the meter sends after it (its end
// frame again, a new session) is discarded unanswered, and touches neither the
// reading set nor the timers, until startOver(). The end-of-download steps thus
// run once, even when the meter keeps talking while they wait for the user.
class MeterSession
{
public:
    MeterSession(ReadingSet &readings, MeterPort &port, MeterSessionHost &host);

    // One received-characters event of the port.
    void onBytesReceived(const QByteArray &bytes, qint64 nowMs);
    // An unfinished frame due to go stale by nowMs, with nothing more in the
    // port, is dropped. staleAtMs() tells when that is due.
    void expireStaleBytes(qint64 nowMs) { m_assembler.expire(nowMs); }
    std::optional<qint64> staleAtMs() const { return m_assembler.staleAtMs(); }
    // Bytes that arrived while the frames before them were being handled (a
    // message box was open): copies of the frame just answered are resends
    // that its reply has answered already.
    void onBytesHeld(const QByteArray &bytes, qint64 nowMs);
    // Answers one whole frame; anything that is not a meter frame is ignored.
    void handleFrame(const QByteArray &frame);
    // A download was started: received bytes of an unfinished frame are
    // forgotten and a new transfer may begin.
    void startOver();
    // The same when the line was closed or opened anew; a download under way
    // cannot go on either.
    void lineReset();

    // A header announced a download (write mode off) whose end frame is still to come.
    bool downloadUnderway() const;
    // The readings of the download under way leave the set.
    void dropTransfer();
    // The reading count of the last header.
    int announcedCount() const { return m_announcedCount; }

    int downloadIndex() const { return m_downloadIndex; }
    void setDownloadIndex(int index) { m_downloadIndex = index; }
    int droppedReadings() const { return m_dropped; }

    // The identify code and meter identifier field of the last header frame.
    // The patient match and the end-of-download steps may overwrite the field
    // (with "0000-0000-0000-0000").
    const QString &decodedIdentifyCode() const { return m_identifyCode; }
    const QString &decodedMeterIdField() const { return m_meterIdField; }
    void setDecodedMeterIdField(const QString &field) { m_meterIdField = field; }

    MeterWriteRequest &writeRequest() { return m_write; }
    const MeterWriteRequest &writeRequest() const { return m_write; }

private:
    void sendReply(std::uint8_t code);
    void onHello();
    void onHeader(const QByteArray &frame);
    void onReading(const QByteArray &frame);
    void onEnd();

    ReadingSet &m_readings;
    MeterPort &m_port;
    MeterSessionHost &m_host;
    FrameAssembler m_assembler;

    int m_downloadIndex = 0;
    int m_dropped = 0;
    bool m_ended = false;
    bool m_announced = false;     // a header since the hello or the line's opening
    int m_announcedCount = 0;
    bool m_commandConfirmed = false;
    QByteArray m_lastAnswered;
    QString m_identifyCode;
    QString m_meterIdField;
    MeterWriteRequest m_write;
};

} // namespace glucalog
