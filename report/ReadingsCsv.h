#pragma once

#include "store/ReadingSet.h"

#include <QString>
#include <QStringList>

namespace glucalog {

// A field as RFC 4180 writes it: quoted, with quotes doubled, when it holds a
// comma, a quote or a line break.
QString csvField(const QString &text);
// Fields joined by commas, ended by CR LF.
QString csvRow(const QStringList &fields);

// The readings as CSV for spreadsheets: a header row, then one row per record
// with number, ISO date, HH:MM, mg/dL, mmol/L (one decimal), flag Hi/Lo, the
// meal mark and the note. Hi, Lo and meal events leave the glucose columns empty.
QString readingsCsv(Readings readings);
inline QString readingsCsv(const ReadingSet &set) { return readingsCsv(readingsOf(set)); }

// Writes readingsCsv(set) as UTF-8, whole or not at all. Throws GlucalogError.
void saveReadingsCsv(Readings readings, const QString &path);
inline void saveReadingsCsv(const ReadingSet &set, const QString &path) { saveReadingsCsv(readingsOf(set), path); }

// "<identifier>_<name>_<first day>_<last day>.csv", days as yyyy-mm-dd.
QString readingsCsvFileName(const QString &patientId, const QString &name, DateTime first, DateTime last);
inline QString readingsCsvFileName(const QString &patientId, const QString &name, const ReadingSet &set)
{
    return readingsCsvFileName(patientId, name, set.firstDateTime, set.lastDateTime);
}

} // namespace glucalog
