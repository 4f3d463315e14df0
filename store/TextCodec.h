#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace glucalog {

// Decodes a text file's bytes: a UTF-16 LE, UTF-16 BE or UTF-8 byte-order mark
// decides (the mark is not part of the text); without one, valid UTF-8 is read
// as UTF-8 and anything else as Windows-1252.
QString decodeText(const QByteArray &bytes);

// Splits at CR LF, CR or LF. A line end after the last line adds no empty line.
QStringList splitLines(const QString &text);

} // namespace glucalog
