// The meter's side: the frame builders, and metersim played against a host
// that answers on the pseudo-terminal the way the program does.

#include "meter/FrameAssembler.h"
#include "meter/MeterFrame.h"

#include "MeterTestSupport.h"
#include "store/DateTime.h"
#include "store/ReadingFile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <memory>
#include <ostream>
#include <set>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

using namespace glucalog;
using namespace glucalog::test;

namespace {

// Both times are cut down to text at minute precision, so seconds and rounding in the day fraction
// cannot fail the comparison. The checks are EXPECTs, so one call reports each field that differs.
void expectSameReading(const ReadingRecord &got, const ReadingRecord &want)
{
    EXPECT_EQ(dt::format(got.takenAt, "yyyy-mm-dd HH:MM").toStdString(),
              dt::format(want.takenAt, "yyyy-mm-dd HH:MM").toStdString());
    EXPECT_EQ(got.value, want.value);
    EXPECT_EQ(got.afterMeal, want.afterMeal);
    EXPECT_EQ(got.beforeMeal, want.beforeMeal);
    EXPECT_EQ(got.meterUnit, want.meterUnit);
    EXPECT_EQ(got.eating, want.eating);
    EXPECT_EQ(got.controlSolution, want.controlSolution);
    EXPECT_EQ(got.expired, want.expired);
}

// ---- Meter-side builders ---------------------------------------------------

struct ReadingFrameCase
{
    const char *name;
    ReadingRecord record;
    // Nine bytes from offset 4, as hexOf prints them. In "08 09 03 0F 0E 1E 00 7B 00" the 08 goes
    // with the mmol unit, 09 is the year less 2000, then come month 3, day 15, 14 hours and 30
    // minutes. 00 7B is the value 123, high byte first, and the last byte holds the marks.
    const char *bytes4to12;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it, the
// output would show the raw bytes of the struct.
void PrintTo(const ReadingFrameCase &c, std::ostream *os) { *os << c.name; }

class ReadingFrames : public ::testing::TestWithParam<ReadingFrameCase> {};

// Checks the builder against fixed bytes first and then runs decodeReading on the same frame. The
// fixed bytes matter because a mistake shared by builder and decoder would still pass the round
// trip.
TEST_P(ReadingFrames, CarryTheRecordAndDecodeBackToIt)
{
    const QByteArray f = buildReadingFrame(GetParam().record);
    // Fatal, so a frame of the wrong length is never cut up or decoded below.
    ASSERT_EQ(f.size(), 22);
    EXPECT_TRUE(isMeterFrame(f));
    EXPECT_TRUE(hasValidCheck(f));
    EXPECT_EQ(meterFrameKind(f), MeterFrameKind::Reading);
    EXPECT_EQ(hexOf(f.mid(4, 9)), GetParam().bytes4to12);

    const DecodedReading decoded = decodeReading(f);
    EXPECT_FALSE(decoded.dateInvalid);
    expectSameReading(decoded.record, GetParam().record);
}

// The values sit at the edges of the format: 9 and 601 for Lo and Hi, and year 2031 as 1F. The
// eating case sends FF FF in place of its value and must still decode to 9 with eating set, since
// expectSameReading compares both.
INSTANTIATE_TEST_SUITE_P(
    MeterSide, ReadingFrames,
    ::testing::Values(
        ReadingFrameCase{"Plain", recordAt("2009-03-15 14:30", 123), "00 09 03 0F 0E 1E 00 7B 00"},
        ReadingFrameCase{"MmolUnit", with(recordAt("2009-03-15 14:30", 123), [](auto &r) { r.meterUnit = 1; }),
                         "08 09 03 0F 0E 1E 00 7B 00"},
        ReadingFrameCase{"Lo", recordAt("2009-03-15 14:30", 9), "00 09 03 0F 0E 1E 00 09 00"},
        ReadingFrameCase{"Hi", recordAt("2009-03-15 14:30", 601), "00 09 03 0F 0E 1E 02 59 00"},
        ReadingFrameCase{"EatingGoesOutAsFFFF",
                         with(recordAt("2009-03-15 14:30", 9), [](auto &r) { r.eating = 1; }),
                         "00 09 03 0F 0E 1E FF FF 00"},
        ReadingFrameCase{"BothMealMarks", with(recordAt("2009-03-15 14:30", 200), [](auto &r) {
                             // Both marks share the last byte, giving 30. In the next case control
                             // solution and expired give 03 in the same byte.
                             r.afterMeal = r.beforeMeal = 1;
                         }),
                         "00 09 03 0F 0E 1E 00 C8 30"},
        ReadingFrameCase{"ControlSolutionAndExpired", with(recordAt("2009-03-15 14:30", 200), [](auto &r) {
                             r.controlSolution = r.expired = 1;
                         }),
                         "00 09 03 0F 0E 1E 00 C8 03"},
        ReadingFrameCase{"LastMinuteOfAYear", recordAt("2031-12-31 23:59", 100),
                         "00 1F 0C 1F 17 3B 00 64 00"}),
    [](const auto &info) { return std::string(info.param.name); });

// The four frames differ only in their fifth and sixth bytes. In each, the sixth is the XOR of the
// two before it: for the hello, 10 ^ 30 = 20.
TEST(MeterSideFrames, FixedFramesAreByteExactAndOfTheirKind)
{
    const struct {
        QByteArray built;
        const char *bytes;
        MeterFrameKind kind;
    } cases[] = {
        {buildHelloFrame(), "53 20 04 10 30 20 AA", MeterFrameKind::Hello},
        {buildEndFrame(), "53 20 04 10 70 60 AA", MeterFrameKind::End},
        {buildUpdateDoneFrame(), "53 20 04 10 10 00 AA", MeterFrameKind::UpdateDone},
        {buildRepeatRequestFrame(), "53 20 04 10 50 40 AA", MeterFrameKind::RepeatRequest},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(hexOf(c.built), c.bytes);
        EXPECT_EQ(meterFrameKind(c.built), c.kind);
    }
}

TEST(MeterSideFrames, HeaderDecodesBackWithUnsetFieldsFilledWithAA)
{
    const QByteArray full = buildHeaderFrame(500, "ABC", "1234567890123456");
    ASSERT_EQ(full.size(), 27);
    EXPECT_TRUE(isMeterFrame(full));
    EXPECT_TRUE(hasValidCheck(full));
    // The count is two bytes, high byte first: 500 = 1 * 256 + 244, hence 01 F4.
    EXPECT_EQ(hexOf(full.mid(4, 2)), "01 F4");
    const MeterHeader h = decodeHeader(full);
    EXPECT_EQ(h.readingCount, 500);
    EXPECT_EQ(h.identifyCode, "ABC");
    EXPECT_EQ(h.meterIdField, "1234567890123456");
    EXPECT_TRUE(h.codeSet);
    EXPECT_TRUE(h.identifierSet);

    // Fields left out decode to zeros, which could also be a real code or identifier. Only codeSet
    // and identifierSet tell the two apart.
    const MeterHeader unset = decodeHeader(buildHeaderFrame(3, {}, {}));
    EXPECT_EQ(unset.readingCount, 3);
    EXPECT_EQ(unset.identifyCode, "000");
    EXPECT_EQ(unset.meterIdField, QString(16, u'0'));
    EXPECT_FALSE(unset.codeSet);
    EXPECT_FALSE(unset.identifierSet);

    // A short field is filled up with 0xAA, so it reads as unset too.
    EXPECT_FALSE(decodeHeader(buildHeaderFrame(1, "ABC", "12345678")).identifierSet);
}

// ---- metersim on a pseudo-terminal ---------------------------------------

// The host's end of metersim's terminal, read with the program's frame assembler.
class MeterLine
{
public:
    // Silence means that the time ran out with the line still open. HungUp means that the read
    // gave end of file or an error other than EAGAIN.
    enum class Got { Frame, Silence, HungUp };

    // Runs even when a failed ASSERT has left the test early, so no metersim outlives its test.
    // The descriptor stays -1 if start() gave up before opening the terminal.
    ~MeterLine()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }

    // Runs metersim, takes the terminal's path from its first line of output and opens that
    // terminal in raw mode. An ASSERT here returns only from start(), so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    void start(const QStringList &args)
    {
        m_process.start(QStringLiteral(GLUCALOG_METERSIM), args);
        ASSERT_TRUE(m_process.waitForStarted(5000)) << m_process.errorString().toStdString();
        QElapsedTimer waited;
        waited.start();
        // No event loop runs here, so output arrives only while a waitFor call is active. The loop
        // goes on until a whole line is there, as a path could come in pieces.
        while (!m_process.canReadLine() && waited.elapsed() < 5000)
            m_process.waitForReadyRead(100);
        const QByteArray path = m_process.readLine().trimmed();
        ASSERT_TRUE(path.startsWith("/dev/"))
            << "first line: " << path.toStdString() << "\n"
            << m_process.readAllStandardError().toStdString();

        // O_NOCTTY keeps this from becoming the test's controlling terminal. O_NONBLOCK is what
        // makes read() fail with EAGAIN on an idle line, which next() relies on to tell idle from
        // hung up.
        m_fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(m_fd, 0) << path.toStdString();
        termios t{};
        ASSERT_EQ(tcgetattr(m_fd, &t), 0);
        // Frames are binary, so the terminal must not interpret them. With default settings, the
        // 03 sent for March would be taken as Ctrl-C, input would be held until a newline and
        // received bytes would be echoed to the meter.
        cfmakeraw(&t);
        cfsetispeed(&t, B38400);
        cfsetospeed(&t, B38400);
        // CLOCAL ignores the modem control lines and CREAD turns the receiver on.
        t.c_cflag |= CLOCAL | CREAD;
        ASSERT_EQ(tcsetattr(m_fd, TCSANOW, &t), 0);
        // The clock starts last, so next() and elapsedMs() need a start() that got this far. Event
        // times in a Transcript count from here.
        m_clock.start();
    }

    // The next whole meter frame, however it was cut up on the line.
    Got next(QByteArray &frameOut, int timeoutMs)
    {
        const qint64 deadline = m_clock.elapsed() + timeoutMs;
        // One read can complete several frames, and the extra ones wait in m_ready for later
        // calls. They are handed out before the line is touched again, so a hang-up is reported
        // only after the frames that came ahead of it.
        while (m_ready.isEmpty()) {
            const qint64 left = deadline - m_clock.elapsed();
            if (left <= 0)
                return Got::Silence;
            // Waiting in slices of at most 20 ms lets expire() below see the current time
            // regularly, even when no bytes arrive. After an idle slice the read simply fails with
            // EAGAIN and the loop goes round.
            pollfd pfd{m_fd, POLLIN, 0};
            ::poll(&pfd, 1, int(std::min<qint64>(left, 20)));
            char buffer[256];
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n > 0) {
                ++reads;
                bytesRead += n;
                m_ready += m_assembler.feed(QByteArray(buffer, int(n)), m_clock.elapsed());
            } else if (n == 0 || errno != EAGAIN) {
                // Once the other end of a pseudo-terminal is closed, read() returns 0 or fails
                // with an error such as EIO, depending on the platform. Both count as a hang-up.
                return Got::HungUp;
            }
            m_assembler.expire(m_clock.elapsed());
        }
        frameOut = m_ready.takeFirst();
        return Got::Frame;
    }

    void send(const QByteArray &bytes)
    {
        // The whole frame has to be taken in one write. A short write or an error fails the check,
        // as nothing here sends the rest later.
        ASSERT_EQ(::write(m_fd, bytes.constData(), size_t(bytes.size())), bytes.size());
    }

    qint64 elapsedMs() const { return m_clock.elapsed(); }
    QProcess &process() { return m_process; }

    // Counts only reads that brought bytes. Compared with the number of events, it shows whether
    // frames were cut up on the line.
    int reads = 0;
    // Counts everything received, including bytes that never become part of a frame.
    qint64 bytesRead = 0;

private:
    QProcess m_process;
    int m_fd = -1;
    FrameAssembler m_assembler;
    QList<QByteArray> m_ready;
    QElapsedTimer m_clock;
};

// The default script is a plain host: the empty command is never sent, and reading numbers start
// at 1, so a leaveUnanswered of 0 matches none.
struct HostScript
{
    QByteArray commandForHeader; // sent once in place of the header's acknowledge
    int leaveUnanswered = 0;     // this reading gets no answer the first time
};

struct Transcript
{
    struct Event
    {
        std::string what;
        qint64 atMs;
    };
    std::vector<Event> events;
    MeterHeader header;
    // Holds only readings that passed their check and were answered, so its size also gives the
    // number of the next reading.
    std::vector<ReadingRecord> readings;
    qint64 frameBytes = 0;

    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const Event &e : events)
            out.push_back(e.what);
        return out;
    }
    // Gives the time of the first event of that name. An unknown name is recorded as a failure and
    // gives -1, so the caller's comparison still runs.
    qint64 at(const std::string &what) const
    {
        for (const Event &e : events)
            if (e.what == what)
                return e.atMs;
        ADD_FAILURE() << "no event " << what;
        return -1;
    }
};

std::string kindName(MeterFrameKind kind)
{
    switch (kind) {
    case MeterFrameKind::Hello: return "hello";
    case MeterFrameKind::Header: return "header";
    case MeterFrameKind::End: return "end";
    case MeterFrameKind::UpdateDone: return "update-done";
    case MeterFrameKind::RepeatRequest: return "repeat-request";
    case MeterFrameKind::Reading: return "reading";
    }
    // Reached only if the value is none of the listed kinds, which an enum can hold after a cast.
    return "?";
}

// Answers every meter frame as the program does, up to the end frame.
Transcript playHost(MeterLine &line, const HostScript &script = {})
{
    Transcript t;
    bool commandSent = false;
    bool leftUnanswered = false;
    const auto note = [&](const std::string &what) { t.events.push_back({what, line.elapsedMs()}); };
    // Ends on silence of 5 seconds, on a hang-up or on a good end frame. The end frame is noted
    // but not answered, which the after-end tests build on.
    for (;;) {
        QByteArray f;
        const MeterLine::Got got = line.next(f, 5000);
        if (got == MeterLine::Got::Silence) {
            note("silence");
            return t;
        }
        if (got == MeterLine::Got::HungUp) {
            note("hang-up");
            return t;
        }
        t.frameBytes += f.size() + 1; // and the byte after its check
        const MeterFrameKind kind = meterFrameKind(f);
        // The check comes before any decoding. A bad frame leaves readings untouched, so the
        // repeat takes the same number: a spoilt second reading gives "bad reading" and then
        // "reading 2".
        if (!hasValidCheck(f)) {
            note("bad " + kindName(kind));
            line.send(buildReply(frame::kReplyRepeat));
            continue;
        }
        switch (kind) {
        case MeterFrameKind::Hello:
            note("hello");
            line.send(buildReply(frame::kReplyStart));
            break;
        case MeterFrameKind::Header:
            note("header");
            t.header = decodeHeader(f);
            // The command replaces the acknowledge only once, so a header that comes again is
            // acknowledged normally. The meter's update-done frame is then answered in its own
            // case below.
            if (!script.commandForHeader.isEmpty() && !commandSent) {
                commandSent = true;
                line.send(script.commandForHeader);
            } else {
                line.send(buildReply(frame::kReplyAcknowledge));
            }
            break;
        case MeterFrameKind::UpdateDone:
            note("update-done");
            line.send(buildReply(frame::kReplyAcknowledge));
            break;
        case MeterFrameKind::RepeatRequest:
            note("repeat-request");
            line.send(buildReply(frame::kReplyRepeat));
            break;
        case MeterFrameKind::End:
            note("end");
            return t;
        case MeterFrameKind::Reading: {
            const int number = int(t.readings.size()) + 1;
            // Nothing is stored or sent here, so the same reading gets the same number when it
            // comes again: "unanswered 3" is followed by "reading 3".
            if (number == script.leaveUnanswered && !leftUnanswered) {
                leftUnanswered = true;
                note("unanswered " + std::to_string(number));
                break;
            }
            const DecodedReading decoded = decodeReading(f);
            EXPECT_FALSE(decoded.dateInvalid) << hexOf(f);
            t.readings.push_back(decoded.record);
            note("reading " + std::to_string(number));
            line.send(buildReply(frame::kReplyAcknowledge));
            break;
        }
        }
    }
}

// The bytes of each line of a --log file, without the time.
std::vector<std::string> loggedFrames(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    std::vector<std::string> out;
    for (const QByteArray &line : file.readAll().split('\n')) {
        // The newline at the end of the file leaves an empty last piece, which is skipped.
        // Otherwise the text up to the first space is dropped; a line with no space is kept whole,
        // since indexOf gives -1 and the cut starts at 0.
        if (!line.isEmpty())
            out.push_back(line.mid(line.indexOf(' ') + 1).toStdString());
    }
    return out;
}

// Also used after terminate(), so metersim has to catch the termination signal and leave with code
// 0. Dying from the signal would show as a crash exit.
void expectCleanExit(QProcess &process)
{
    ASSERT_TRUE(process.waitForFinished(20000)) << "metersim did not stop";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

// Spelled out in the form hexOf gives, so comparisons with the log do not depend on buildReply
// being right.
const std::string kStartReply = "53 10 04 10 40 50 AA";
const std::string kAckReply = "53 10 04 10 60 70 AA";

// Members are destroyed in reverse order, so line stops metersim before dir deletes the folder
// that holds its log. Keep dir declared first.
class MeterSim : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    MeterLine line;
};

TEST_F(MeterSim, PlaysAReadingFileWithItsIdentityAndUnit)
{
    auto set = std::make_unique<ReadingSet>();
    const ReadingRecord records[] = {
        recordAt("2009-03-15 14:30", 123),
        with(recordAt("2009-03-15 18:05", 9), [](auto &r) { r.beforeMeal = r.expired = 1; }),
        with(recordAt("2009-03-16 07:45", 601), [](auto &r) { r.afterMeal = r.controlSolution = 1; }),
        with(recordAt("2009-03-16 12:00", 9), [](auto &r) { r.eating = 1; }),
        recordAt("2010-01-02 00:01", 250),
    };
    for (const ReadingRecord &r : records)
        set->records[size_t(set->count++)] = r;
    const QString file = writeReadingFile(*set, dir.filePath("readings.csv"), dt::now());
    const QString log = dir.filePath("host.log");

    // The identifier is given with dashes, and the header is expected to carry only its 16 digits.
    ASSERT_NO_FATAL_FAILURE(line.start({"--readings", file, "--code", "ABC", "--id", "1234-5678-9012-3456",
                                        "--unit", "mmol", "--silence", "200", "--log", log}));
    const Transcript t = playHost(line);

    EXPECT_EQ(t.names(), (std::vector<std::string>{"hello", "header", "reading 1", "reading 2", "reading 3",
                                                   "reading 4", "reading 5", "end"}));
    EXPECT_EQ(t.header.readingCount, 5);
    EXPECT_EQ(t.header.identifyCode, "ABC");
    EXPECT_EQ(t.header.meterIdField, "1234567890123456");
    EXPECT_TRUE(t.header.codeSet);
    EXPECT_TRUE(t.header.identifierSet);
    ASSERT_EQ(t.readings.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // The records were written without setting a unit, so the 1 expected here comes from
        // "--unit mmol". The numbers stay as written: 123 comes back as 123.
        expectSameReading(t.readings[i], with(records[i], [](auto &r) { r.meterUnit = 1; }));
    }

    ASSERT_NO_FATAL_FAILURE(expectCleanExit(line.process()));
    // One start reply, then six acknowledges: one for the header and five for the readings. The
    // end frame adds no line.
    EXPECT_EQ(loggedFrames(log), (std::vector<std::string>{kStartReply, kAckReply, kAckReply, kAckReply,
                                                           kAckReply, kAckReply, kAckReply}));
}

TEST_F(MeterSim, RecoversFromWrongChecksSplitFramesAndGarbage)
{
    // The 2 in the bad-check list is the second reading. The header announces 9 readings though
    // only 6 follow, so the end must be taken from the end frame and not from the count.
    ASSERT_NO_FATAL_FAILURE(line.start({"--generate", "6", "--announce", "9", "--bad-check", "hello,header,2,end",
                                        "--split", "5", "--garbage", "--silence", "300"}));
    const Transcript t = playHost(line);

    // Each wrong check costs one repeat reply; the frame then comes right.
    EXPECT_EQ(t.names(), (std::vector<std::string>{"bad hello", "hello", "bad header", "header", "reading 1",
                                                   "bad reading", "reading 2", "reading 3", "reading 4",
                                                   "reading 5", "reading 6", "bad end", "end"}));
    EXPECT_EQ(t.header.readingCount, 9);
    EXPECT_FALSE(t.header.codeSet);
    EXPECT_FALSE(t.header.identifierSet);
    ASSERT_EQ(t.readings.size(), 6u);
    for (const ReadingRecord &r : t.readings) {
        EXPECT_GE(r.value, 9);
        EXPECT_LE(r.value, 601);
        EXPECT_GT(r.takenAt, dt::now() - 28);
    }
    // Pieces: more reads than frames; garbage: more bytes than frames hold.
    EXPECT_GT(line.reads, int(t.events.size()));
    EXPECT_GT(line.bytesRead, t.frameBytes);
    ASSERT_NO_FATAL_FAILURE(expectCleanExit(line.process()));
}

TEST_F(MeterSim, SendsAgainAfterSilenceAndKeepsQuietWhenToldTo)
{
    ASSERT_NO_FATAL_FAILURE(line.start({"--generate", "3", "--pause-after", "1:0.4", "--silence", "250"}));
    HostScript script;
    script.leaveUnanswered = 3;
    const Transcript t = playHost(line, script);

    EXPECT_EQ(t.names(), (std::vector<std::string>{"hello", "header", "reading 1", "reading 2", "unanswered 3",
                                                   "reading 3", "end"}));
    // The pause is 400 ms and the silence below 250 ms; 20 ms are allowed because the two
    // processes time things separately. There is no upper limit, so a slow machine cannot fail the
    // test.
    EXPECT_GE(t.at("reading 2") - t.at("reading 1"), 380);
    EXPECT_GE(t.at("reading 3") - t.at("unanswered 3"), 230);
}

TEST_F(MeterSim, WithoutResendsAnUnansweredReadingIsWaitedOn)
{
    ASSERT_NO_FATAL_FAILURE(line.start({"--generate", "3", "--silence", "200", "--no-resend", "--verbose"}));
    // Skips hellos when another kind is awaited, because the meter may have repeated its hello
    // just before the start reply reached it.
    const auto expectNext = [&](MeterFrameKind kind) {
        QByteArray f;
        do // a hello may have crossed the start reply
            EXPECT_EQ(line.next(f, 10000), MeterLine::Got::Frame);
        while (kind != MeterFrameKind::Hello && !f.isEmpty() && meterFrameKind(f) == MeterFrameKind::Hello);
        EXPECT_EQ(kindName(meterFrameKind(f)), kindName(kind));
        return f;
    };
    expectNext(MeterFrameKind::Hello);
    line.send(buildReply(frame::kReplyStart));
    expectNext(MeterFrameKind::Header);
    line.send(buildReply(frame::kReplyAcknowledge));
    expectNext(MeterFrameKind::Reading);
    line.send(buildReply(frame::kReplyAcknowledge));
    const QByteArray second = expectNext(MeterFrameKind::Reading);

    // The meter's timeout runs out and it keeps waiting; the late answer moves it on.
    QByteArray told;
    QElapsedTimer waited;
    waited.start();
    // Waits for the message itself and not for a fixed time, so the answer below is sure to be
    // late. The text is collected because it can arrive in pieces.
    while (!told.contains("no answer; waiting on") && waited.elapsed() < 10000) {
        // This watches standard output, the default channel, so it mostly runs its 20 ms out.
        // Standard error is still gathered meanwhile and is read on the next line.
        line.process().waitForReadyRead(20);
        told += line.process().readAllStandardError();
    }
    ASSERT_TRUE(told.contains("no answer; waiting on")) << told.toStdString();
    line.send(buildReply(frame::kReplyAcknowledge));
    const QByteArray third = expectNext(MeterFrameKind::Reading);
    // A later time shows that this is a new reading and not the second one sent again.
    EXPECT_GT(decodeReading(third).record.takenAt, decodeReading(second).record.takenAt);
    line.send(buildReply(frame::kReplyAcknowledge));
    expectNext(MeterFrameKind::End);
    ASSERT_NO_FATAL_FAILURE(expectCleanExit(line.process()));
}

TEST_F(MeterSim, AnswersCommandsWithUpdateDoneAndKeepsTheIdentifierSent)
{
    const QString log = dir.filePath("host.log");
    // With restart and no resends, the second session follows the first end frame directly, in the
    // same process. That lets the second header show what the first session changed.
    ASSERT_NO_FATAL_FAILURE(line.start({"--generate", "2", "--after-end", "restart", "--no-resend", "--code", "ABC",
                                        "--id", "1111222233334444", "--silence", "200", "--log", log}));
    const QByteArray identifierCommand = buildIdentifierCommand("XYZ", "9876543210987654");
    const QByteArray clockCommand = buildClockCommand("DATE200903151430");
    const std::vector<std::string> withCommand{"hello", "header", "update-done", "reading 1", "reading 2", "end"};

    HostScript first;
    first.commandForHeader = identifierCommand;
    const Transcript one = playHost(line, first);
    EXPECT_EQ(one.names(), withCommand);
    // The first header was sent before the command, so it still shows the identity from the
    // command line.
    EXPECT_EQ(one.header.identifyCode, "ABC");
    EXPECT_EQ(one.header.meterIdField, "1111222233334444");

    // Starting over, the meter comes back carrying what it was sent.
    HostScript second;
    second.commandForHeader = clockCommand;
    const Transcript two = playHost(line, second);
    EXPECT_EQ(two.names(), withCommand);
    EXPECT_EQ(two.header.identifyCode, "XYZ");
    EXPECT_EQ(two.header.meterIdField, "9876543210987654");
    EXPECT_TRUE(two.header.codeSet);
    EXPECT_TRUE(two.header.identifierSet);

    // The command stands where the header's acknowledge would be. The three acknowledges after it
    // are for the update-done frame and the two readings.
    const std::vector<std::string> session1{kStartReply, hexOf(identifierCommand), kAckReply, kAckReply, kAckReply};
    const std::vector<std::string> session2{kStartReply, hexOf(clockCommand), kAckReply, kAckReply, kAckReply};
    std::vector<std::string> expected = session1;
    expected.insert(expected.end(), session2.begin(), session2.end());
    EXPECT_EQ(loggedFrames(log), expected);

    // In restart mode metersim would go on with a new hello, so it has to be told to stop.
    line.process().terminate();
    ASSERT_NO_FATAL_FAILURE(expectCleanExit(line.process()));
}

TEST_F(MeterSim, GeneratedReadingsEndTodaySpreadOverFourWeeks)
{
    // The date is taken before and after the run, because midnight may pass in between. The last
    // reading may fall on either day.
    const DateTime today = std::floor(dt::now());
    ASSERT_NO_FATAL_FAILURE(line.start({"--generate", "120", "--silence", "200"}));
    const Transcript t = playHost(line);
    const DateTime todayAfter = std::floor(dt::now());
    ASSERT_EQ(t.readings.size(), 120u);

    const DateTime lastDay = std::floor(t.readings.back().takenAt);
    EXPECT_TRUE(lastDay == today || lastDay == todayAfter) << dt::format(lastDay, "yyyy-mm-dd").toStdString();
    std::set<DateTime> days;
    for (size_t i = 0; i < t.readings.size(); ++i) {
        // The whole part of a DateTime is the day and the fraction is the time, so floor gives one
        // set entry per day.
        days.insert(std::floor(t.readings[i].takenAt));
        if (i > 0) {
            EXPECT_GT(t.readings[i].takenAt, t.readings[i - 1].takenAt) << "reading " << i + 1;
        }
    }
    EXPECT_EQ(days.size(), 28u);
    // Counting both ends, lastDay - 27 to lastDay is 28 days. With strictly rising times and 28
    // distinct days, none in the span is without a reading.
    EXPECT_EQ(*days.begin(), lastDay - 27);
    ASSERT_NO_FATAL_FAILURE(expectCleanExit(line.process()));
}

struct AfterEndCase
{
    const char *name;
    QStringList args;
    std::vector<std::string> then; // what the host hears next, with no answer to the end frame
};

void PrintTo(const AfterEndCase &c, std::ostream *os) { *os << c.name; }

// MeterSim already derives from testing::Test, so the parameter comes through WithParamInterface.
// TestWithParam would bring in a second Test base.
class MeterSimAfterEnd : public MeterSim, public ::testing::WithParamInterface<AfterEndCase> {};

TEST_P(MeterSimAfterEnd, TheMeterDoesAsToldWhenTheEndFrameGetsNoAnswer)
{
    ASSERT_NO_FATAL_FAILURE(line.start(QStringList{"--generate", "1", "--silence", "300"} + GetParam().args));
    ASSERT_EQ(playHost(line).names(), (std::vector<std::string>{"hello", "header", "reading 1", "end"}));

    std::vector<std::string> then;
    // Listens only for as many frames as the case expects, because the resend and restart modes
    // never finish by themselves. A silence or hang-up ends the loop early, and the shorter list
    // then fails the comparison.
    while (then.size() < GetParam().then.size()) {
        QByteArray f;
        const MeterLine::Got got = line.next(f, 10000);
        if (got != MeterLine::Got::Frame) {
            then.push_back(got == MeterLine::Got::Silence ? "silence" : "hang-up");
            break;
        }
        then.push_back(kindName(meterFrameKind(f)));
    }
    EXPECT_EQ(then, GetParam().then);

    // A case that ends in "hang-up" must see metersim leave by itself, so it gets no signal.
    if (line.process().state() != QProcess::NotRunning && GetParam().then.back() != "hang-up")
        line.process().terminate(); // the others go on until stopped
    ASSERT_NO_FATAL_FAILURE(expectCleanExit(line.process()));
}

// With resends on, the unanswered end frame comes three more times, about 300 ms apart, before the
// meter stops or starts over. Restart cases expect two hellos, since the host does not answer the
// first.
INSTANTIATE_TEST_SUITE_P(
    Modes, MeterSimAfterEnd,
    ::testing::Values(
        AfterEndCase{"SendsTheEndFrameThreeTimesMoreAndStops", {}, {"end", "end", "end", "hang-up"}},
        AfterEndCase{"WithoutResendsStopsAtOnce", {"--no-resend"}, {"hang-up"}},
        AfterEndCase{"ResendsTheEndFrameUntilStopped", {"--after-end", "resend"}, {"end", "end", "end", "end", "end"}},
        AfterEndCase{"StartsOverAfterTheResends", {"--after-end", "restart"}, {"end", "end", "end", "hello", "hello"}},
        AfterEndCase{"WithoutResendsStartsOverAtOnce", {"--after-end", "restart", "--no-resend"}, {"hello", "hello"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(MeterSim, HangsUpAfterTheChosenReading)
{
    ASSERT_NO_FATAL_FAILURE(line.start({"--generate", "5", "--hangup-after", "2"}));
    const Transcript t = playHost(line);
    // There is no end frame: the line drops after the second of five readings. metersim must still
    // exit with code 0.
    EXPECT_EQ(t.names(), (std::vector<std::string>{"hello", "header", "reading 1", "reading 2", "hang-up"}));
    ASSERT_NO_FATAL_FAILURE(expectCleanExit(line.process()));
}

TEST(MeterSimOptions, WrongOptionsStopBeforeATerminalIsOpened)
{
    // Covers bad values, an identifier of 17 digits where 16 fit, a file that does not exist, an
    // unknown option, and pairs that contradict each other, such as "--no-resend" with
    // "--after-end resend".
    const QStringList cases[] = {
        {"--generate", "many"},
        {"--bad-check", "middle"},
        {"--readings", "/nonexistent/readings.csv"},
        {"--id", "12345678901234567"},
        {"--split", "0"},
        {"--after-end", "again"},
        {"--cut", "middle"},
        {"--no-resend", "--after-end", "resend"},
        {"--readings", "a.csv", "--generate", "3"},
        {"--frobnicate"},
    };
    for (const QStringList &args : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        QProcess process;
        process.start(QStringLiteral(GLUCALOG_METERSIM), args);
        // A metersim that accepted the options would sit waiting for a host and run into this
        // limit.
        ASSERT_TRUE(process.waitForFinished(3000));
        EXPECT_EQ(process.exitCode(), 1);
        // The terminal's path is the first thing printed on standard output, so empty output shows
        // that none was offered.
        EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
        EXPECT_FALSE(process.readAllStandardError().isEmpty());
    }
}

} // namespace
