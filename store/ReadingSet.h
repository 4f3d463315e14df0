#pragma once

#include "store/DateTime.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

namespace glucalog {

// One blood-glucose reading as held in memory. The value is always mg/dL:
// 9 stands for below 10 ("Lo"), 601 for above 600 ("Hi").
struct ReadingRecord
{
    DateTime takenAt = 0.0;
    std::int16_t value = 0;
    std::uint8_t afterMeal = 0;
    std::uint8_t beforeMeal = 0;
    std::uint8_t meterUnit = 0;       // 0 mg/dL, 1 mmol/L; only a download sets it
    std::uint8_t eating = 0;          // a meal event without a glucose value
    std::uint8_t controlSolution = 0;
    std::uint8_t expired = 0;
};

// The meter's range: a value above 600 mg/dL is held as 601 and stands for
// "Hi", one below 10 is held as 9 and stands for "Lo". A placeholder is shown as
// what it stands for, never as its number.
constexpr int kHiAbove = 600;
constexpr int kLoBelow = 10;
enum class GlucoseRange { Lo, Measured, Hi };
constexpr GlucoseRange glucoseRange(int mgdl)
{
    return mgdl > kHiAbove ? GlucoseRange::Hi : mgdl < kLoBelow ? GlucoseRange::Lo : GlucoseRange::Measured;
}
// What a reading of the meter is held as: 601 above the range, 9 below it.
constexpr int heldGlucose(int mgdl)
{
    switch (glucoseRange(mgdl)) {
    case GlucoseRange::Hi: return kHiAbove + 1;
    case GlucoseRange::Lo: return kLoBelow - 1;
    case GlucoseRange::Measured: break;
    }
    return mgdl;
}
// "Hi" or "Lo" for a value beyond the range; empty for a measured one.
QString glucoseRangeText(int mgdl);

// A reading whose meter sent an impossible date (month 13, 30 February, hour 25)
// is still stored, at this date-time (1899-12-30 00:00), which no real reading has.
constexpr DateTime kNoValidDate = 0.0;

// The rule for every reader: a date-time on or before 1899-12-30 is no valid
// date. Such a reading is listed, but names no period and takes part in no chart
// or figure.
inline bool isValidReadingDate(DateTime value) { return value >= 1.0; }
inline bool hasValidDate(const ReadingRecord &record) { return isValidReadingDate(record.takenAt); }

// The meal mark a reading shows, where later marks override earlier ones:
// eating over before meal over after meal.
enum class MealMark { None, After, Before, Eating };
MealMark readingMealMark(const ReadingRecord &record);

// The one list of readings the whole program works on. Records at count and
// above keep whatever was there before; nothing reads them.
struct ReadingSet
{
    static constexpr int kCapacity = 500;

    DateTime firstDateTime = 0.0;
    DateTime lastDateTime = 0.0;
    std::uint8_t meterUnit = 0;
    std::array<ReadingRecord, kCapacity> records{};
    std::int32_t count = 0;

    // First and last date-time as the logbook fill and the save compute them:
    // first starts at now, last at now - 36500 days, then every record with a
    // valid date lowers or raises them.
    void recomputeFirstLast(DateTime now);
    // The first and last date-time span readings of valid dates.
    bool hasPeriod() const;
    // No readings and no dates: nothing of a set before stays to be shown.
    void clear();
    // End of a download: the set's meter unit becomes record 0's.
    void copyUnit() { meterUnit = records[0].meterUnit; }
};

// Readings as every figure takes them, from a reading set or a longer history.
using Readings = std::span<const ReadingRecord>;
inline Readings readingsOf(const ReadingSet &set)
{
    return {set.records.data(), static_cast<size_t>(std::clamp(set.count, 0, ReadingSet::kCapacity))};
}

} // namespace glucalog
