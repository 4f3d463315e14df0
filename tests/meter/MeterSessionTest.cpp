/*
 * Drives a whole meter session with made-up byte chunks and clock times, and compares what it does
 * with an expected log. One Recorder takes both of the session's outgoing roles, so writes, timer
 * calls and host notifications land in a single list and their relative order is tested too. A
 * download runs hello, header, readings, end; the host's reply to one frame lets the meter send
 * the next. Decoded readings go into the shared ReadingSet. After an end frame the session stays
 * silent until startOver() or lineReset(), so tests that go on to another meter must call one of
 * them.
 */
#include "meter/MeterSession.h"

#include "MeterTestSupport.h"
#include "SessionRecorder.h"
#include "store/DateTime.h"
#include "store/Errors.h"

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace glucalog;
using namespace glucalog::test;

namespace {

const std::string kStart = "write 53 10 04 10 40 50 AA";
const std::string kAck = "write 53 10 04 10 60 70 AA";
const std::string kRepeat = "write 53 10 04 10 50 40 AA";

// Members are initialised in the order they are declared, so readings and rec must stay above
// session, which is built from them and keeps working on them.
class MeterSessionTest : public ::testing::Test
{
protected:
    // Each frame arrives as a chunk of its own, 50 ms after the previous one.
    void receive(const QByteArray &bytes) { session.onBytesReceived(bytes, now += 50); }

    ReadingSet readings;
    Recorder rec;
    MeterSession session{readings, rec, rec};
    // Advances by 50 with every receive(). Tests that need exact gaps call the session directly
    // with times of their own.
    qint64 now = 0;
};

const QByteArray kDigits("1234567890123456");

TEST_F(MeterSessionTest, WholeDownload)
{
    // A set left over from a file: 10 records, the tail of which stays as it was.
    readings.count = 10;
    for (int i = 0; i < 10; ++i)
        readings.records[i].value = static_cast<std::int16_t>(500 + i);
    // An index left at 7 would put the first reading in the wrong place, so the hello must bring
    // it back to 0.
    session.setDownloadIndex(7);

    receive(helloFrame());
    EXPECT_EQ(rec.take(), (std::vector<std::string>{"restart search", kStart, "search on", "hello"}));
    EXPECT_EQ(session.downloadIndex(), 0);
    EXPECT_EQ(readings.count, 10); // the hello does not touch the set

    receive(headerFrame(3, "ABC", kDigits));
    // The match runs before the acknowledge goes out. That order lets a failing match leave the
    // header unanswered, so that the meter sends it again. The trailing "code id" shows that both
    // parts of the header were set; an unset part is logged as "-".
    EXPECT_EQ(rec.take(), (std::vector<std::string>{
                              "restart search", "announced 3", "match ABC 1234567890123456 code id",
                              kAck, "search on"}));
    EXPECT_EQ(session.decodedIdentifyCode().toStdString(), "ABC");
    EXPECT_EQ(session.decodedMeterIdField().toStdString(), "1234567890123456");

    receive(readingFrame("00 09 03 0F 0E 1E 00 7B 30"));
    // 700 is above the limit and is stored as 601.
    receive(readingAt(31, 700));
    // 16 March 2009, 06:00, a meal event (FF FF) with the unit bit and both low mark bits set.
    receive(readingFrame("08 09 03 10 06 00 FF FF 03"));
    EXPECT_EQ(rec.take(), (std::vector<std::string>{
                              "restart search", "stored 1", kAck, "search on",
                              "restart search", "stored 2", kAck, "search on",
                              "restart search", "stored 3", kAck, "search on"}));
    EXPECT_EQ(readings.count, 3);
    EXPECT_EQ(session.downloadIndex(), 3);

    receive(endFrame());
    // The end frame gets no reply: no write is logged, and the search timer is not switched on
    // again.
    EXPECT_EQ(rec.take(), (std::vector<std::string>{"restart search", "end of download", "close timer"}));

    const ReadingRecord &r0 = readings.records[0];
    EXPECT_DOUBLE_EQ(r0.takenAt, *dt::encode(2009, 3, 15, 14, 30));
    EXPECT_EQ(r0.value, 123);
    EXPECT_EQ(r0.afterMeal, 1);
    EXPECT_EQ(r0.beforeMeal, 1);
    EXPECT_EQ(readings.records[1].value, 601);
    const ReadingRecord &r2 = readings.records[2];
    EXPECT_DOUBLE_EQ(r2.takenAt, *dt::encode(2009, 3, 16, 6, 0));
    EXPECT_EQ(r2.value, 9);
    EXPECT_EQ(r2.eating, 1);
    EXPECT_EQ(r2.meterUnit, 1);
    EXPECT_EQ(r2.controlSolution, 1);
    EXPECT_EQ(r2.expired, 1);
    // Records past the new count keep 503 to 509. Readers must go by count, not by what the array
    // holds.
    for (int i = 3; i < 10; ++i)
        EXPECT_EQ(readings.records[i].value, 500 + i);
}

// The single-frame cases: what goes out and what happens, for one chunk.
struct ChunkCase
{
    const char *name;
    QByteArray chunk;
    std::vector<std::string> log;
    bool afterHeader = false; // a header announced the download first
};

void PrintTo(const ChunkCase &c, std::ostream *os) { *os << c.name; }

// MeterSessionTest is already a ::testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second Test base.
class MeterSessionChunk : public MeterSessionTest, public ::testing::WithParamInterface<ChunkCase> {};

TEST_P(MeterSessionChunk, RepliesAndEffects)
{
    if (GetParam().afterHeader) {
        receive(headerFrame(9, "ABC", kDigits));
        rec.take();
    }
    // Set after the optional header, so that the expected "stored 5" follows from these numbers
    // and not from what the header left.
    readings.count = 4;
    session.setDownloadIndex(4);

    receive(GetParam().chunk);
    EXPECT_EQ(rec.take(), GetParam().log);
}

// A chunk restarts the search timer even when it holds no usable frame, as the echo shows. "search
// on" comes right after a reply. The number after "update done" is the kind of write requested, 0
// here by default. For a bad date the order is notice, store, acknowledge: the meter is not told
// to go on before the reading is kept.
INSTANTIATE_TEST_SUITE_P(
    Dispatch, MeterSessionChunk,
    ::testing::Values(
        ChunkCase{"HelloAnsweredWithStart", hex("53 20 04 10 30 20 AA"),
                  {"restart search", kStart, "search on", "hello"}},
        ChunkCase{"BadCheckGetsRepeat", hex("53 20 04 10 30 21 AA"),
                  {"restart search", kRepeat, "search on"}},
        ChunkCase{"BadCheckReadingGetsRepeat", [] { QByteArray f = readingAt(1, 100); f[20] = char(f[20] ^ 1); return f; }(),
                  {"restart search", kRepeat, "search on"}},
        ChunkCase{"EchoIgnored", hex("53 10 04 10 60 70 AA"), {"restart search"}},
        ChunkCase{"RepeatRequestGetsRepeatOnly", repeatRequestFrame(),
                  {"restart search", kRepeat, "search on"}},
        ChunkCase{"UpdateDoneThenAck", updateDoneFrame(),
                  {"restart search", "update done 0", kAck, "search on"}},
        ChunkCase{"Month13StillStoredAndAcknowledged", readingFrame("00 09 0D 0F 0E 1E 00 7B 00"),
                  {"restart search", "date error", "stored 5", kAck, "search on"}, true}),
    [](const auto &info) { return std::string(info.param.name); });

// Six records are filled but only four count, so a stray write just past the end of the set would
// show as well. The altered reading has its body changed at byte 13, not its check at byte 20.
TEST_F(MeterSessionTest, FramesThatChangeNothing)
{
    readings.count = 4;
    for (int i = 0; i < 6; ++i)
        readings.records[i] = ReadingRecord{100.0 + i, static_cast<std::int16_t>(200 + i)};
    session.setDownloadIndex(4);

    for (const QByteArray &chunk : {hex("53 20 04 10 30 21 AA"), // hello, bad check
                                    hex("53 10 04 10 60 70 AA"), // our own echo
                                    repeatRequestFrame(),
                                    [] { QByteArray f = readingAt(1, 100); f[13] = char(f[13] ^ 5); return f; }()})
        receive(chunk);

    EXPECT_EQ(session.downloadIndex(), 4);
    EXPECT_EQ(readings.count, 4);
    for (int i = 0; i < 6; ++i) {
        EXPECT_DOUBLE_EQ(readings.records[i].takenAt, 100.0 + i);
        EXPECT_EQ(readings.records[i].value, 200 + i);
    }
}

TEST_F(MeterSessionTest, InvalidDateIsStoredWithoutTheDateAnEarlierReadingLeft)
{
    // An earlier download's reading in its place must not lend it a date.
    readings.records[0].takenAt = *dt::encode(2009, 3, 1, 8, 0);
    receive(helloFrame());
    receive(headerFrame(1, "ABC", kDigits));
    receive(readingFrame("00 09 0D 0F 0E 1E 00 7B 00"));
    EXPECT_FALSE(hasValidDate(readings.records[0]));
    EXPECT_EQ(readings.records[0].value, 123);
    EXPECT_EQ(readings.count, 1);
}

// Calls handleFrame() directly, past the assembler that would have filtered these bytes, so the
// dispatcher has to refuse them itself. The first frame has a correct check and fails on its
// direction alone. The log stays wholly empty because the timer restart belongs to
// onBytesReceived().
TEST_F(MeterSessionTest, DispatchIgnoresFramesNotFromTheMeter)
{
    session.handleFrame(hex("53 10 04 10 30 20 AA")); // a hello, but host direction
    session.handleFrame(hex("54 20 04 10 30 20 AA"));
    session.handleFrame(hex("53 20 04 10 30"));       // cut before its check
    session.handleFrame(hex("53 20 1E 10 30 20 AA")); // length above 29
    EXPECT_TRUE(rec.log.empty());
}

TEST_F(MeterSessionTest, SplitFrameIsJoinedAndAStaleOneDropped)
{
    const QByteArray hello = helloFrame();
    session.onBytesReceived(hello.left(4), 1000);
    // 100 ms after the last byte: 1000 + 100.
    EXPECT_EQ(session.staleAtMs(), 1100);
    session.onBytesReceived(hello.mid(4), 1060);
    EXPECT_EQ(rec.take(), (std::vector<std::string>{"restart search", "restart search", kStart,
                                                    "search on", "hello"}));
    session.onBytesReceived(headerFrame(1, "ABC", kDigits), 1200);
    rec.take();

    // Read late is not stale: the port held the rest when it was read.
    const QByteArray reading = readingAt(5, 150);
    // The pause of 400 ms is far beyond the limit, yet the frame is joined. Time alone drops
    // nothing; it takes a call to expireStaleBytes().
    session.onBytesReceived(reading.left(10), 2000);
    session.onBytesReceived(reading.mid(10), 2400);
    EXPECT_EQ(rec.take(), (std::vector<std::string>{"restart search", "restart search", "stored 1", kAck,
                                                    "search on"}));

    // Stale once the port held nothing more after 100 ms.
    session.onBytesReceived(reading.left(10), 3000);
    session.expireStaleBytes(3100);
    EXPECT_EQ(session.staleAtMs(), std::nullopt);
    session.onBytesReceived(reading.mid(10), 3150);
    // The tail without its start is skipped as noise. No repeat is asked for, so the meter has to
    // send the frame again on its own.
    EXPECT_EQ(rec.take(), (std::vector<std::string>{"restart search", "restart search"}));
    EXPECT_EQ(readings.count, 1);

    // The meter got no reply and sends the frame again.
    session.onBytesReceived(reading, 4200);
    EXPECT_EQ(rec.take(), (std::vector<std::string>{"restart search", "stored 2", kAck, "search on"}));
}

TEST_F(MeterSessionTest, ClockWriteMode)
{
    MeterWriteRequest &w = session.writeRequest();
    w.writeMode = true;
    // Kind 1 sends the clock text, kind 0 the code and identifier.
    w.writeKind = 1;
    w.clockText = "DATE20090315143045";
    w.identifyCode = "ABC";
    w.meterIdField = kDigits;

    receive(helloFrame());
    receive(headerFrame(0, "ABC", QByteArray(16, char(0xAA))));
    receive(updateDoneFrame());
    receive(endFrame());
    // The clock text has 18 characters and the command carries the first 16, so the seconds 45 are
    // gone.
    EXPECT_EQ(rec.take(), (std::vector<std::string>{
                              "restart search", kStart, "search on", "hello",
                              // The command replaces the acknowledge; no search timer after it.
                              "restart search", "announced 0", "match ABC 0000000000000000 code -",
                              "write 53 10 13 41 44 41 54 45 32 30 30 39 30 33 31 35 31 34 33 30 5F AA",
                              "restart search", "update done 1", kAck, "search on",
                              // Nothing is saved in write mode.
                              "restart search", "close timer"}));
}

TEST_F(MeterSessionTest, IdentifierWriteModeAndReadingsThatFollow)
{
    MeterWriteRequest &w = session.writeRequest();
    w.writeMode = true;
    w.writeKind = 0;
    w.identifyCode = "ABC";
    w.meterIdField = kDigits;

    for (int round = 0; round < 2; ++round) { // every meter that connects gets the command
        receive(helloFrame());
        // The header reports XYZ, but the command carries ABC: what is written comes from the
        // request and not from the meter.
        receive(headerFrame(1, "XYZ", hex("AA AA AA AA AA AA AA AA AA AA AA AA AA AA AA AA")));
        receive(updateDoneFrame());
        receive(readingAt(10, 111));
        receive(endFrame());
        // Readings that follow the command are still stored and acknowledged, but the end frame
        // brings no "end of download". "stored 1" in both rounds shows that the index starts again
        // for the second meter.
        EXPECT_EQ(rec.take(), (std::vector<std::string>{
                                  "restart search", kStart, "search on", "hello",
                                  "restart search", "announced 1", "match XYZ 0000000000000000 code -",
                                  "write 53 10 16 40 41 42 43 31 32 33 34 35 36 37 38 39 30 31 32 33 34 35 36 06 AA",
                                  "restart search", "update done 0", kAck, "search on",
                                  "restart search", "stored 1", kAck, "search on",
                                  "restart search", "close timer"}))
            << "round " << round;
        EXPECT_EQ(readings.records[0].value, 111);
        EXPECT_EQ(readings.count, 1);
        session.startOver(); // the port was closed after the end frame
    }
}

TEST_F(MeterSessionTest, HostSeesDecodedFieldsAndMayOverwriteTheField)
{
    // The decoded fields must already be in place when the match is reported, and what the host
    // sets during that call must survive the rest of the header's handling.
    rec.onMatch = [this](const MeterHeader &h) {
        EXPECT_EQ(session.decodedIdentifyCode(), h.identifyCode);
        EXPECT_EQ(session.decodedMeterIdField(), h.meterIdField);
        session.setDecodedMeterIdField("0000-0000-0000-0000");
    };
    receive(headerFrame(2, "A/.", QByteArray(16, char(0xAA))));
    EXPECT_EQ(session.decodedIdentifyCode().toStdString(), "A00");
    EXPECT_EQ(session.decodedMeterIdField().toStdString(), "0000-0000-0000-0000");
}

// The set holds 500 readings. The two beyond it are acknowledged and counted as dropped, so the
// meter can go on to its end frame and the first 500 still reach "end of download".
TEST_F(MeterSessionTest, ReadingsBeyondCapacityAreAcknowledgedButNotStored)
{
    receive(helloFrame());
    receive(headerFrame(502, "ABC", kDigits));
    rec.take();

    int acks = 0;
    for (int i = 0; i < 502; ++i) {
        receive(readingAt(i % 60, 100 + i));
        const std::vector<std::string> log = rec.take();
        acks += static_cast<int>(std::count(log.begin(), log.end(), kAck));
        EXPECT_EQ(std::count(log.begin(), log.end(), "stored " + std::to_string(i + 1)), i < 500 ? 1 : 0)
            << "reading " << i;
    }
    EXPECT_EQ(acks, 502);
    EXPECT_EQ(readings.count, 500);
    EXPECT_EQ(session.downloadIndex(), 500);
    // Reading 499 carries 100 + 499 = 599. Had a later reading overwritten the last place, it
    // would be 600 or 601.
    EXPECT_EQ(readings.records[499].value, 599);
    EXPECT_EQ(session.droppedReadings(), 2);

    receive(endFrame());
    EXPECT_EQ(rec.take(), (std::vector<std::string>{"restart search", "end of download", "close timer"}));

    // The next download starts its count afresh.
    session.startOver();
    receive(helloFrame());
    EXPECT_EQ(session.droppedReadings(), 0);
    receive(headerFrame(1, "ABC", kDigits));
    receive(readingAt(0, 321));
    receive(endFrame());
    EXPECT_EQ(rec.take(), (std::vector<std::string>{
                              "restart search", kStart, "search on", "hello",
                              "restart search", "announced 1", "match ABC 1234567890123456 code id", kAck, "search on",
                              "restart search", "stored 1", kAck, "search on",
                              "restart search", "end of download", "close timer"}));
    EXPECT_EQ(readings.count, 1);
    EXPECT_EQ(readings.records[0].value, 321);
}

TEST_F(MeterSessionTest, FailingPatientMatchSendsNoReply)
{
    // Stands in for a host that cannot prepare the patient's folder. The exception passes through
    // the session to whoever delivered the bytes.
    rec.onMatch = [](const MeterHeader &) { throw GlucalogError("Folder cannot be created."); };
    receive(helloFrame());
    rec.take();

    try {
        receive(headerFrame(3, "ABC", kDigits));
        ADD_FAILURE() << "the error did not reach the caller";
    } catch (const GlucalogError &e) {
        EXPECT_EQ(e.message().toStdString(), "Folder cannot be created.");
    }
    // No write and no "search on" after the match: an acknowledge here would let the meter send
    // readings that have no place to go.
    EXPECT_EQ(rec.take(), (std::vector<std::string>{"restart search", "announced 3",
                                                    "match ABC 1234567890123456 code id"}));

    // The meter sends the header again; now the match goes through.
    rec.onMatch = nullptr;
    // The failed attempt must leave the session able to take the same header as if it were new.
    receive(headerFrame(3, "ABC", kDigits));
    EXPECT_EQ(rec.take(), (std::vector<std::string>{"restart search", "announced 3",
                                                    "match ABC 1234567890123456 code id", kAck,
                                                    "search on"}));
}

// The trailing byte is cut from each frame, yet each reply falls within its own chunk instead of
// waiting for the next one.
TEST_F(MeterSessionTest, AFrameWithoutTrailingByteIsAnsweredAtOnce)
{
    receive(helloFrame().chopped(1));
    receive(headerFrame(1, "ABC", kDigits).chopped(1));
    receive(readingAt(5, 150).chopped(1));
    EXPECT_EQ(rec.take(), (std::vector<std::string>{"restart search", kStart, "search on", "hello",
                                                    "restart search", "announced 1", "match ABC 1234567890123456 code id",
                                                    kAck, "search on",
                                                    "restart search", "stored 1", kAck, "search on"}));
}

TEST_F(MeterSessionTest, NothingAfterTheEndFrameCountsUntilTheSessionStartsOver)
{
    receive(helloFrame());
    receive(headerFrame(1, "ABC", kDigits));
    receive(readingAt(1, 111));
    rec.take();

    // The end frame and, in the same chunk, what a meter sends when it gets no answer.
    receive(endFrame() + endFrame());
    for (const QByteArray &chunk : {endFrame(), helloFrame(), headerFrame(1, "XYZ", kDigits), readingAt(2, 222),
                                    endFrame()})
        receive(chunk);
    // One "end of download" although the end frame came four times, twice in one chunk. The later
    // chunks do not even restart the search timer, and neither 222 nor the code XYZ gets in.
    EXPECT_EQ(rec.take(), (std::vector<std::string>{"restart search", "end of download", "close timer"}));
    EXPECT_EQ(readings.count, 1);
    EXPECT_EQ(readings.records[0].value, 111);
    EXPECT_EQ(session.decodedIdentifyCode().toStdString(), "ABC");

    session.startOver();
    receive(helloFrame());
    EXPECT_EQ(rec.take(), (std::vector<std::string>{"restart search", kStart, "search on", "hello"}));
}

TEST_F(MeterSessionTest, FailingSaveLeavesTheTimersAlone)
{
    rec.onEndOfDownload = [] { throw GlucalogError("Save folder is empty."); };
    receive(helloFrame());
    receive(headerFrame(1, "ABC", kDigits));
    rec.take();
    EXPECT_THROW(receive(endFrame()), GlucalogError);
    // "close timer" is missing because the error leaves before that step, so the closing is not
    // started after a save that failed.
    EXPECT_EQ(rec.take(), (std::vector<std::string>{"restart search", "end of download"}));
}

} // namespace

namespace {

// A download cut into by the meter or the line: what is stored, and what the
// end frame does with it.
struct CutCase
{
    const char *name;
    // Frames in order; an empty one stands for the line closed and opened again.
    std::vector<QByteArray> steps;
    std::vector<int> storedValues;      // the set at the end
    std::vector<std::string> notable;   // the log without timers, replies and stores
    // The count goes back to zero at each start reply.
    int acks;                           // acknowledges after the last hello
};

void PrintTo(const CutCase &c, std::ostream *os) { *os << c.name; }

class MeterSessionCut : public MeterSessionTest, public ::testing::WithParamInterface<CutCase> {};

// Plays the steps in order and sorts the log into replies and events. A download that lost its
// beginning must not reach "end of download", and what it had stored must be gone by the end. The
// announced count is not held against the readings: HeaderSentTwiceBeforeReadings announces 3,
// brings 1 and still ends normally.
TEST_P(MeterSessionCut, OnlyAWholeDownloadReachesTheEnd)
{
    const CutCase &c = GetParam();
    // Left over from an earlier set: none of it may come back.
    readings.count = 6;
    for (int i = 0; i < 6; ++i)
        readings.records[i].value = static_cast<std::int16_t>(900 + i);

    int acks = 0;
    std::vector<std::string> notable;
    for (const QByteArray &step : c.steps) {
        if (step.isEmpty())
            session.lineReset();
        else
            receive(step);
        for (const std::string &entry : rec.take()) {
            if (entry == kStart)
                acks = 0;
            // Adds 1 for an acknowledge, 0 otherwise.
            acks += entry == kAck;
            // rfind(x, 0) looks at position 0 alone, so comparing it with 0 is a test for a
            // prefix.
            if (entry.rfind("write", 0) != 0 && entry.rfind("stored", 0) != 0 && entry != "restart search"
                && entry != "search on" && entry != "close timer")
                notable.push_back(entry);
        }
    }
    EXPECT_EQ(notable, c.notable);
    EXPECT_EQ(acks, c.acks);
    std::vector<int> stored;
    for (int i = 0; i < readings.count; ++i)
        stored.push_back(readings.records[i].value);
    EXPECT_EQ(stored, c.storedValues);
    // Index and count must agree at the end, also when the set was emptied and both are 0.
    EXPECT_EQ(session.downloadIndex(), readings.count);
}

// Both headers carry the code ABC and differ in the identifier and the announced count.
const QByteArray kKim = headerFrame(3, "ABC", "1111111111111111");
const QByteArray kLee = headerFrame(2, "ABC", "2222222222222222");
const std::string kMatchKim = "match ABC 1111111111111111 code id";
const std::string kMatchLee = "match ABC 2222222222222222 code id";

// Acknowledges go to headers and readings alike: SecondHeaderAfterReadings has 2 headers and 4
// readings, so 6. HelloInTheMiddle counts from its second hello, one header and one reading, so 2.
// After a reopened line the meter is still answered, 4 in all, although the set ends up empty.
INSTANTIATE_TEST_SUITE_P(
    Transfers, MeterSessionCut,
    ::testing::Values(
        CutCase{"Whole", {helloFrame(), kKim, readingAt(1, 101), readingAt(2, 102), readingAt(3, 103), endFrame()},
                {101, 102, 103}, {"hello", "announced 3", kMatchKim, "end of download"}, 4},
        // The header's acknowledge was lost: the same header again is no new download.
        CutCase{"HeaderSentTwiceBeforeReadings", {helloFrame(), kKim, kKim, readingAt(1, 101), endFrame()},
                {101}, {"hello", "announced 3", kMatchKim, "announced 3", kMatchKim, "end of download"}, 3},
        // Another patient's header: Kim's two readings must not go to Lee.
        CutCase{"SecondHeaderAfterReadings",
                {helloFrame(), kKim, readingAt(1, 101), readingAt(2, 102), kLee, readingAt(3, 201),
                 readingAt(4, 202), endFrame()},
                {201, 202},
                {"hello", "announced 3", kMatchKim, "dropped, started over", "announced 2", kMatchLee,
                 "end of download"},
                6},
        CutCase{"HelloInTheMiddle",
                {helloFrame(), kKim, readingAt(1, 101), helloFrame(), kLee, readingAt(3, 201), endFrame()},
                {201}, {"hello", "announced 3", kMatchKim, "hello", "dropped, started over", "announced 2",
                        kMatchLee, "end of download"},
                2},
        // The line was reopened and the meter carried on where it was.
        CutCase{"LineReopenedMidTransfer",
                {helloFrame(), kKim, readingAt(1, 101), QByteArray(), readingAt(2, 102), readingAt(3, 103),
                 endFrame()},
                {}, {"hello", "announced 3", kMatchKim, "dropped, cut off"}, 4},
        CutCase{"EndWithoutHeader", {helloFrame(), readingAt(1, 101), endFrame()}, {},
                {"hello", "dropped, cut off"}, 1}),
    [](const auto &info) { return std::string(info.param.name); });

// A message box holds a frame's reply; the meter sends the frame again
// meanwhile. Those copies, held in the port, are answered by the one reply.
struct HeldCase
{
    const char *name;
    std::vector<QByteArray> before; // answered before the frame with the box; empty: the line reset
    QByteArray boxed;
    QByteArray held;                // what waited in the port when the box closed
    QByteArray later;               // what came after the reply
    std::vector<std::string> log;   // from the boxed frame on, without timers
};

void PrintTo(const HeldCase &c, std::ostream *os) { *os << c.name; }

class MeterSessionHeld : public MeterSessionTest, public ::testing::WithParamInterface<HeldCase> {};

// Write mode is on for all the rows, so a header is answered with the identifier command and an
// end frame logs no "end of download". The boxed frame is handled in full first, then
// onBytesHeld() gets what piled up meanwhile. It must skip copies of the frame just answered and
// handle anything else.
TEST_P(MeterSessionHeld, ResendsBehindABoxAreAnsweredOnce)
{
    const HeldCase &c = GetParam();
    MeterWriteRequest &w = session.writeRequest();
    w.writeMode = true;
    w.identifyCode = "ABC";
    w.meterIdField = kDigits;
    for (const QByteArray &f : c.before) {
        // This also ends the silence after an end frame, which is why the hello in
        // NextMetersCommand gets an answer.
        if (f.isEmpty())
            session.lineReset();
        else
            receive(f);
    }
    rec.take();

    receive(c.boxed);
    // The clock moves on here as in receive(), so times never run backwards.
    session.onBytesHeld(c.held, now += 50);
    receive(c.later);
    std::vector<std::string> log;
    for (const std::string &entry : rec.take())
        if (entry != "restart search" && entry != "search on")
            log.push_back(entry);
    EXPECT_EQ(log, c.log);
}

const QByteArray kCommandHeader = headerFrame(1, "ABC", kDigits);
const std::string kIdCommand =
    "write 53 10 16 40 41 42 43 31 32 33 34 35 36 37 38 39 30 31 32 33 34 35 36 06 AA";

// Five held copies get no acknowledge of their own, since a surplus one could be taken as the
// answer to a later frame. A copy that arrives after the reply is different: it is acknowledged
// again, but without a second "update done". A new command makes the notice due once more. In the
// date error row the three held copies must not become readings 2 to 4.
INSTANTIATE_TEST_SUITE_P(
    Boxes, MeterSessionHeld,
    ::testing::Values(
        HeldCase{"UpdateDoneRepeatedWhileOpen", {helloFrame(), kCommandHeader}, updateDoneFrame(),
                 updateDoneFrame().repeated(5), readingAt(1, 101),
                 {"update done 0", kAck, "stored 1", kAck}},
        // Our acknowledge was lost: the meter asks again after the box; one box per command.
        HeldCase{"UpdateDoneAgainAfterTheBox", {helloFrame(), kCommandHeader}, updateDoneFrame(), {},
                 updateDoneFrame(), {"update done 0", kAck, kAck}},
        // The next meter gets the command and its own box.
        HeldCase{"NextMetersCommand", {helloFrame(), kCommandHeader, updateDoneFrame(), endFrame(), {}}, helloFrame(),
                 {}, kCommandHeader + updateDoneFrame(),
                 {kStart, "hello", "announced 1", "match ABC 1234567890123456 code id", kIdCommand,
                  "update done 0", kAck}},
        HeldCase{"DateErrorBoxStoresTheReadingOnce", {helloFrame(), kCommandHeader, updateDoneFrame()},
                 readingFrame("00 09 0D 0F 0E 1E 00 7B 00"), readingFrame("00 09 0D 0F 0E 1E 00 7B 00").repeated(3),
                 endFrame(), {"date error", "stored 1", kAck, "close timer"}},
        // The meter gave up and started over: that is no resend.
        HeldCase{"OtherFrameHeldIsHandled", {helloFrame(), kCommandHeader}, updateDoneFrame(),
                 updateDoneFrame() + helloFrame(), {}, {"update done 0", kAck, kStart, "hello"}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
