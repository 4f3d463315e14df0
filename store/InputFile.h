#pragma once

#include <QByteArray>
#include <QString>

namespace glucalog {

// How much each kind of outside file may hold: far more than the program ever
// writes into one, little enough to read whole.
constexpr qint64 kReadingFileCap = 1 << 20;  // 500 readings of 53 bytes
constexpr qint64 kIniFileCap = 1 << 20;      // settings and patient files
constexpr qint64 kLanguageFileCap = 4 << 20; // a few hundred lines in any script
constexpr qint64 kNotesFileCap = 4 << 20;

// Reads a file given from outside whole. Only a regular file is read (a link to
// one too): a folder, a device, a pipe or a socket is refused at once, without
// waiting for a writer, and so is a file larger than cap. Throws GlucalogError
// "Could not read <what> "<file>": <reason>", naming the limit when it is the size.
QByteArray readInputFile(const QString &path, qint64 cap, const QString &what);

} // namespace glucalog
