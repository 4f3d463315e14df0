#pragma once

#include "store/ReadingSet.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace glucalog {

// Frame layout (positions from 0): 0x53, direction, L, kind, body up to
// byte L, check of bytes 3..L at L + 1, a trailing byte at L + 2 (0xAA in
// every frame we send). A whole frame is L + 3 bytes.
namespace frame {

constexpr std::uint8_t kStart = 0x53;
constexpr std::uint8_t kFromMeter = 0x20;
constexpr std::uint8_t kFromHost = 0x10;
constexpr std::uint8_t kTrailer = 0xAA;
constexpr std::uint8_t kUnsetByte = 0xAA; // the meter fills fields without data with it

// Meter frames we accept: L from 4 to 29, so at most 32 bytes.
constexpr int kMinLength = 4;
constexpr int kMaxLength = 29;
constexpr int kMaxFrameSize = kMaxLength + 3;

// Reply codes.
constexpr std::uint8_t kReplyStart = 0x40;
constexpr std::uint8_t kReplyAcknowledge = 0x60;
constexpr std::uint8_t kReplyRepeat = 0x50;

// Meter write kinds.
constexpr int kWriteKindIdentifier = 0;
constexpr int kWriteKindClock = 1;

constexpr int kIdentifyCodeWidth = 3;
constexpr int kMeterIdFieldWidth = 16;
constexpr int kClockTextWidth = 16;

} // namespace frame

enum class MeterFrameKind {
    Hello,         // 10 30
    Header,        // 30 xx
    End,           // 10 70
    UpdateDone,    // 10 10
    RepeatRequest, // 10 50
    Reading,       // everything else
};

// Bytes 3 and 4 of a checked meter frame decide its kind.
MeterFrameKind meterFrameKind(const QByteArray &frame);

// Exclusive or of bytes 3..L (L = byte 2); bytes the buffer does not hold count as 0.
std::uint8_t frameCheck(const QByteArray &frame);
// True when the frame holds its check byte at L + 1 and it matches frameCheck.
bool hasValidCheck(const QByteArray &frame);
// Starts 53 20, L lies within 4..29 and the buffer reaches the check byte.
bool isMeterFrame(const QByteArray &frame);

// 53 10 04 10 r (r ^ 0x10) AA.
QByteArray buildReply(std::uint8_t code);
// 22 bytes: 53 10 13 41, 16 bytes of clock text, check, AA. A longer text is cut
// to 16 characters (so seconds never go out); a shorter one is padded with 0x00.
QByteArray buildClockCommand(const QString &clockText);
// 25 bytes: 53 10 16 40, 3-byte identify code, 16-byte meter identifier field,
// check, AA. Both fields are cut or padded with 0x00 to their width.
// Text goes out as Latin-1 single bytes.
QByteArray buildIdentifierCommand(const QString &identifyCode, const QString &meterIdField);

struct DecodedReading
{
    ReadingRecord record;
    // Bytes 5..9 did not form a valid date and time: the caller shows " : Error!".
    // The reading is stored all the same, at kNoValidDate, never at the date an
    // earlier reading left in its place.
    bool dateInvalid = false;
};

// Bytes 4..12 of a reading frame. Values above 600 become 601, below 10
// become 9; FF FF is a meal event (eating mark, value 9). Body bytes a short
// frame does not hold (beyond L) read as 0.
DecodedReading decodeReading(const QByteArray &frame);

struct MeterHeader
{
    int readingCount = 0;     // bytes 4-5, big-endian unsigned
    QString identifyCode;     // bytes 6-8, always 3 characters
    QString meterIdField;     // bytes 9-24, always 16 characters
    bool codeSet = false;     // no byte of the code was 0xAA
    bool identifierSet = false; // no byte of the field was 0xAA
};

// The code and field end up in folder and file names, so every byte that is
// not an ASCII letter or digit becomes "0". 0xAA also marks its field unset.
// Bytes a short frame does not hold (beyond L) count as unset.
MeterHeader decodeHeader(const QByteArray &frame);

// "1234567890123456" -> "1234-5678-9012-3456".
QString patientIdentifierFromField(const QString &meterIdField);

// ---- The meter's side, for the simulator and tests ----------------------

namespace frame {
// Any kind byte that is not a named one makes a reading frame; ours is 0x01.
constexpr std::uint8_t kReadingKind = 0x01;
} // namespace frame

// 53 20 L kind body check AA, L = body size + 3.
QByteArray buildMeterFrame(std::uint8_t kind, const QByteArray &body);
QByteArray buildHelloFrame();         // 53 20 04 10 30 20 AA
QByteArray buildEndFrame();           // 53 20 04 10 70 60 AA
QByteArray buildUpdateDoneFrame();    // 53 20 04 10 10 00 AA
QByteArray buildRepeatRequestFrame(); // 53 20 04 10 50 40 AA
// 27 bytes. Code and field are raw bytes cut to 3 and 16; a shorter one is
// filled up with 0xAA, as the meter fills what it holds no data for, so an
// empty code or field reads as unset.
QByteArray buildHeaderFrame(int readingCount, const QByteArray &identifyCode,
                            const QByteArray &meterIdField);
// 22 bytes that decodeReading turns back into the record (values 9...601).
// An eating record goes out as FF FF. Years outside 2000...2255 are clamped
// to what the year byte holds.
QByteArray buildReadingFrame(const ReadingRecord &record);

} // namespace glucalog
