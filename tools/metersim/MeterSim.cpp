/*
 * Plays the meter's side of a download on the master end of a pseudo terminal. run() waits for
 * host bytes or the next deadline; received bytes pass through the splitter, and complete frames
 * go on to onReply() or onCommand(), which advance m_phase and send the next frame. A session runs
 * from hello through header, optional update-done frames and the numbered readings to the end
 * frame. sendFrame() keeps the last frame and sets the deadline, so silence or a repeat reply can
 * bring the same frame out again. Faults such as wrong checks, cut frames and pauses come from
 * m_options.
 */
#include "tools/metersim/MeterSim.h"

#include "meter/MeterFrame.h"

#include <cerrno>
#include <cstdarg>
#include <ctime>
#include <limits>
#include <poll.h>
#include <unistd.h>

namespace glucalog::metersim {

namespace {

constexpr std::int64_t kHelloIntervalMs = 500;
constexpr std::int64_t kStaleAfterMs = 100;
// Stands for no deadline at all: run() then hands ppoll() a null timeout and waits for bytes or a
// signal alone.
constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
// The end frame gets no answer, so the meter cannot know it arrived: it sends
// it this many times more before it takes the silence as the end.
constexpr int kEndFrameResends = 3;
// 10 bits a byte (start, 8 data, stop) at 38400 baud.
constexpr long kByteTimeNs = 1'000'000'000L * 10 / 38400;

std::int64_t monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// The time is absolute, so a sleep broken by a signal resumes towards the same instant and adds no
// delay. A time already past returns at once.
void sleepUntilNs(std::int64_t ns)
{
    timespec ts{};
    ts.tv_sec = ns / 1'000'000'000;
    ts.tv_nsec = ns % 1'000'000'000;
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

std::uint8_t byteAt(const QByteArray &bytes, int i)
{
    return static_cast<std::uint8_t>(bytes.at(i));
}

const char *frameName(int id)
{
    switch (id) {
    case kHelloFrame: return "hello";
    case kHeaderFrame: return "header";
    case kUpdateDoneFrame: return "update-done";
    case kEndFrame: return "end";
    default: return "reading";
    }
}

} // namespace

// Returns the finished pieces in arrival order and keeps an unfinished frame in m_pending for the
// next call. Each pass either removes bytes from the front or leaves the loop, so it ends on
// arbitrary input.
QList<HostFrameSplitter::Piece> HostFrameSplitter::feed(const QByteArray &bytes, std::int64_t nowMs)
{
    QList<Piece> out;
    m_pending.append(bytes);
    m_lastByteMs = nowMs;

    while (!m_pending.isEmpty()) {
        int start = -1;
        for (int i = 0; i < m_pending.size(); ++i) {
            // A start byte at the very end of the buffer counts as a possible start, because the
            // byte that would confirm it may still be on its way.
            if (byteAt(m_pending, i) == frame::kStart
                && (i + 1 == m_pending.size() || byteAt(m_pending, i + 1) == frame::kFromHost)) {
                start = i;
                break;
            }
        }
        if (start != 0) {
            const int junk = start < 0 ? m_pending.size() : start;
            out.append({m_pending.left(junk), true});
            m_pending.remove(0, junk);
            continue;
        }
        if (m_pending.size() < 3)
            break;
        const int length = byteAt(m_pending, 2);
        // Only the false start byte is dropped, not the bytes behind it, since a real frame may
        // begin among them.
        if (length < frame::kMinLength || length > frame::kMaxLength) {
            out.append({m_pending.left(1), true});
            m_pending.remove(0, 1);
            continue;
        }
        // The length byte leaves out itself and the two bytes before it: a reply of length 4 is 7
        // bytes in all.
        if (m_pending.size() < length + 3)
            break;
        out.append({m_pending.left(length + 3), false});
        m_pending.remove(0, length + 3);
    }
    return out;
}

std::optional<HostFrameSplitter::Piece> HostFrameSplitter::expire(std::int64_t nowMs)
{
    if (m_pending.isEmpty() || nowMs - m_lastByteMs <= kStaleAfterMs)
        return std::nullopt;
    Piece stale{m_pending, true};
    m_pending.clear();
    return stale;
}

// The first millisecond at which expire() gives the bytes up, hence the 1. With the last byte at
// 1000 ms, expire() still waits at 1100 and acts at 1101; without the 1, run() would wake too
// early and spin.
std::optional<std::int64_t> HostFrameSplitter::staleAtMs() const
{
    if (m_pending.isEmpty())
        return std::nullopt;
    return m_lastByteMs + kStaleAfterMs + 1;
}

MeterSim::MeterSim(const SimOptions &options, std::vector<ReadingRecord> readings,
                   PseudoTerminal &line, std::FILE *log, std::FILE *timing)
    : m_options(options)
    , m_readings(std::move(readings))
    , m_line(line)
    , m_log(log)
    , m_timing(timing)
    , m_identifyCode(options.identifyCode)
    , m_meterIdField(options.meterIdField)
{
    // What the identifier command would have stored: short values padded with 0x00.
    if (!m_identifyCode.isEmpty())
        m_identifyCode = m_identifyCode.leftJustified(frame::kIdentifyCodeWidth, '\0', true);
    // The last argument also cuts a value that is too long, so both fields have exactly their
    // frame width or stay empty.
    if (!m_meterIdField.isEmpty())
        m_meterIdField = m_meterIdField.leftJustified(frame::kMeterIdFieldWidth, '\0', true);
    // The option decides the unit of each reading, whatever the records held before.
    for (ReadingRecord &r : m_readings)
        r.meterUnit = options.mmol ? 1 : 0;
    m_startMs = nowMs();
}

std::int64_t MeterSim::nowMs() const
{
    return monotonicNs() / 1'000'000;
}

// ppoll() puts waitMask in force only while it waits. If the caller keeps the stop signals blocked
// otherwise, none can slip in between the test of stop and the wait.
void MeterSim::run(const volatile std::sig_atomic_t &stop, const sigset_t &waitMask)
{
    startSession();
    QByteArray buffer(4096, '\0');
    while (!stop && m_phase != Phase::Done) {
        const std::int64_t until = std::min(m_deadline, m_splitter.staleAtMs().value_or(kNever));
        // An overdue deadline gives a wait of 0, so ppoll() just looks at the line and returns.
        const std::int64_t wait = std::max<std::int64_t>(0, until - nowMs());
        timespec timeout{};
        timeout.tv_sec = wait / 1000;
        timeout.tv_nsec = (wait % 1000) * 1'000'000;
        pollfd pfd{m_line.master, POLLIN, 0};
        const int ready = ppoll(&pfd, 1, until == kNever ? nullptr : &timeout, &waitMask);
        if (ready < 0) {
            if (errno == EINTR)
                continue; // a signal: the loop condition tells
            std::perror("metersim: poll");
            return;
        }
        if (ready > 0 && (pfd.revents & POLLIN)) {
            QByteArray received;
            // Reads until nothing is left, which needs a non-blocking master; otherwise the last
            // read would hang.
            for (;;) {
                const ssize_t n = ::read(m_line.master, buffer.data(), buffer.size());
                if (n <= 0)
                    break;
                received.append(buffer.constData(), n);
            }
            if (!received.isEmpty()) {
                // Taken before the paced sleep below, so the reply times show when the bytes
                // really came.
                timeHostBytes(monotonicNs(), received.size());
                if (m_options.pace) {
                    // The host's bytes take their wire time too before the meter has them.
                    m_receivedByNs = std::max(m_receivedByNs, monotonicNs())
                                     + std::int64_t(received.size()) * kByteTimeNs;
                    // Seven bytes, for example, take 7 x 260416 ns, about 1.8 ms, counted after
                    // any earlier bytes still on the wire.
                    sleepUntilNs(m_receivedByNs);
                }
                onHostBytes(received);
            }
        } else if (ready == 0) {
            // The line held nothing more: an unfinished host frame is stale now.
            if (const std::optional<HostFrameSplitter::Piece> stale = m_splitter.expire(nowMs())) {
                logPiece(*stale);
                trace("host sent stray bytes %s", stale->bytes.toHex(' ').constData());
            }
        }
        // Tested after received bytes as well as after a timeout, so a host that keeps sending
        // stray bytes cannot hold off a deadline.
        if (m_phase != Phase::Done && nowMs() >= m_deadline)
            onDeadline();
    }
}

void MeterSim::onHostBytes(const QByteArray &bytes)
{
    for (const HostFrameSplitter::Piece &piece : m_splitter.feed(bytes, nowMs())) {
        logPiece(piece);
        if (piece.junk)
            trace("host sent stray bytes %s", piece.bytes.toHex(' ').constData());
        else
            onHostFrame(piece.bytes);
        // After a hang-up the line is closed, so frames left over from the same read must not be
        // answered.
        if (m_phase == Phase::Done)
            return;
    }
}

void MeterSim::onHostFrame(const QByteArray &frameBytes)
{
    if (m_phase == Phase::Pausing)
        return; // busy being quiet
    if (!hasValidCheck(frameBytes)) {
        // Ask for it again; the host's repeat reply makes us resend our frame.
        trace("host frame with a wrong check: repeat request");
        // Goes out through writeLine(), not sendFrame(): m_current must remain the frame to
        // repeat, and the running deadline stays as it is.
        writeLine(buildRepeatRequestFrame());
        return;
    }
    const std::uint8_t length = byteAt(frameBytes, 2);
    const std::uint8_t kind = byteAt(frameBytes, 3);
    // Kind and length must both fit, which guarantees that the fixed positions read by onReply()
    // and onCommand() lie inside the frame.
    if (kind == 0x10 && length == 4)
        onReply(byteAt(frameBytes, 4));
    else if ((kind == 0x40 && length == 0x16) || (kind == 0x41 && length == 0x13))
        onCommand(frameBytes);
    else
        trace("host frame of kind %02X ignored", kind);
}

void MeterSim::onReply(std::uint8_t code)
{
    if (m_phase == Phase::Hello) {
        m_options.badCheck.erase(kHelloFrame); // the host has seen one
        if (code == frame::kReplyStart) {
            trace("start reply");
            // The download is timed from the arrival of the start reply. The counters are reset
            // before the header is sent, so the header counts, and the host's count begins with
            // the bytes that brought the reply.
            m_time.downloading = true;
            m_time.startNs = m_time.lastArrivalNs;
            m_time.meterBytes = 0;
            m_time.hostBytes = m_time.lastArrivalBytes;
            sendFrame(kHeaderFrame,
                      buildHeaderFrame(m_options.announce.value_or(int(m_readings.size())),
                                       m_identifyCode, m_meterIdField));
            m_phase = Phase::Header;
        } else if (code == frame::kReplyRepeat) {
            sendHello();
        }
        return;
    }

    if (code == frame::kReplyRepeat) {
        trace("repeat reply");
        resendCurrent();
        return;
    }
    if (code != frame::kReplyAcknowledge)
        return;
    switch (m_phase) {
    case Phase::Header:
    case Phase::UpdateDone:
        trace("%s acknowledged", frameName(m_currentId));
        // Zero means no reading yet, so both frames lead to reading 1. A pause or hang-up set for
        // 0 takes effect here.
        carryOnAfter(0);
        break;
    case Phase::Reading:
        trace("reading %d acknowledged", m_reading);
        // The reply carries no reading number; it is taken as the answer to the reading last sent.
        carryOnAfter(m_reading);
        break;
    // An acknowledgement of the end frame changes nothing; onDeadline() closes the session.
    default:
        break;
    }
}

void MeterSim::onCommand(const QByteArray &frameBytes)
{
    // Commands count only before the first reading. Allowing UpdateDone too lets the host send
    // several in a row.
    if (m_phase != Phase::Header && m_phase != Phase::UpdateDone)
        return;
    if (byteAt(frameBytes, 3) == 0x40) {
        // Stored as sent: the next header carries them.
        m_identifyCode = frameBytes.mid(4, frame::kIdentifyCodeWidth);
        m_meterIdField = frameBytes.mid(7, frame::kMeterIdFieldWidth);
        trace("identifier command: code %s, identifier %s",
              m_identifyCode.toHex(' ').constData(), m_meterIdField.constData());
    } else {
        trace("clock command: %s", frameBytes.mid(4, frame::kClockTextWidth).constData());
    }
    m_phase = Phase::UpdateDone;
    sendFrame(kUpdateDoneFrame, buildUpdateDoneFrame());
}

void MeterSim::onDeadline()
{
    switch (m_phase) {
    case Phase::Hello:
        // A hello nobody read is gone, as on a real line.
        m_line.dropUnread();
        sendHello();
        break;
    case Phase::Header:
    case Phase::UpdateDone:
    case Phase::Reading:
        if (!m_options.resend) {
            trace("no answer; waiting on");
            // From here only bytes from the host can move the session on.
            m_deadline = kNever;
            break;
        }
        trace("no answer");
        resendCurrent();
        break;
    case Phase::Pausing:
        // m_reading still holds the number the pause followed: after a pause behind reading 3,
        // reading 4 goes out.
        sendNext(m_reading);
        break;
    case Phase::End:
        // With silenceMs at 1000, the end frame goes out four times, and afterEnd is acted on
        // about 4 s after the first.
        if (m_options.resend && m_options.afterEnd != AfterEnd::Resend && m_endResends < kEndFrameResends) {
            ++m_endResends;
            trace("no answer to the end frame (%d)", m_endResends);
            resendCurrent();
            break;
        }
        switch (m_options.afterEnd) {
        case AfterEnd::Silent:
            trace("session over");
            m_phase = Phase::Done;
            break;
        case AfterEnd::Resend:
            trace("no answer to the end frame");
            resendCurrent();
            break;
        case AfterEnd::Restart:
            trace("session over, starting again");
            startSession();
            break;
        }
        break;
    case Phase::Done:
        break;
    }
}

// A restart keeps what a command stored, so the next header carries it. Pauses apply again, but
// wrong checks and cuts already used up do not.
void MeterSim::startSession()
{
    m_phase = Phase::Hello;
    m_reading = 0;
    sendHello();
}

void MeterSim::sendHello()
{
    // Must come before the deadline is set below, because sendFrame() sets its own from silenceMs.
    sendFrame(kHelloFrame, buildHelloFrame());
    // Hello frames keep their own beat; once answered they are never resent.
    m_deadline = nowMs() + kHelloIntervalMs;
}

void MeterSim::sendFrame(int id, const QByteArray &frameBytes)
{
    // The intact frame is kept and only the copy is damaged, so a resend can go out correct.
    m_current = frameBytes;
    m_currentId = id;
    QByteArray out = frameBytes;
    if (m_options.badCheck.count(id)) {
        if (id != kHelloFrame) // hello stays wrong until the host answers one
            m_options.badCheck.erase(id);
        // The check lies at index length + 1, byte 5 for length 4. XOR with a non-zero value is
        // certain to change it.
        const int checkAt = byteAt(out, 2) + 1;
        out[checkAt] = char(byteAt(out, checkAt) ^ 0x5A);
        if (id > 0)
            trace("reading %d with a wrong check", id);
        else
            trace("%s with a wrong check", frameName(id));
    } else if (id > 0) {
        trace("reading %d", id);
    } else {
        trace("%s", frameName(id));
    }
    // erase() reports whether the id was listed and removes it, so a frame is cut once; 25 bytes
    // become 12.
    if (m_options.cut.erase(id)) {
        out.truncate(out.size() / 2);
        trace("cut short after %lld bytes", static_cast<long long>(out.size()));
    }
    writeLine(out);
    m_deadline = nowMs() + m_options.silenceMs;

    // True for the first end frame of a download only; its resends write no second result. The
    // line holds seconds, meter bytes and host bytes.
    if (id == kEndFrame && m_time.downloading) {
        m_time.downloading = false;
        m_time.unansweredSinceNs = 0;
        if (m_timing) {
            std::fprintf(m_timing, "download %.6f %lld %lld\n", double(monotonicNs() - m_time.startNs) / 1e9,
                         static_cast<long long>(m_time.meterBytes), static_cast<long long>(m_time.hostBytes));
            std::fflush(m_timing);
        }
    }
}

void MeterSim::resendCurrent()
{
    if (m_phase == Phase::Hello || m_phase == Phase::Pausing || m_phase == Phase::Done)
        return;
    sendFrame(m_currentId, m_current);
}

void MeterSim::carryOnAfter(int readingNumber)
{
    m_reading = readingNumber;
    // Hanging up wins over a pause set for the same number.
    if (m_options.hangupAfter == readingNumber) {
        hangUp();
        return;
    }
    const auto pause = m_options.pauseAfter.find(readingNumber);
    if (pause != m_options.pauseAfter.end()) {
        trace("quiet for %.3f s", pause->second);
        m_phase = Phase::Pausing;
        m_deadline = nowMs() + std::int64_t(pause->second * 1000.0);
        return;
    }
    sendNext(readingNumber);
}

// Readings are numbered from 1 but stored from 0, so the number just finished is the index of the
// next one. With two readings, 0 sends the first and 2 sends the end frame; with none, the end
// follows the header directly.
void MeterSim::sendNext(int readingNumber)
{
    if (readingNumber < int(m_readings.size())) {
        m_reading = readingNumber + 1;
        m_phase = Phase::Reading;
        sendFrame(m_reading, buildReadingFrame(m_readings[size_t(readingNumber)]));
    } else {
        m_phase = Phase::End;
        m_endResends = 0;
        sendFrame(kEndFrame, buildEndFrame());
    }
}

void MeterSim::hangUp()
{
    trace("hanging up");
    m_line.close();
    m_phase = Phase::Done;
}

void MeterSim::writeLine(const QByteArray &frameBytes)
{
    const QByteArray wire = m_options.garbage ? garbageBytes() + frameBytes : frameBytes;
    m_time.meterBytes += wire.size();
    if (m_options.splitBytes <= 0) {
        writeBytes(wire);
    } else {
        // 25 bytes split by 10 go out as 10, 10 and 5, with pauses only between the parts.
        for (int at = 0; at < wire.size(); at += m_options.splitBytes) {
            if (at > 0)
                sleepUntilNs(monotonicNs() + std::int64_t(m_options.splitPauseMs) * 1'000'000);
            writeBytes(wire.mid(at, m_options.splitBytes));
        }
    }
    m_time.unansweredSinceNs = monotonicNs();
}

void MeterSim::timeHostBytes(std::int64_t arrivedNs, qsizetype count)
{
    m_time.lastArrivalNs = arrivedNs;
    m_time.lastArrivalBytes = count;
    m_time.hostBytes += count;
    // Zero marks a frame already answered, so only the first bytes after each write are timed, in
    // microseconds.
    if (m_time.unansweredSinceNs == 0)
        return;
    if (m_time.downloading && m_timing) {
        std::fprintf(m_timing, "reply %.1f\n", double(arrivedNs - m_time.unansweredSinceNs) / 1000.0);
        std::fflush(m_timing);
    }
    m_time.unansweredSinceNs = 0;
}

void MeterSim::writeBytes(const QByteArray &bytes)
{
    // A full line loses bytes instead of blocking the meter.
    const auto put = [this](const char *data, int size) {
        // write() may take only part of the data, so the rest is offered again until it is gone or
        // the line refuses it.
        while (size > 0) {
            const ssize_t n = ::write(m_line.master, data, size_t(size));
            if (n <= 0) {
                trace("line full or gone: %d bytes lost", size);
                return;
            }
            data += n;
            size -= int(n);
        }
    };
    if (!m_options.pace) {
        put(bytes.constData(), int(bytes.size()));
        return;
    }
    // A byte is the host's once its stop bit is through.
    std::int64_t next = monotonicNs();
    // Each due time builds on the previous one rather than on the current time, so late wake-ups
    // do not add up over a frame.
    for (char b : bytes) {
        next += kByteTimeNs;
        sleepUntilNs(next);
        put(&b, 1);
    }
}

QByteArray MeterSim::garbageBytes()
{
    // Never 0x53, so stray bytes cannot pose as the start of a frame.
    m_garbageSeed = m_garbageSeed * 1103515245u + 12345u;
    // Gives 2 to 6 bytes. The sequence follows from the seed alone, so the same seed repeats the
    // same garbage.
    const int count = 2 + int((m_garbageSeed >> 16) % 5);
    QByteArray out;
    for (int i = 0; i < count; ++i) {
        m_garbageSeed = m_garbageSeed * 1103515245u + 12345u;
        const char b = char((m_garbageSeed >> 16) & 0xFF);
        out.append(b == char(frame::kStart) ? '\0' : b);
    }
    return out;
}

void MeterSim::logPiece(const HostFrameSplitter::Piece &piece)
{
    if (!m_log)
        return;
    std::fprintf(m_log, "%.3f %s%s\n", double(nowMs() - m_startMs) / 1000.0,
                 piece.junk ? "junk " : "", piece.bytes.toHex(' ').toUpper().constData());
    // Flushed after each piece, so the log can be followed while the simulator runs.
    std::fflush(m_log);
}

// Arguments are built even when verbose is off. Text from a temporary's constData() stays valid
// until the call returns.
void MeterSim::trace(const char *format, ...) const
{
    if (!m_options.verbose)
        return;
    std::fprintf(stderr, "metersim %8.3f: ", double(nowMs() - m_startMs) / 1000.0);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
}

} // namespace glucalog::metersim
