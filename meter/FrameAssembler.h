#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <optional>

namespace glucalog {

// Joins meter frames that the port delivers in pieces. A frame starts at
// 0x53 0x20 and is complete at its check byte, L + 2 bytes (L = its byte 2):
// the byte a meter may send after the check is not waited for and is skipped
// like anything else before a start, so our own frames echoed back (0x53 0x10)
// never get through either.
// A length outside 4..29 cannot be a meter frame: that start byte is dropped
// and the search for a start goes on behind it. A frame left unfinished for
// 100 ms is dropped; the meter, getting no reply, sends again.
//
// Staleness counts from when the bytes arrived, and a busy host reads them
// late: feed() never drops, whatever the time. The reader calls expire() once
// the frame is due to go stale, after it has fed whatever the port held by then.
//
// Time is passed in (milliseconds, any monotonic origin) so the caller's clock
// drives the 100 ms and tests stay deterministic. Frames are not checked here:
// one with a wrong check comes out like any other, to be answered with a repeat.
class FrameAssembler
{
public:
    static constexpr qint64 kStaleAfterMs = 100;

    // Returns every frame completed by these bytes, in order; nowMs is when
    // they were read.
    QList<QByteArray> feed(const QByteArray &bytes, qint64 nowMs);
    // Drops an unfinished frame once 100 ms have passed since its last byte.
    void expire(qint64 nowMs);
    void clear();

    bool hasPendingBytes() const { return !m_pending.isEmpty(); }
    // When the unfinished frame goes stale; none when nothing is pending.
    std::optional<qint64> staleAtMs() const;

private:
    QByteArray m_pending;
    qint64 m_lastByteMs = 0;
};

} // namespace glucalog
