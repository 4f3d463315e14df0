#include "meter/MeterSession.h"

#include <utility>

namespace glucalog {

// Keeps references only, so the reading set, port and host must outlive the session.
MeterSession::MeterSession(ReadingSet &readings, MeterPort &port, MeterSessionHost &host)
    : m_readings(readings), m_port(port), m_host(host)
{
}

void MeterSession::onBytesReceived(const QByteArray &bytes, qint64 nowMs)
{
    if (m_ended)
        return;
    m_host.restartSearchTimer();
    // The meter waits for each reply, so a chunk rarely holds two frames; if a
    // hook throws, the frames behind it are lost and the meter sends again.
    const QList<QByteArray> frames = m_assembler.feed(bytes, nowMs);
    for (const QByteArray &f : frames)
        handleFrame(f);
}

void MeterSession::onBytesHeld(const QByteArray &bytes, qint64 nowMs)
{
    if (m_ended)
        return;
    m_host.restartSearchTimer();
    const QList<QByteArray> frames = m_assembler.feed(bytes, nowMs);
    for (const QByteArray &f : frames) {
        // Answering a resend again would acknowledge the meter's next frame
        // before it is sent.
        if (f != m_lastAnswered)
            handleFrame(f);
    }
}

void MeterSession::startOver()
{
    // The download index, dropped count and armed write request stay as they are; the first two
    // are reset by the next hello frame.
    m_assembler.clear();
    m_ended = false;
}

void MeterSession::lineReset()
{
    startOver();
    m_announced = false;
}

bool MeterSession::downloadUnderway() const
{
    return m_announced && !m_ended && !m_write.writeMode;
}

void MeterSession::dropTransfer()
{
    m_downloadIndex = 0;
    m_dropped = 0;
    m_readings.count = 0;
    m_announced = false;
}

void MeterSession::handleFrame(const QByteArray &f)
{
    if (m_ended || !isMeterFrame(f))
        return;
    if (!hasValidCheck(f)) {
        sendReply(frame::kReplyRepeat);
        return;
    }

    switch (meterFrameKind(f)) {
    case MeterFrameKind::UpdateDone:
        // A resend after the box closed (our acknowledge was lost) is answered
        // without another box.
        if (!std::exchange(m_commandConfirmed, true))
            m_host.updateDone(m_write.writeKind);
        sendReply(frame::kReplyAcknowledge);
        break;
    case MeterFrameKind::Hello:
        onHello();
        break;
    case MeterFrameKind::RepeatRequest:
        sendReply(frame::kReplyRepeat);
        break;
    case MeterFrameKind::End:
        onEnd();
        break;
    case MeterFrameKind::Header:
        onHeader(f);
        break;
    case MeterFrameKind::Reading:
        onReading(f);
        break;
    }
    m_lastAnswered = f;
}

void MeterSession::sendReply(std::uint8_t code)
{
    m_port.write(buildReply(code));
    m_host.switchSearchTimerOn();
}

void MeterSession::onHello()
{
    sendReply(frame::kReplyStart);
    const bool startedOver = downloadUnderway() && m_downloadIndex > 0;
    if (startedOver)
        dropTransfer();
    m_downloadIndex = 0;
    m_dropped = 0;
    m_announced = false;
    m_host.helloReceived();
    if (startedOver)
        m_host.transferDropped(TransferDrop::StartedOver);
}

void MeterSession::onHeader(const QByteArray &f)
{
    // The readings before it would go to this header's patient.
    if (downloadUnderway() && m_downloadIndex > 0) {
        dropTransfer();
        m_host.transferDropped(TransferDrop::StartedOver);
    }
    const MeterHeader header = decodeHeader(f);
    m_announcedCount = header.readingCount;
    m_host.transferAnnounced(header.readingCount);
    m_identifyCode = header.identifyCode;
    m_meterIdField = header.meterIdField;
    m_host.matchPatient(header);
    m_announced = true;

    if (!m_write.writeMode) {
        sendReply(frame::kReplyAcknowledge);
        return;
    }
    m_commandConfirmed = false;
    if (m_write.writeKind == frame::kWriteKindClock)
        m_port.write(buildClockCommand(m_write.clockText));
    else
        m_port.write(buildIdentifierCommand(m_write.identifyCode, m_write.meterIdField));
}

void MeterSession::onReading(const QByteArray &f)
{
    const DecodedReading reading = decodeReading(f);
    if (reading.dateInvalid)
        m_host.readingDateInvalid();

    // A reading that no header announced is answered all the same, so that
    // the meter goes on to its end frame.
    if (!m_announced) {
        sendReply(frame::kReplyAcknowledge);
        return;
    }
    if (m_downloadIndex >= 0 && m_downloadIndex < ReadingSet::kCapacity) {
        m_readings.records[m_downloadIndex] = reading.record;
        ++m_downloadIndex;
        m_readings.count = m_downloadIndex;
        m_host.readingStored(m_downloadIndex);
    } else {
        ++m_dropped;
    }
    sendReply(frame::kReplyAcknowledge);
}

void MeterSession::onEnd()
{
    // Before the steps: a message box in them runs the event loop.
    m_ended = true;
    m_assembler.clear();
    const bool announced = std::exchange(m_announced, false);
    if (!m_write.writeMode) {
        if (announced) {
            m_host.endOfDownload();
        } else {
            dropTransfer();
            m_host.transferDropped(TransferDrop::CutOff);
        }
    }
    m_host.switchToCloseTimer();
}

} // namespace glucalog
