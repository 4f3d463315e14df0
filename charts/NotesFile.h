#pragma once

#include <QByteArray>
#include <QString>

namespace glucalog {

// The screens that keep notes beside the current reading file.
enum class NotesScreen { Trend, Dot, Pie };

// The notes file extension of a screen and its time scale code (0 24 hour,
// 1 week, 2 period) or, on the pie, its day selection code (0 working,
// 1 non-working, 2 all); empty for any other code.
QString notesExtension(NotesScreen screen, int code);

// The reading file's path with its extension replaced (added when it has none);
// empty when there is no current reading file or no extension for the code, as
// there is then nothing to name the notes after.
QString notesFilePath(const QString &readingFile, NotesScreen screen, int code);

// UTF-16 LE with its byte-order mark, every line followed by CR LF; line ends of
// the text in any convention are converted.
QByteArray encodeNotes(const QString &text);

// Any of the three marked encodings, else 8-bit text; the lines come back
// joined by LF, as the memo holds them.
QString decodeNotes(const QByteArray &bytes);

// The notes of `path`, or an empty text when there is no such file. Throws
// GlucalogError when the file exists but cannot be read.
QString readNotesFile(const QString &path);

// Creates or overwrites `path` in one step; neither it nor its folder may be a
// link (LinkRefused). Throws GlucalogError on failure.
void writeNotesFile(const QString &path, const QString &text);

} // namespace glucalog
