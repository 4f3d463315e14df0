/*
 * Holds the frame codec to exact bytes, with no session or port involved. Host frames are built
 * and compared as hex text, while meter frames come from the support helpers and are decoded into
 * a reading or a header. Both directions share one layout: 0x53, a direction byte (0x10 from the
 * host, 0x20 from the meter), a length byte L, then L bytes of which the last two are the check
 * and a trailing 0xAA. A frame is therefore L + 3 bytes long and its check sits at index L + 1.
 * Most cases are table rows, so a new byte pattern usually needs a row and no new test.
 */
#include "meter/MeterFrame.h"

#include "MeterTestSupport.h"
#include "store/DateTime.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace glucalog;
using namespace glucalog::test;

namespace {

// ---- Host frames -------------------------------------------------------

struct HostFrameCase
{
    const char *name;
    QByteArray built;
    const char *expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of its
// type. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const HostFrameCase &c, std::ostream *os) { *os << c.name; }

class HostFrames : public ::testing::TestWithParam<HostFrameCase> {};

TEST_P(HostFrames, AreByteExact)
{
    EXPECT_EQ(hexOf(GetParam().built), GetParam().expected);
}

// The check is the XOR of the bytes from index 3 up to the check. For the padded clock text that
// is 41^44^41^54^45 = 55, as the zero padding adds nothing. Length 0x13 = 19 covers the command
// byte, 16 text bytes, the check and the trailing byte, so the text is cut or zero-filled to 16.
// The names become part of the test names and must be unique and free of spaces and dashes.
INSTANTIATE_TEST_SUITE_P(
    Codec, HostFrames,
    ::testing::Values(
        HostFrameCase{"StartReply", buildReply(frame::kReplyStart), "53 10 04 10 40 50 AA"},
        HostFrameCase{"AcknowledgeReply", buildReply(frame::kReplyAcknowledge), "53 10 04 10 60 70 AA"},
        HostFrameCase{"RepeatReply", buildReply(frame::kReplyRepeat), "53 10 04 10 50 40 AA"},
        HostFrameCase{"ClockCommand", buildClockCommand("DATE200903151430"),
                      "53 10 13 41 44 41 54 45 32 30 30 39 30 33 31 35 31 34 33 30 5F AA"},
        // The seconds of the clock text are cut off: same frame as above.
        HostFrameCase{"ClockCommandDropsSeconds", buildClockCommand("DATE20090315143045"),
                      "53 10 13 41 44 41 54 45 32 30 30 39 30 33 31 35 31 34 33 30 5F AA"},
        HostFrameCase{"ClockCommandPadsShortText", buildClockCommand("DATE"),
                      "53 10 13 41 44 41 54 45 00 00 00 00 00 00 00 00 00 00 00 00 55 AA"},
        HostFrameCase{"IdentifierCommand", buildIdentifierCommand("ABC", "1234567890123456"),
                      "53 10 16 40 41 42 43 31 32 33 34 35 36 37 38 39 30 31 32 33 34 35 36 06 AA"},
        HostFrameCase{"IdentifierCommandPadsAndCuts", buildIdentifierCommand("A", "12345678901234567"),
                      "53 10 16 40 41 00 00 31 32 33 34 35 36 37 38 39 30 31 32 33 34 35 36 07 AA"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(MeterFrame, IdentifierCommandCarriesCodeAndDigitsInPlace)
{
    // Length byte 0x16 = 22 makes 25 bytes: the code at 4 to 6, the digits at 7 to 22, the check
    // at 23.
    const QByteArray f = buildIdentifierCommand("K7x", "1234567890123456");
    ASSERT_EQ(f.size(), 25);
    EXPECT_EQ(f.mid(4, 3), QByteArray("K7x"));
    EXPECT_EQ(f.mid(7, 16), QByteArray("1234567890123456"));
    EXPECT_EQ(static_cast<quint8>(f.at(23)), frameCheck(f));
    EXPECT_TRUE(hasValidCheck(f));
}

// ---- Check and kinds -----------------------------------------------------

TEST(MeterFrame, HelloPassesCheckAndAlteredCheckFails)
{
    const QByteArray hello = hex("53 20 04 10 30 20 AA");
    // 0x10 ^ 0x30 = 0x20. The trailing 0xAA takes no part in the check.
    EXPECT_EQ(frameCheck(hello), 0x20);
    EXPECT_TRUE(isMeterFrame(hello));
    EXPECT_TRUE(hasValidCheck(hello));
    EXPECT_FALSE(hasValidCheck(hex("53 20 04 10 30 21 AA")));
    // Cut before its check byte: cannot be checked at all.
    EXPECT_FALSE(hasValidCheck(hex("53 20 04 10 30")));
    // Three separate grounds for refusal: cut before the check byte, host direction 0x10, and a
    // length byte below 4.
    EXPECT_FALSE(isMeterFrame(hex("53 20 04 10 30")));
    EXPECT_FALSE(isMeterFrame(hex("53 10 04 10 60 70 AA")));
    EXPECT_FALSE(isMeterFrame(hex("53 20 03 10 30 20 AA")));
}

// The rows stop before the check byte, so the kind must be found without it. For a header byte 3
// is enough, because byte 4 is already the high byte of its reading count. The last three rows
// show that a pair matching no other kind is taken as a reading: 20 30 is no hello although its
// byte 4 is 0x30.
TEST(MeterFrame, KindsByBytesThreeAndFour)
{
    struct Case { const char *bytes; MeterFrameKind kind; };
    const Case cases[] = {
        {"53 20 04 10 30", MeterFrameKind::Hello},
        {"53 20 04 30 00", MeterFrameKind::Header},
        {"53 20 04 30 30", MeterFrameKind::Header},
        {"53 20 04 10 70", MeterFrameKind::End},
        {"53 20 04 10 10", MeterFrameKind::UpdateDone},
        {"53 20 04 10 50", MeterFrameKind::RepeatRequest},
        {"53 20 04 10 40", MeterFrameKind::Reading},
        {"53 20 04 10 00", MeterFrameKind::Reading},
        {"53 20 04 20 30", MeterFrameKind::Reading},
    };
    for (const Case &c : cases)
        EXPECT_EQ(meterFrameKind(hex(c.bytes)), c.kind) << c.bytes;
}

// ---- Reading decode ----------------------------------------------------

struct ReadingCase
{
    const char *name;
    // In order: a byte with the unit bit, year, month, day, hour, minute, the value high byte
    // first, and a byte with the marks.
    const char *bytes4to12;
    int value;
    int eating, afterMeal, beforeMeal, controlSolution, expired, meterUnit;
};

void PrintTo(const ReadingCase &c, std::ostream *os) { *os << c.name; }

class ReadingDecode : public ::testing::TestWithParam<ReadingCase> {};

TEST_P(ReadingDecode, ValueAndMarks)
{
    const ReadingCase &c = GetParam();
    const DecodedReading d = decodeReading(readingFrame(c.bytes4to12));
    // An ASSERT, since comparing the date of a reading that has none would say nothing.
    ASSERT_FALSE(d.dateInvalid);
    EXPECT_DOUBLE_EQ(d.record.takenAt, *dt::encode(2009, 3, 15, 14, 30));
    EXPECT_EQ(d.record.value, c.value);
    EXPECT_EQ(d.record.eating, c.eating);
    EXPECT_EQ(d.record.afterMeal, c.afterMeal);
    EXPECT_EQ(d.record.beforeMeal, c.beforeMeal);
    EXPECT_EQ(d.record.controlSolution, c.controlSolution);
    EXPECT_EQ(d.record.expired, c.expired);
    EXPECT_EQ(d.record.meterUnit, c.meterUnit);
}

// The value is a signed 16-bit number held within 9 to 601, where the two ends stand for below 10
// and above 600. 02 59 is 601 and stays, 7F FF is cut down to 601, and 80 00 is negative and
// becomes 9. FF FF (-1) alone marks a meal event, while FF FE (-2) is just a low value. F7 and CC
// set the bits that carry no mark, so they must leave all the flags at 0.
INSTANTIATE_TEST_SUITE_P(
    Codec, ReadingDecode,
    ::testing::Values(
        //           name              A  yy mm dd hh mi vH vL B     v  eat aft bef ctl exp unit
        ReadingCase{"Plain123",       "00 09 03 0F 0E 1E 00 7B 00", 123, 0, 0, 0, 0, 0, 0},
        ReadingCase{"Exactly600",     "00 09 03 0F 0E 1E 02 58 00", 600, 0, 0, 0, 0, 0, 0},
        ReadingCase{"HiAt601",        "00 09 03 0F 0E 1E 02 59 00", 601, 0, 0, 0, 0, 0, 0},
        ReadingCase{"HiAbove601",     "00 09 03 0F 0E 1E 7F FF 00", 601, 0, 0, 0, 0, 0, 0},
        ReadingCase{"Exactly10",      "00 09 03 0F 0E 1E 00 0A 00", 10, 0, 0, 0, 0, 0, 0},
        ReadingCase{"LoAt9",          "00 09 03 0F 0E 1E 00 09 00", 9, 0, 0, 0, 0, 0, 0},
        ReadingCase{"LoAtZero",       "00 09 03 0F 0E 1E 00 00 00", 9, 0, 0, 0, 0, 0, 0},
        ReadingCase{"NegativeIsLo",   "00 09 03 0F 0E 1E 80 00 00", 9, 0, 0, 0, 0, 0, 0},
        ReadingCase{"FFFEIsLoNotMeal","00 09 03 0F 0E 1E FF FE 00", 9, 0, 0, 0, 0, 0, 0},
        ReadingCase{"FFFFIsMealEvent","00 09 03 0F 0E 1E FF FF 00", 9, 1, 0, 0, 0, 0, 0},
        ReadingCase{"BothMealMarks",  "00 09 03 0F 0E 1E 00 7B 30", 123, 0, 1, 1, 0, 0, 0},
        ReadingCase{"ControlAndExpired","00 09 03 0F 0E 1E 00 7B 03", 123, 0, 0, 0, 1, 1, 0},
        ReadingCase{"UnusedBitsIgnored","F7 09 03 0F 0E 1E 00 7B CC", 123, 0, 0, 0, 0, 0, 0},
        ReadingCase{"MeterUnitMmol",  "08 09 03 0F 0E 1E 00 7B 00", 123, 0, 0, 0, 0, 0, 1}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(MeterFrame, InvalidReadingDateGivesNoValidDateButKeepsTheRest)
{
    struct Case { const char *bytes4to12; };
    const Case cases[] = {
        {"00 09 0D 0F 0E 1E 00 7B 10"}, // month 13
        {"00 09 00 0F 0E 1E 00 7B 10"}, // month 0
        {"00 09 02 1D 0E 1E 00 7B 10"}, // 29 February 2009
        {"00 09 02 1E 0E 1E 00 7B 10"}, // 30 February
        {"00 09 03 0F 18 1E 00 7B 10"}, // hour 24
        {"00 09 03 0F 19 1E 00 7B 10"}, // hour 25
        {"00 09 03 0F 0E 3C 00 7B 10"}, // minute 60
    };
    for (const Case &c : cases) {
        const DecodedReading d = decodeReading(readingFrame(c.bytes4to12));
        // The flag and the record have to agree: a caller that looks at the record alone must also
        // see that there is no date.
        EXPECT_TRUE(d.dateInvalid) << c.bytes4to12;
        EXPECT_FALSE(hasValidDate(d.record)) << c.bytes4to12;
        // A bad date must not cost the value or the marks. 00 7B is 123 and mark byte 0x10 is
        // before-meal alone.
        EXPECT_EQ(d.record.value, 123) << c.bytes4to12;
        EXPECT_EQ(d.record.beforeMeal, 1) << c.bytes4to12;
        EXPECT_EQ(d.record.afterMeal, 0) << c.bytes4to12;
    }

    // Year byte 255 is 2255, still a date.
    const DecodedReading late = decodeReading(readingFrame("00 FF 0C 1F 17 3B 00 7B 00"));
    ASSERT_FALSE(late.dateInvalid);
    EXPECT_DOUBLE_EQ(late.record.takenAt, *dt::encode(2255, 12, 31, 23, 59));
}

// ---- Header decode -----------------------------------------------------

struct HeaderCase
{
    const char *name;
    QByteArray frame;
    int count;
    const char *code;
    const char *field;
    // False as soon as one byte of the part is 0xAA, even when the others are readable.
    bool codeSet;
    bool identifierSet;
};

void PrintTo(const HeaderCase &c, std::ostream *os) { *os << c.name; }

class HeaderDecode : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderDecode, FieldsAndUnsetFlags)
{
    const HeaderCase &c = GetParam();
    const MeterHeader h = decodeHeader(c.frame);
    EXPECT_EQ(h.readingCount, c.count);
    EXPECT_EQ(h.identifyCode.toStdString(), c.code);
    EXPECT_EQ(h.meterIdField.toStdString(), c.field);
    EXPECT_EQ(h.codeSet, c.codeSet);
    EXPECT_EQ(h.identifierSet, c.identifierSet);
}

const QByteArray kDigits("1234567890123456");

// The count is the two bytes from index 4, high byte first and unsigned: 01 F4 is 500, FF FF is
// 65535. Only 0xAA itself means unset; its neighbours 0xA9 and 0xAB turn into '0' and leave the
// flag true. The short frame has length 7, so its check is at index 8, right where the third code
// byte would be, and the code reads "AB0".
INSTANTIATE_TEST_SUITE_P(
    Codec, HeaderDecode,
    ::testing::Values(
        HeaderCase{"AllSet", headerFrame(3, "ABC", kDigits), 3, "ABC", "1234567890123456", true, true},
        HeaderCase{"Count500", headerFrame(0x01F4, "ABC", kDigits), 500, "ABC", "1234567890123456", true, true},
        HeaderCase{"CountIsUnsigned", headerFrame(0xFFFF, "ABC", kDigits), 65535, "ABC", "1234567890123456", true, true},
        HeaderCase{"IdentifierAllAA", headerFrame(3, "ABC", QByteArray(16, char(0xAA))),
                   3, "ABC", "0000000000000000", true, false},
        HeaderCase{"OneAAAmongDigits", headerFrame(3, "ABC", hex("31 32 33 34 35 36 37 38 39 30 31 32 33 34 35 AA")),
                   3, "ABC", "1234567890123450", true, false},
        HeaderCase{"CodeAllAA", headerFrame(3, QByteArray(3, char(0xAA)), kDigits),
                   3, "000", "1234567890123456", false, true},
        HeaderCase{"HighBytesBecomeZeroButStaySet",
                   headerFrame(3, hex("80 42 FF"), hex("31 32 33 34 AB 36 37 38 39 30 31 32 33 34 35 A9")),
                   3, "0B0", "1234067890123450", true, true},
        // Short frame: bytes from its check on are not data and count as unset.
        HeaderCase{"ShortFrame", meterFrame(0x30, hex("00 05 41 42")), 5, "AB0", "0000000000000000", false, false}),
    [](const auto &info) { return std::string(info.param.name); });

// The code and field become folder and file names: nothing but ASCII letters
// and digits may come through.
TEST(MeterFrame, UnsafeHeaderBytesBecomeZero)
{
    const QByteArray unsafeField = hex("2F 5C 2E 2E 00 20 2D 7F 0A 3A 2A 3F 61 5A 7A 39"); // / \ . . NUL SP - DEL LF : * ? a Z z 9
    const MeterHeader h = decodeHeader(headerFrame(1, hex("2E 2F 41"), unsafeField));
    // 2E and 2F are replaced one for one, so the text keeps its length and the 'A' its place.
    EXPECT_EQ(h.identifyCode.toStdString(), "00A");
    EXPECT_EQ(h.meterIdField.toStdString(), "000000000000aZz9");
    EXPECT_TRUE(h.codeSet);
    EXPECT_TRUE(h.identifierSet);

    // 0xAA among unsafe bytes still marks the field unset.
    const MeterHeader unset = decodeHeader(headerFrame(1, hex("2E AA 41"), unsafeField));
    // 0x2E and 0xAA both read as '0', so the text cannot tell unset from replaced; the flag has
    // to.
    EXPECT_EQ(unset.identifyCode.toStdString(), "00A");
    EXPECT_FALSE(unset.codeSet);
    EXPECT_TRUE(unset.identifierSet);
}

TEST(MeterFrame, PatientIdentifierGroupsFieldInFours)
{
    EXPECT_EQ(patientIdentifierFromField("1234567890123456").toStdString(), "1234-5678-9012-3456");
    EXPECT_EQ(patientIdentifierFromField("0000000000000000").toStdString(), "0000-0000-0000-0000");
}

} // namespace
