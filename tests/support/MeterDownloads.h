#pragma once

#include "store/Paths.h"
#include "store/ReadingFile.h"

#include <QFile>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace glucalog::test {

// A meter used every day for years and downloaded now and then: each download
// holds the newest readings the meter kept (a reading set's worth), so the
// downloads overlap as a patient's reading files do.
struct MeterDownloads
{
    std::vector<ReadingRecord> measured;  // everything, oldest first
    std::vector<std::unique_ptr<ReadingSet>> downloads;
    std::vector<DateTime> downloadedAt;
};

// perDay (at most 8) readings a day from firstDay on for days days, at fixed
// times with meal marks where they fall and values from a fixed sequence (a Hi and a Lo
// now and then); a download every `every` days and on the last day.
inline MeterDownloads meterDownloads(DateTime firstDay, int days, int perDay, int every)
{
    static const int kMinutes[] = {3 * 60, 7 * 60, 9 * 60 + 30, 12 * 60, 14 * 60, 18 * 60, 20 * 60 + 15, 22 * 60 + 30};
    MeterDownloads m;
    std::uint32_t state = 12345;
    const auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return int((state >> 16) % 1000);
    };
    for (int d = 0; d < days; ++d) {
        const DateTimeParts day = dt::decode(firstDay + d);
        for (int i = 0; i < perDay; ++i) {
            ReadingRecord r;
            // As a reading file gives it back.
            r.takenAt = *dt::encode(day.year, day.month, day.day, kMinutes[i % 8] / 60, kMinutes[i % 8] % 60);
            const int roll = next();
            r.value = std::int16_t(roll == 0 ? 9 : roll == 999 ? 601 : 55 + roll % 260);
            const int slot = i % 8;
            r.beforeMeal = slot == 1 || slot == 3 || slot == 5;
            r.afterMeal = slot == 2 || slot == 4 || slot == 6;
            m.measured.push_back(r);
        }
        if ((d + 1) % every != 0 && d + 1 != days)
            continue;
        const DateTime at = firstDay + d + 23.5 / 24.0;
        auto set = std::make_unique<ReadingSet>();
        std::vector<ReadingRecord> kept;
        for (const ReadingRecord &r : m.measured) {
            if (r.takenAt <= at)
                kept.push_back(r);
        }
        const size_t from = kept.size() > size_t(ReadingSet::kCapacity) ? kept.size() - ReadingSet::kCapacity : 0;
        for (size_t i = from; i < kept.size(); ++i)
            set->records[size_t(set->count++)] = kept[i];
        set->recomputeFirstLast(at);
        m.downloads.push_back(std::move(set));
        m.downloadedAt.push_back(at);
    }
    return m;
}

// Files each download as a reading file of its period in folder.
inline void writeDownloads(const MeterDownloads &m, const QString &folder)
{
    for (size_t i = 0; i < m.downloads.size(); ++i) {
        QFile file(joinPath(folder, readingFileName(*m.downloads[i], m.downloadedAt[i])));
        const QByteArray content = formatReadingFile(*m.downloads[i]);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
            std::abort();
        }
    }
}

} // namespace glucalog::test
