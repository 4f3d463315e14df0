#pragma once

#include "store/DateTime.h"
#include "store/ReadingSet.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <string>

namespace glucalog::test {

// "53 20 04" -> bytes; anything that is not a hex digit is skipped.
inline QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text));
}

// Bytes -> "53 20 04", for readable failures.
inline std::string hexOf(const QByteArray &bytes)
{
    return bytes.toHex(' ').toUpper().toStdString();
}

// A meter frame as the meter sends it: 53 20 L kind body check AA.
inline QByteArray meterFrame(std::uint8_t kind, const QByteArray &body)
{
    QByteArray f;
    f.append(char(0x53)).append(char(0x20)).append(char(body.size() + 3)).append(char(kind));
    f.append(body);
    std::uint8_t check = kind;
    for (char c : body)
        check ^= static_cast<std::uint8_t>(c);
    f.append(char(check)).append(char(0xAA));
    return f;
}

inline QByteArray helloFrame() { return meterFrame(0x10, hex("30")); }
inline QByteArray endFrame() { return meterFrame(0x10, hex("70")); }
inline QByteArray updateDoneFrame() { return meterFrame(0x10, hex("10")); }
inline QByteArray repeatRequestFrame() { return meterFrame(0x10, hex("50")); }

// Bytes 4..12 of a reading frame given as hex; bytes 13..19 are zero.
inline QByteArray readingFrame(const char *bytes4to12)
{
    QByteArray body = hex(bytes4to12);
    body.append(QByteArray(16 - body.size(), '\0'));
    return meterFrame(0x01, body);
}

// A reading of 2009-03-15 at the given minute with the given value.
inline QByteArray readingAt(int minute, int value)
{
    QByteArray body = hex("00 09 03 0F 0E");
    body.append(char(minute)).append(char(value >> 8)).append(char(value & 0xFF));
    body.append(QByteArray(8, '\0'));
    return meterFrame(0x01, body);
}

// count, then the 3-byte code and 16-byte field as raw bytes.
inline QByteArray headerFrame(int count, const QByteArray &code, const QByteArray &field)
{
    QByteArray body;
    body.append(char(count >> 8)).append(char(count & 0xFF)).append(code).append(field);
    return meterFrame(0x30, body);
}

// A reading record taken at "yyyy-mm-dd HH:MM" with the given value.
inline ReadingRecord recordAt(const char *when, int value)
{
    ReadingRecord r;
    r.takenAt = *dt::parseDateTime(QString::fromLatin1(when));
    r.value = static_cast<std::int16_t>(value);
    return r;
}

// r after change(r), for tables of records that differ in one mark.
template <class Change>
ReadingRecord with(ReadingRecord r, Change change)
{
    change(r);
    return r;
}

} // namespace glucalog::test
