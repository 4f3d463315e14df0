#pragma once

#include "store/ReadingSet.h"
#include "tools/metersim/PseudoTerminal.h"
#include "tools/metersim/SimOptions.h"

#include <QByteArray>
#include <QList>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

namespace glucalog::metersim {

// Splits what the host writes into host frames (53 10 L ... , L + 3 bytes).
// Bytes that cannot start one come out as junk; an unfinished frame is junk
// once 100 ms passed without its next byte. That is for the reader to tell,
// after it found the line empty: feed() never drops, since a meter kept busy
// reads bytes late that arrived in time.
class HostFrameSplitter
{
public:
    struct Piece
    {
        QByteArray bytes;
        bool junk = false;
    };
    QList<Piece> feed(const QByteArray &bytes, std::int64_t nowMs);
    // The unfinished frame, as junk, once it is stale at nowMs.
    std::optional<Piece> expire(std::int64_t nowMs);
    // When the unfinished frame goes stale; none when nothing is pending.
    std::optional<std::int64_t> staleAtMs() const;

private:
    QByteArray m_pending;
    std::int64_t m_lastByteMs = 0;
};

// The meter's side of the exchange, in one thread: poll for host bytes,
// answer them, and act when a wait runs out.
class MeterSim
{
public:
    MeterSim(const SimOptions &options, std::vector<ReadingRecord> readings,
             PseudoTerminal &line, std::FILE *log, std::FILE *timing = nullptr);

    // Plays until the session is over (never, when the meter resends its end
    // frame or starts over), the line is hung up on purpose, or stop becomes
    // set. Signals are delivered only while waiting, with waitMask as the
    // signal mask.
    void run(const volatile std::sig_atomic_t &stop, const sigset_t &waitMask);

private:
    enum class Phase {
        Hello,      // hello frames until the start reply
        Header,     // header sent, waiting for the acknowledge or a command
        UpdateDone, // update-done sent, waiting for the acknowledge
        Reading,    // reading m_reading sent, waiting for the acknowledge
        Pausing,    // quiet after reading m_reading
        End,        // end frame sent; answering repeats until silence, then as told
        Done,
    };

    void onHostBytes(const QByteArray &bytes);
    void onHostFrame(const QByteArray &frame);
    void onReply(std::uint8_t code);
    void onCommand(const QByteArray &frame);
    void onDeadline();

    void startSession();
    void sendHello();
    void sendFrame(int id, const QByteArray &frame);
    void resendCurrent();
    void carryOnAfter(int readingNumber); // 0: the header exchange
    void sendNext(int readingNumber);
    void hangUp();

    void writeLine(const QByteArray &frame);
    void writeBytes(const QByteArray &bytes);
    QByteArray garbageBytes();
    void logPiece(const HostFrameSplitter::Piece &piece);
    void timeHostBytes(std::int64_t arrivedNs, qsizetype count);
    void trace(const char *format, ...) const __attribute__((format(printf, 2, 3)));

    std::int64_t nowMs() const;

    SimOptions m_options;
    std::vector<ReadingRecord> m_readings;
    PseudoTerminal &m_line;
    std::FILE *m_log;
    std::FILE *m_timing;
    HostFrameSplitter m_splitter;

    QByteArray m_identifyCode;
    QByteArray m_meterIdField;

    Phase m_phase = Phase::Hello;
    int m_reading = 0;          // number of the reading sent or just acknowledged
    QByteArray m_current;       // the last frame sent, with its right check
    int m_currentId = 0;
    std::int64_t m_deadline = 0; // kNever: only the host can move the meter on
    int m_endResends = 0;       // times the end frame went out again unanswered
    std::int64_t m_startMs = 0;
    std::int64_t m_receivedByNs = 0; // --pace: when the host's last byte is through
    std::uint32_t m_garbageSeed = 0x5eed;

    // --timing: the download from the start reply to the end frame.
    struct Timing
    {
        bool downloading = false;
        std::int64_t lastArrivalNs = 0; // the host's latest bytes
        qsizetype lastArrivalBytes = 0;
        std::int64_t startNs = 0;
        std::int64_t unansweredSinceNs = 0; // last byte of a frame the host has not answered; 0: none
        qsizetype meterBytes = 0;
        qsizetype hostBytes = 0;
    } m_time;
};

} // namespace glucalog::metersim
