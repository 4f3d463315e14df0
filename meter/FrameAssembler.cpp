/*
 * Cuts a byte stream that arrives in arbitrary pieces into whole meter frames. The bytes wait in
 * one buffer between calls: feed() appends to it and takes finished frames off its front. The time
 * of the last bytes, kept beside it, tells staleAtMs() and expire() how long an unfinished rest
 * may stay.
 */
#include "meter/FrameAssembler.h"

#include "meter/MeterFrame.h"

namespace glucalog {

QList<QByteArray> FrameAssembler::feed(const QByteArray &bytes, qint64 nowMs)
{
    if (!bytes.isEmpty()) {
        m_pending.append(bytes);
        m_lastByteMs = nowMs;
    }

    QList<QByteArray> frames;
    while (!m_pending.isEmpty()) {
        // Skip to the next 0x53; keep a lone 0x53 at the end, its direction byte may follow.
        const qsizetype start = m_pending.indexOf(char(frame::kStart));
        if (start < 0) {
            m_pending.clear();
            break;
        }
        m_pending.remove(0, start);
        if (m_pending.size() < 2)
            break;
        if (static_cast<quint8>(m_pending.at(1)) != frame::kFromMeter) {
            // Only one byte goes, not both: in 0x53 0x53 0x20 the second 0x53 is the real start.
            m_pending.remove(0, 1);
            continue;
        }
        if (m_pending.size() < 3)
            break;
        const int length = static_cast<quint8>(m_pending.at(2));
        if (length < frame::kMinLength || length > frame::kMaxLength) {
            m_pending.remove(0, 1);
            continue;
        }
        const int total = length + 2; // up to the check byte
        if (m_pending.size() < total)
            break;
        frames.append(m_pending.left(total));
        m_pending.remove(0, total);
    }
    return frames;
}

void FrameAssembler::expire(qint64 nowMs)
{
    // The >= agrees with staleAtMs(): a call at exactly that time already drops the bytes.
    if (!m_pending.isEmpty() && nowMs - m_lastByteMs >= kStaleAfterMs)
        m_pending.clear();
}

std::optional<qint64> FrameAssembler::staleAtMs() const
{
    if (m_pending.isEmpty())
        return std::nullopt;
    return m_lastByteMs + kStaleAfterMs;
}

void FrameAssembler::clear()
{
    m_pending.clear();
}

} // namespace glucalog
