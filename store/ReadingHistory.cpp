/*
 * Merges a patient's overlapping reading files into one list in time order. readReadingHistory
 * reads the folder's files by name and keeps a failure as that file's error; mergeReadingFiles
 * then drops repeats by a packed key and sorts. dated and within return views into readings, not
 * copies: they rely on its sorted order and must not be used after it changes.
 */
#include "store/ReadingHistory.h"

#include "store/Errors.h"
#include "store/InputFile.h"
#include "store/Paths.h"
#include "store/ReadingFile.h"

#include <QDir>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace glucalog {

namespace {

// Time to the second, value and marks in one number: seconds from year 1 to
// 9999 take 39 bits, the value 16, the five marks 5.
quint64 readingKey(const ReadingRecord &r)
{
    // Day 0 is 1899-12-30, so earlier times are negative; 2^37 seconds, about 4,355 years, lifts
    // them above zero back to year 1.
    constexpr qint64 kSecondsBeforeEpoch = qint64(1) << 37;
    // Rounding gives times that differ only by floating-point noise the same key.
    const auto seconds = quint64(std::llround(r.takenAt * 86400.0) + kSecondsBeforeEpoch);
    const quint64 marks = quint64(r.afterMeal != 0) | quint64(r.beforeMeal != 0) << 1 | quint64(r.eating != 0) << 2
                          | quint64(r.controlSolution != 0) << 3 | quint64(r.expired != 0) << 4;
    // The cast to 16 bits keeps a negative value from spilling into the seconds. Value 100 with
    // only the after-meal mark gives 100 * 32 + 1 = 3201 in the low 21 bits.
    return seconds << 21 | quint64(quint16(r.value)) << 5 | marks;
}

} // namespace

Readings ReadingHistory::dated() const
{
    const auto first = std::find_if(readings.begin(), readings.end(), hasValidDate);
    return Readings(readings).subspan(size_t(first - readings.begin()));
}

Readings ReadingHistory::within(DateTime first, DateTime last) const
{
    const Readings all = dated();
    const double from = dt::wholeDays(first);
    // The end is the start of the day after last and is itself excluded: 10.7 to 12.2 covers 10.0
    // up to, but not including, 13.0.
    const double until = dt::wholeDays(last) + 1.0;
    const auto byTime = [](const ReadingRecord &r, double t) { return r.takenAt < t; };
    const auto begin = std::lower_bound(all.begin(), all.end(), from, byTime);
    // Searching from begin gives an empty part, not a negative length, when last lies before
    // first.
    const auto end = std::lower_bound(begin, all.end(), until, byTime);
    return all.subspan(size_t(begin - all.begin()), size_t(end - begin));
}

ReadingHistory mergeReadingFiles(const std::vector<ReadingFileContent> &files)
{
    ReadingHistory history;
    std::vector<ReadingRecord> found;
    std::vector<int> sources;
    QHash<quint64, int> held; // how often the history holds each reading so far
    for (size_t f = 0; f < files.size(); ++f) {
        const ReadingFileContent &content = files[f];
        HistoryFile file{content.path, int(content.records.size()), 0, content.error};
        QHash<quint64, int> inFile;
        inFile.reserve(qsizetype(content.records.size()));
        for (const ReadingRecord &r : content.records) {
            const quint64 key = readingKey(r);
            const int times = ++inFile[key];
            int &kept = held[key];
            // Only copies beyond those already held are added. If the history holds a reading once
            // and this file twice, the first copy is skipped and the second added.
            if (times <= kept)
                continue;
            kept = times;
            ReadingRecord reading = r;
            reading.meterUnit = 0; // a file does not say which unit its meter showed
            found.push_back(reading);
            sources.push_back(int(f));
            ++file.added;
        }
        history.files.push_back(file);
    }

    // Sorts positions, not records, so that readings and sources are rearranged alike. Being
    // stable, the sort leaves readings of the same time in file order.
    std::vector<size_t> order(found.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&found](size_t a, size_t b) { return found[a].takenAt < found[b].takenAt; });
    history.readings.reserve(found.size());
    history.sources.reserve(found.size());
    for (const size_t i : order) {
        history.readings.push_back(found[i]);
        history.sources.push_back(sources[i]);
    }
    return history;
}

ReadingHistory readReadingHistory(const QString &folder)
{
    std::vector<ReadingFileContent> contents;
    if (!folder.isEmpty()) { // "" would be the working folder
        const QStringList names = QDir(folder).entryList({QStringLiteral("*.csv")}, QDir::Files | QDir::Hidden, QDir::Name);
        for (const QString &name : names) {
            ReadingFileContent content;
            content.path = joinPath(folder, name);
            try {
                content.records = readReadingRecords(
                    readInputFile(content.path, kReadingFileCap, QStringLiteral("the reading file")),
                    QDir::toNativeSeparators(content.path));
            } catch (const GlucalogError &e) {
                // One unreadable file does not stop the others; it goes on with no records and its
                // reason.
                content.error = e.message();
            }
            contents.push_back(std::move(content));
        }
    }
    return mergeReadingFiles(contents);
}

} // namespace glucalog
