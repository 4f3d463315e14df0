#pragma once

#include "store/ReadingSet.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace glucalog {

class TextTable;

// One line of a reading file, 51 characters without the CR LF:
// "yyyy-mm-dd HH:MM,   123,  AFTER,                   ".
QByteArray formatReadingLine(const ReadingRecord &record);

// "yyyymmdd_yyyymmdd.csv": first is the earlier of now and the earliest reading,
// last the day of the latest reading (18991230 when the set is empty). Readings
// without a valid date are left out.
QString readingFileName(const ReadingSet &set, DateTime now);

// The content of a reading file: records 0 ... count - 1, a line each, CR LF after each.
QByteArray formatReadingFile(const ReadingSet &set);

// Writes records 0 ... count - 1 into the folder of path under readingFileName();
// the file name part of path is not used. A file of that name is replaced only
// when the set holds every reading of it (the same meter downloaded again);
// otherwise it stays, and the set goes to the period's next free name,
// "<first>_<last>_2.csv" and on. Saves into one folder at once take turns
// (FolderLock), so neither set is lost. Neither the file nor its folder may be
// a link (LinkRefused). Returns the path actually written, or the empty text
// for an empty path. The file is replaced whole or not at all; failures throw
// GlucalogError.
QString writeReadingFile(const ReadingSet &set, const QString &path, DateTime now);

// True for a name that writeReadingFile gives a set beside another file of its
// period: "<first>_<last>_<n>.csv".
bool isSecondReadingFile(const QString &path);

struct ReadingFileLoad
{
    int linesNotLoaded = 0; // lines past the set's capacity
};

// Replaces the set's content with the file's lines. All or nothing: a line that
// does not read leaves the set untouched and throws GlucalogError naming the file
// and the line. Only the first 500 lines are taken; the rest are counted.
// An empty path does nothing.
ReadingFileLoad readReadingFile(ReadingSet &set, const QString &path);
// The same from the file's bytes; fileName names the file in the messages.
ReadingFileLoad readReadingBytes(ReadingSet &set, const QByteArray &bytes, const QString &fileName);
// Every line of a reading file's bytes as a record, in file order, however many
// there are; throws as readReadingBytes does.
std::vector<ReadingRecord> readReadingRecords(const QByteArray &bytes, const QString &fileName);

// The message for a load that had to leave lines out (empty when none).
QString linesNotLoadedMessage(const ReadingFileLoad &load);

// Files the reading set in the patient's folder under the save folder and
// returns the path written. recomputeFirstLast is the save action's extra step
// (the logbook's save relies on the last fill instead).
QString saveReadingSetForPatient(ReadingSet &set, const QString &patientId,
                                 const QString &patientName, const QString &saveFolder,
                                 const TextTable &texts, DateTime now, bool recomputeFirstLast);

} // namespace glucalog
