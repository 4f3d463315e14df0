#include "meter/MeterSession.h"

namespace glucalog {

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

void MeterSession::startOver()
{
    m_assembler.clear();
    m_ended = false;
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
        m_host.updateDone(m_write.writeKind);
        sendReply(frame::kReplyAcknowledge);
        break;
    case MeterFrameKind::Hello:
        sendReply(frame::kReplyStart);
        m_downloadIndex = 0;
        m_dropped = 0;
        m_host.helloReceived();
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
}

void MeterSession::sendReply(std::uint8_t code)
{
    m_port.write(buildReply(code));
    m_host.switchSearchTimerOn();
}

void MeterSession::onHeader(const QByteArray &f)
{
    const MeterHeader header = decodeHeader(f);
    m_host.transferAnnounced(header.readingCount);
    m_identifyCode = header.identifyCode;
    m_meterIdField = header.meterIdField;
    m_host.matchPatient(header);

    if (!m_write.writeMode) {
        sendReply(frame::kReplyAcknowledge);
    } else if (m_write.writeKind == frame::kWriteKindClock) {
        m_port.write(buildClockCommand(m_write.clockText));
    } else {
        m_port.write(buildIdentifierCommand(m_write.identifyCode, m_write.meterIdField));
    }
}

void MeterSession::onReading(const QByteArray &f)
{
    const DecodedReading reading = decodeReading(f);
    if (reading.dateInvalid)
        m_host.readingDateInvalid();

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
    if (!m_write.writeMode)
        m_host.endOfDownload();
    m_host.switchToCloseTimer();
}

} // namespace glucalog
