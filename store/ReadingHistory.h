#pragma once

#include "store/ReadingSet.h"

#include <QString>

#include <vector>

namespace glucalog {

// One reading file as a history took it.
struct HistoryFile
{
    QString path;
    int readings = 0; // the records it holds
    int added = 0;    // of those, the ones no file before it held
    QString error;    // why it could not be read; it then adds nothing
};

// A reading file's records, or why it could not be read.
struct ReadingFileContent
{
    QString path;
    std::vector<ReadingRecord> records;
    QString error;
};

// Every reading file of a patient merged into one timeline. Each download holds
// all the meter kept, so the files overlap: readings alike in time, value and
// marks are one reading, whichever files hold it. A file holding one reading
// twice holds two readings (a meter keeps both), so each reading stands as often
// as the file that holds it most often. Not bound to a reading set's size.
struct ReadingHistory
{
    // By time, each reading once; those without a valid date come first.
    std::vector<ReadingRecord> readings;
    // For each reading, its first file's place in files.
    std::vector<int> sources;
    std::vector<HistoryFile> files;

    Readings all() const { return readings; }
    // The readings with a valid date, earliest first.
    Readings dated() const;
    // The dated readings of the whole days of first ... last, both included.
    Readings within(DateTime first, DateTime last) const;
    // Where a part of readings (from dated or within) starts in readings.
    size_t indexOf(Readings part) const { return size_t(part.data() - readings.data()); }
};

// Merges the files in the order given: a reading counts as added by the first
// file that holds it (as often as it holds it).
ReadingHistory mergeReadingFiles(const std::vector<ReadingFileContent> &files);

// The history of the reading files (".csv", any case) of a patient's folder,
// taken by name, which puts the downloads in the order they were made. A file
// that cannot be read is listed with its reason and adds nothing; a folder that
// is not there has no files.
ReadingHistory readReadingHistory(const QString &folder);

} // namespace glucalog
