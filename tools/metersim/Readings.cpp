#include "tools/metersim/Readings.h"

#include "store/DateTime.h"
#include "store/ReadingFile.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace glucalog::metersim {

std::vector<ReadingRecord> generateReadings(int count, DateTime lastDay)
{
    constexpr int kDays = 28;
    const DateTime firstDay = std::floor(lastDay) - (kDays - 1);
    // The index of the first reading on day d: the days share the readings evenly.
    const auto firstOnDay = [count](int d) { return int((qint64(d) * count + kDays - 1) / kDays); };
    std::vector<ReadingRecord> out;
    out.reserve(static_cast<size_t>(count));
    std::uint32_t seed = 20090101;
    int value = 140;
    for (int i = 0; i < count; ++i) {
        const int day = int(qint64(i) * kDays / count);
        const int slot = i - firstOnDay(day);
        const int perDay = firstOnDay(day + 1) - firstOnDay(day);
        // From 7:00 on, spread over the waking hours, a few minutes off the hour.
        const int minute = 7 * 60 + slot * 16 * 60 / perDay + (i * 7) % 10;
        ReadingRecord r;
        r.takenAt = firstDay + day + *dt::encodeTime(minute / 60, minute % 60);

        // A bounded random walk looks more like a patient than white noise.
        seed = seed * 1103515245u + 12345u;
        value += static_cast<int>((seed >> 16) % 61) - 30;
        value = std::clamp(value, 45, 380);
        r.value = static_cast<std::int16_t>(value);

        // Values and marks follow the reading's number alone, so a meter with
        // one reading more holds the same ones first.
        if (i % 2 == 0)
            r.beforeMeal = (i / 4) % 3 != 2;
        else
            r.afterMeal = (i / 4) % 4 != 3;
        if (i % 23 == 11)
            r.value = 9; // Lo
        if (i % 29 == 17)
            r.value = 601; // Hi
        if (i % 13 == 6) {
            r.eating = 1;
            r.value = 9;
            r.beforeMeal = r.afterMeal = 0;
        }
        r.controlSolution = i % 31 == 20;
        r.expired = i % 37 == 25;
        out.push_back(r);
    }
    return out;
}

std::vector<ReadingRecord> loadReadings(const QString &path, int &linesLeftOut)
{
    auto set = std::make_unique<ReadingSet>();
    linesLeftOut = readReadingFile(*set, path).linesNotLoaded;
    return std::vector<ReadingRecord>(set->records.begin(), set->records.begin() + set->count);
}

} // namespace glucalog::metersim
