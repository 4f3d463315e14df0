/*
 * Translates between raw frame bytes and the values they carry, in both directions. Every frame
 * built here, the host's replies and commands as well as the meter's own frames, goes through
 * buildFrame(), which sets the length and the check. On the way in, isMeterFrame() and
 * hasValidCheck() judge a frame, meterFrameKind() tells which decoder fits, and decodeHeader() or
 * decodeReading() picks out the fields. The functions share no state, and the decoders do not
 * verify the frame themselves.
 */
#include "meter/MeterFrame.h"

#include "store/DateTime.h"

#include <algorithm>

namespace glucalog {

namespace {

// An index outside the array yields the missing value, so a short frame decodes to defaults
// instead of being read past its end.
std::uint8_t byteAt(const QByteArray &bytes, int index, std::uint8_t missing = 0)
{
    return index >= 0 && index < bytes.size() ? static_cast<std::uint8_t>(bytes.at(index)) : missing;
}

// Body bytes of a meter frame end at L: the check and what follows are not data.
std::uint8_t bodyByte(const QByteArray &bytes, int index, std::uint8_t missing = 0)
{
    return index <= byteAt(bytes, 2) ? byteAt(bytes, index, missing) : missing;
}

// Start, direction, L, kind byte, the body, check, trailer; L counts kind,
// body, check and trailer.
QByteArray buildFrame(std::uint8_t direction, std::uint8_t kind, const QByteArray &body)
{
    QByteArray out;
    out.reserve(body.size() + 6);
    out.append(char(frame::kStart));
    out.append(char(direction));
    // A one-byte body gives L = 4: kind at byte 3, body at 4, check at 5, trailer at 6. L must be
    // in place before frameCheck() runs, because that reads it to know where to stop.
    out.append(char(body.size() + 3));
    out.append(char(kind));
    out.append(body);
    out.append(char(frameCheck(out)));
    out.append(char(frame::kTrailer));
    return out;
}

QByteArray buildHostFrame(std::uint8_t kind, const QByteArray &body)
{
    return buildFrame(frame::kFromHost, kind, body);
}

// Cuts longer text and pads shorter text with zero bytes, so a field after this one keeps its
// offset whatever the text's length.
QByteArray fixedWidth(const QString &text, int width)
{
    QByteArray bytes = text.toLatin1().left(width);
    bytes.append(QByteArray(width - bytes.size(), '\0'));
    return bytes;
}

bool isAsciiLetterOrDigit(std::uint8_t b)
{
    return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

// Copies width bytes from the frame; returns whether none was 0xAA.
bool decodeField(const QByteArray &frameBytes, int from, int width, QString &out)
{
    bool set = true;
    out.clear();
    out.reserve(width);
    for (int i = from; i < from + width; ++i) {
        // A byte beyond the body counts as unset too, so a truncated field returns false yet still
        // yields width characters. Other bytes that are neither letter nor digit also become '0',
        // but leave the result true.
        const std::uint8_t b = bodyByte(frameBytes, i, frame::kUnsetByte);
        if (b == frame::kUnsetByte)
            set = false;
        out.append(isAsciiLetterOrDigit(b) ? QChar(char16_t(b)) : QChar(u'0'));
    }
    return set;
}

} // namespace

// Looks at bytes 3 and 4 only. Whatever matches no other case is a Reading, including kind 0x10
// with an unlisted byte 4.
MeterFrameKind meterFrameKind(const QByteArray &frameBytes)
{
    const std::uint8_t kind = byteAt(frameBytes, 3);
    const std::uint8_t sub = byteAt(frameBytes, 4);
    if (kind == 0x30)
        return MeterFrameKind::Header;
    if (kind == 0x10) {
        switch (sub) {
        case 0x30: return MeterFrameKind::Hello;
        case 0x70: return MeterFrameKind::End;
        case 0x10: return MeterFrameKind::UpdateDone;
        case 0x50: return MeterFrameKind::RepeatRequest;
        default: break;
        }
    }
    return MeterFrameKind::Reading;
}

// XOR of bytes 3 to L; start, direction and length are not covered. A hello frame has 0x10 and
// 0x30 there, so its check is 0x20.
std::uint8_t frameCheck(const QByteArray &frameBytes)
{
    const int length = byteAt(frameBytes, 2);
    std::uint8_t check = 0;
    for (int i = 3; i <= length; ++i)
        check ^= byteAt(frameBytes, i);
    return check;
}

bool hasValidCheck(const QByteArray &frameBytes)
{
    const int length = byteAt(frameBytes, 2);
    // The size is tested first because byteAt() gives 0 for a missing check byte, which would
    // match a frame whose XOR happens to be 0.
    return frameBytes.size() > length + 1 && byteAt(frameBytes, length + 1) == frameCheck(frameBytes);
}

// Tests start, direction, length range and size, but not the check: a damaged frame can pass here
// and still fail hasValidCheck().
bool isMeterFrame(const QByteArray &frameBytes)
{
    if (byteAt(frameBytes, 0) != frame::kStart || byteAt(frameBytes, 1) != frame::kFromMeter)
        return false;
    const int length = byteAt(frameBytes, 2);
    return length >= frame::kMinLength && length <= frame::kMaxLength
           && frameBytes.size() > length + 1;
}

QByteArray buildReply(std::uint8_t code)
{
    return buildHostFrame(0x10, QByteArray(1, char(code)));
}

QByteArray buildClockCommand(const QString &clockText)
{
    return buildHostFrame(0x41, fixedWidth(clockText, frame::kClockTextWidth));
}

QByteArray buildIdentifierCommand(const QString &identifyCode, const QString &meterIdField)
{
    return buildHostFrame(0x40, fixedWidth(identifyCode, frame::kIdentifyCodeWidth)
                                    + fixedWidth(meterIdField, frame::kMeterIdFieldWidth));
}

DecodedReading decodeReading(const QByteArray &frameBytes)
{
    DecodedReading out;
    // The year byte counts from 2000, so 24 means 2024. If the parts make no date, the record gets
    // kNoValidDate and dateInvalid is set; the other fields are decoded all the same.
    const auto taken = dt::encode(2000 + bodyByte(frameBytes, 5), bodyByte(frameBytes, 6),
                                  bodyByte(frameBytes, 7), bodyByte(frameBytes, 8),
                                  bodyByte(frameBytes, 9));
    out.dateInvalid = !taken.has_value();
    out.record.takenAt = taken.value_or(kNoValidDate);

    const std::uint8_t hi = bodyByte(frameBytes, 10);
    const std::uint8_t lo = bodyByte(frameBytes, 11);
    // High byte first, read as signed 16 bits: 0x00 0x78 is 120, and 0xFF 0xFF is -1. The eating
    // mark is taken from the raw bytes, not from the value heldGlucose() returns.
    const int value = static_cast<std::int16_t>(static_cast<std::uint16_t>((hi << 8) | lo));
    out.record.eating = (hi == 0xFF && lo == 0xFF) ? 1 : 0;
    out.record.value = static_cast<std::int16_t>(heldGlucose(value));

    const std::uint8_t marks = bodyByte(frameBytes, 12);
    out.record.afterMeal = (marks >> 5) & 1;
    out.record.beforeMeal = (marks >> 4) & 1;
    out.record.controlSolution = (marks >> 1) & 1;
    out.record.expired = marks & 1;
    out.record.meterUnit = (bodyByte(frameBytes, 4) >> 3) & 1;
    return out;
}

MeterHeader decodeHeader(const QByteArray &frameBytes)
{
    MeterHeader out;
    // High byte first: 0x01 0x2C announces 300 readings. The fields follow without separators, so
    // the fixed offset 9 below depends on the width of the identify code that starts at 6.
    out.readingCount = (bodyByte(frameBytes, 4) << 8) | bodyByte(frameBytes, 5);
    out.codeSet = decodeField(frameBytes, 6, frame::kIdentifyCodeWidth, out.identifyCode);
    out.identifierSet = decodeField(frameBytes, 9, frame::kMeterIdFieldWidth, out.meterIdField);
    return out;
}

// "0123456789ABCDEF" becomes "0123-4567-89AB-CDEF". A shorter field leaves the last groups empty
// but keeps all three dashes.
QString patientIdentifierFromField(const QString &meterIdField)
{
    return QStringLiteral("%1-%2-%3-%4")
        .arg(meterIdField.mid(0, 4), meterIdField.mid(4, 4), meterIdField.mid(8, 4),
             meterIdField.mid(12, 4));
}

QByteArray buildMeterFrame(std::uint8_t kind, const QByteArray &body)
{
    return buildFrame(frame::kFromMeter, kind, body);
}

QByteArray buildHelloFrame() { return buildMeterFrame(0x10, QByteArray(1, char(0x30))); }
QByteArray buildEndFrame() { return buildMeterFrame(0x10, QByteArray(1, char(0x70))); }
QByteArray buildUpdateDoneFrame() { return buildMeterFrame(0x10, QByteArray(1, char(0x10))); }
QByteArray buildRepeatRequestFrame() { return buildMeterFrame(0x10, QByteArray(1, char(0x50))); }

QByteArray buildHeaderFrame(int readingCount, const QByteArray &identifyCode,
                            const QByteArray &meterIdField)
{
    // Pads with the unset byte, not with zeros as fixedWidth() does, so decodeHeader() reports a
    // short or empty field as not set.
    const auto filled = [](const QByteArray &bytes, int width) {
        QByteArray out = bytes.left(width);
        out.append(QByteArray(width - out.size(), char(frame::kUnsetByte)));
        return out;
    };
    QByteArray body;
    body.append(char((readingCount >> 8) & 0xFF));
    body.append(char(readingCount & 0xFF));
    body.append(filled(identifyCode, frame::kIdentifyCodeWidth));
    body.append(filled(meterIdField, frame::kMeterIdFieldWidth));
    return buildMeterFrame(0x30, body);
}

QByteArray buildReadingFrame(const ReadingRecord &record)
{
    const DateTimeParts parts = dt::decode(record.takenAt);
    // An eating record is sent as 0xFFFF whatever value it holds, the pattern decodeReading()
    // recognises; the value itself is not transmitted.
    const std::uint16_t value = record.eating ? 0xFFFF : static_cast<std::uint16_t>(record.value);
    std::uint8_t marks = 0;
    if (record.afterMeal)
        marks |= 0x20;
    if (record.beforeMeal)
        marks |= 0x10;
    if (record.controlSolution)
        marks |= 0x02;
    if (record.expired)
        marks |= 0x01;

    QByteArray body(16, '\0'); // bytes 4..19; 13..19 are not used
    // body[n] is frame byte n + 4, so these indexes must stay in step with decodeReading(): the
    // unit is bit 3 of byte 4, the year is byte 5, the marks are byte 12.
    body[0] = char(record.meterUnit ? 0x08 : 0x00);
    // The year has to fit one byte: 1999 is sent as 0 and reads back as 2000.
    body[1] = char(std::clamp(parts.year - 2000, 0, 255));
    body[2] = char(parts.month);
    body[3] = char(parts.day);
    body[4] = char(parts.hour);
    body[5] = char(parts.minute);
    body[6] = char(value >> 8);
    body[7] = char(value & 0xFF);
    body[8] = char(marks);
    return buildMeterFrame(frame::kReadingKind, body);
}

} // namespace glucalog
