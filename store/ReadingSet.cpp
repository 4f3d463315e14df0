/*
 * Holds the operations on a fixed-size set of readings and its period. The period is stored apart
 * from the records, so code that changes them must also set it, by recomputeFirstLast or directly.
 */
#include "store/ReadingSet.h"

#include <algorithm>

namespace glucalog {

QString glucoseRangeText(int mgdl)
{
    switch (glucoseRange(mgdl)) {
    case GlucoseRange::Hi: return QStringLiteral("Hi");
    case GlucoseRange::Lo: return QStringLiteral("Lo");
    case GlucoseRange::Measured: break;
    }
    return QString();
}

MealMark readingMealMark(const ReadingRecord &record)
{
    // Eating wins over before, and before over after.
    if (record.eating)
        return MealMark::Eating;
    if (record.beforeMeal)
        return MealMark::Before;
    if (record.afterMeal)
        return MealMark::After;
    return MealMark::None;
}

void ReadingSet::clear()
{
    records.fill(ReadingRecord{});
    count = 0;
    firstDateTime = 0.0;
    lastDateTime = 0.0;
}

bool ReadingSet::hasPeriod() const
{
    return count > 0 && isValidReadingDate(firstDateTime) && firstDateTime <= lastDateTime;
}

void ReadingSet::recomputeFirstLast(DateTime now)
{
    firstDateTime = now;
    // Lies before firstDateTime, so when no reading has a valid date the two stay reversed and
    // hasPeriod is false.
    lastDateTime = now - 36500.0;
    const int n = std::clamp(count, 0, kCapacity);
    for (int i = 0; i < n; ++i) {
        if (!hasValidDate(records[i]))
            continue;
        const DateTime t = records[i].takenAt;
        if (t > lastDateTime)
            lastDateTime = t;
        if (t < firstDateTime)
            firstDateTime = t;
    }
}

} // namespace glucalog
