// The bytes a meter (or anything on the cable) sends, cut into chunks at
// random times, through the frame assembler into the meter session.
//
// Input: one byte of write mode, then chunks, each a control byte followed by
// its bytes: length in the low 5 bits, 40 ms steps of delay before it in the
// top 3 (so pieces go stale); control byte 0xFF starts the session over.
#include "FuzzSupport.h"
#include "meter/FrameAssembler.h"
#include "meter/MeterFrame.h"
#include "meter/MeterSession.h"
#include "meter/SessionRecorder.h"

#include <cstdint>

using namespace glucalog;

namespace {

// A host frame: 53 10 L, L + 3 bytes in all, the check at L + 1, then AA.
void checkHostFrame(const QByteArray &f, const MeterWriteRequest &write)
{
    FUZZ_CHECK(f.size() >= 7);
    FUZZ_CHECK(static_cast<quint8>(f.at(0)) == frame::kStart);
    FUZZ_CHECK(static_cast<quint8>(f.at(1)) == frame::kFromHost);
    FUZZ_CHECK(static_cast<quint8>(f.at(2)) + 3 == f.size());
    FUZZ_CHECK(hasValidCheck(f));
    FUZZ_CHECK(static_cast<quint8>(f.back()) == frame::kTrailer);
    const auto kind = static_cast<quint8>(f.at(3));
    if (kind == 0x10) {
        FUZZ_CHECK(f.size() == 7);
        const auto code = static_cast<quint8>(f.at(4));
        FUZZ_CHECK(code == frame::kReplyStart || code == frame::kReplyAcknowledge
                   || code == frame::kReplyRepeat);
    } else if (kind == 0x41) {
        FUZZ_CHECK(write.writeMode && write.writeKind == frame::kWriteKindClock && f.size() == 22);
    } else {
        FUZZ_CHECK(kind == 0x40);
        FUZZ_CHECK(write.writeMode && write.writeKind != frame::kWriteKindClock && f.size() == 25);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    ReadingSet readings;
    test::Recorder rec;
    MeterSession session(readings, rec, rec);
    MeterWriteRequest &write = session.writeRequest();
    write.writeMode = data[0] & 1;
    write.writeKind = (data[0] >> 1) & 1;
    write.identifyCode = QStringLiteral("A1B");
    write.meterIdField = QStringLiteral("1234567890123456");
    write.clockText = QStringLiteral("DATE20090315 1430");

    // A second assembler on the same chunks tells how many frames the session saw.
    FrameAssembler frames;
    bool ended = false;
    int writes = 0;
    rec.onWrite = [&](const QByteArray &f) {
        checkHostFrame(f, write);
        ++writes;
    };
    rec.onEndOfDownload = [&] { FUZZ_CHECK(!write.writeMode); };

    qint64 now = 0;
    size_t at = 1;
    while (at < size) {
        const std::uint8_t control = data[at++];
        if (control == 0xFF || control == 0xFE) {
            if (control == 0xFF)
                session.startOver();
            else
                session.lineReset();
            frames.clear();
            ended = false;
            continue;
        }
        const size_t length = std::min<size_t>(control & 0x1F, size - at);
        now += (control >> 5) * 40;
        const QByteArray chunk = fuzz::bytesOf(data + at, length);
        at += length;

        // The port's stale watch ran in the silence before the chunk.
        session.expireStaleBytes(now);
        frames.expire(now);
        writes = 0;
        // A chunk with no time before it waited in the port behind the last one.
        if (control >> 5 == 0)
            session.onBytesHeld(chunk, now);
        else
            session.onBytesReceived(chunk, now);
        const QList<QByteArray> complete = frames.feed(chunk, now);
        for (const QByteArray &f : complete) {
            FUZZ_CHECK(isMeterFrame(f));
            FUZZ_CHECK(f.size() == static_cast<quint8>(f.at(2)) + 2);
        }
        // One answer at most per frame, none after the end frame.
        FUZZ_CHECK(writes <= complete.size());
        FUZZ_CHECK(!ended || writes == 0);
        for (const std::string &line : rec.take()) {
            if (line == "close timer")
                ended = true;
            if (line.rfind("stored ", 0) == 0) {
                const int index = std::stoi(line.substr(7));
                FUZZ_CHECK(index >= 1 && index <= ReadingSet::kCapacity);
            }
        }
        FUZZ_CHECK(readings.count >= 0 && readings.count <= ReadingSet::kCapacity);
        FUZZ_CHECK(session.downloadIndex() >= 0 && session.downloadIndex() <= ReadingSet::kCapacity);
        FUZZ_CHECK(session.droppedReadings() == 0 || session.downloadIndex() == ReadingSet::kCapacity);
    }
    return 0;
}
