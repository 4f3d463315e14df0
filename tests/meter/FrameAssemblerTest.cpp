#include "meter/FrameAssembler.h"

#include "MeterTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace glucalog;
using namespace glucalog::test;

namespace {

std::vector<std::string> hexList(const QList<QByteArray> &frames)
{
    std::vector<std::string> out;
    for (const QByteArray &f : frames)
        out.push_back(hexOf(f));
    return out;
}

// A frame comes out at its check byte, without the byte the meter sends after it.
const std::string kHello = "53 20 04 10 30 20";

std::string upToCheck(const QByteArray &frame)
{
    return hexOf(frame.chopped(1));
}

TEST(FrameAssembler, JoinsPiecesByLengthByte)
{
    const QByteArray reading = readingAt(30, 123); // 22 bytes
    FrameAssembler a;
    // Split inside the start, right after the length byte and in the body.
    EXPECT_TRUE(a.feed(reading.left(1), 0).isEmpty());
    EXPECT_TRUE(a.feed(reading.mid(1, 2), 40).isEmpty());
    EXPECT_TRUE(a.feed(reading.mid(3, 10), 80).isEmpty());
    EXPECT_EQ(hexList(a.feed(reading.mid(13), 170)), std::vector<std::string>{upToCheck(reading)});
    EXPECT_FALSE(a.hasPendingBytes());
}

TEST(FrameAssembler, AFrameIsCompleteAtItsCheckByte)
{
    // A meter that sends nothing after the check is answered all the same.
    const QByteArray hello = helloFrame().chopped(1);
    FrameAssembler bare;
    EXPECT_EQ(hexList(bare.feed(hello, 0)), std::vector<std::string>{kHello});
    EXPECT_FALSE(bare.hasPendingBytes());
    EXPECT_EQ(hexList(bare.feed(readingAt(1, 90).chopped(1), 10)), std::vector<std::string>{upToCheck(readingAt(1, 90))});

    // A trailing byte that comes later is skipped like any byte between frames.
    FrameAssembler late;
    EXPECT_EQ(hexList(late.feed(helloFrame().left(6), 0)), std::vector<std::string>{kHello});
    EXPECT_TRUE(late.feed(hex("AA"), 20).isEmpty());
    EXPECT_FALSE(late.hasPendingBytes());
    EXPECT_EQ(hexList(late.feed(hello, 40)), std::vector<std::string>{kHello});
}

TEST(FrameAssembler, SeveralFramesInOneChunkAndATailForLater)
{
    const QByteArray end = endFrame();
    FrameAssembler a;
    EXPECT_EQ(hexList(a.feed(helloFrame() + readingAt(1, 90) + end.left(4), 0)),
              (std::vector<std::string>{kHello, upToCheck(readingAt(1, 90))}));
    EXPECT_TRUE(a.hasPendingBytes());
    EXPECT_EQ(hexList(a.feed(end.mid(4), 10)), std::vector<std::string>{upToCheck(end)});
}

TEST(FrameAssembler, SkipsToAMeterFrameStart)
{
    struct Case { const char *name; QByteArray before; };
    const Case cases[] = {
        {"garbage", hex("00 FF 12 AA 20")},
        {"echoed acknowledge", hex("53 10 04 10 60 70 AA")},
        {"start without direction", hex("53 53 53")},
        {"length below 4", hex("53 20 03 10 30")},
        {"length above 29", hex("53 20 1E 10 30 20 AA")},
        {"length 255", hex("53 20 FF")},
        // Only the false start byte goes: its length byte 0x53 opens the real frame.
        {"start as length byte", hex("53 20")},
    };
    for (const Case &c : cases) {
        FrameAssembler a;
        EXPECT_EQ(hexList(a.feed(c.before + helloFrame(), 0)), std::vector<std::string>{kHello}) << c.name;
        EXPECT_FALSE(a.hasPendingBytes()) << c.name;
    }

    // An echo on its own leaves nothing behind.
    FrameAssembler echo;
    EXPECT_TRUE(echo.feed(hex("53 10 04 10 60 70 AA"), 0).isEmpty());
    EXPECT_FALSE(echo.hasPendingBytes());
}

TEST(FrameAssembler, LengthLimitsAreInclusive)
{
    FrameAssembler a;
    const QByteArray longest = meterFrame(0x01, QByteArray(26, '\x01')); // L = 29, 32 bytes
    ASSERT_EQ(longest.size(), 32);
    EXPECT_EQ(hexList(a.feed(longest, 0)), std::vector<std::string>{upToCheck(longest)});
}

TEST(FrameAssembler, WrongCheckStillComesOut)
{
    FrameAssembler a;
    EXPECT_EQ(hexList(a.feed(hex("53 20 04 10 30 21 AA"), 0)),
              std::vector<std::string>{"53 20 04 10 30 21"});
}

TEST(FrameAssembler, DropsAnUnfinishedFrameOnlyWhenItsReaderExpiresIt)
{
    const QByteArray hello = helloFrame();

    // The rest, read long after it arrived, still completes the frame: only the
    // reader knows whether the port held it in time.
    FrameAssembler readLate;
    EXPECT_TRUE(readLate.feed(hello.left(3), 1000).isEmpty());
    EXPECT_EQ(hexList(readLate.feed(hello.mid(3), 1500)), std::vector<std::string>{kHello});

    // Expired at 100 ms after its last byte: the start is gone and the tail,
    // when it comes, is skipped; the meter sends the whole frame again.
    FrameAssembler cut;
    EXPECT_EQ(cut.staleAtMs(), std::nullopt);
    cut.feed(hello.left(5), 0);
    EXPECT_EQ(cut.staleAtMs(), 100);
    cut.expire(99);
    EXPECT_TRUE(cut.hasPendingBytes());
    cut.expire(100);
    EXPECT_FALSE(cut.hasPendingBytes());
    EXPECT_EQ(cut.staleAtMs(), std::nullopt);
    EXPECT_TRUE(cut.feed(hello.mid(5), 150).isEmpty());
    EXPECT_FALSE(cut.hasPendingBytes());
    EXPECT_EQ(hexList(cut.feed(hello, 300)), std::vector<std::string>{kHello});

    // Silence is measured from the last byte, not the first.
    FrameAssembler trickle;
    const QByteArray reading = readingAt(2, 100);
    for (int i = 0; i < reading.size() - 2; ++i) {
        EXPECT_TRUE(trickle.feed(reading.mid(i, 1), i * 90).isEmpty());
        trickle.expire(i * 90 + 99);
        EXPECT_EQ(trickle.staleAtMs(), i * 90 + 100);
    }
    EXPECT_EQ(hexList(trickle.feed(reading.mid(reading.size() - 2, 1), (reading.size() - 2) * 90)),
              std::vector<std::string>{upToCheck(reading)});
}

} // namespace
