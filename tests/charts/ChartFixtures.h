#pragma once

#include "store/ReadingSet.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <string>

namespace glucalog::testing {

// "yyyy-mm-dd HH:MM" as a date-time.
inline DateTime at(const char *text)
{
    const auto value = dt::parseDateTime(QString::fromLatin1(text));
    EXPECT_TRUE(value.has_value()) << text;
    return value.value_or(0.0);
}

enum Mark { Plain, Eating, Control, Expired };

struct Reading
{
    const char *takenAt;
    int value;
    Mark mark = Plain;
};

// The set in the order given; the span is the earliest and latest reading.
inline std::unique_ptr<ReadingSet> readingSet(std::initializer_list<Reading> readings)
{
    auto set = std::make_unique<ReadingSet>();
    for (const Reading &r : readings) {
        ReadingRecord &rec = set->records[static_cast<size_t>(set->count++)];
        rec.takenAt = at(r.takenAt);
        rec.value = static_cast<std::int16_t>(r.value);
        rec.eating = r.mark == Eating;
        rec.controlSolution = r.mark == Control;
        rec.expired = r.mark == Expired;
        if (set->count == 1 || rec.takenAt < set->firstDateTime)
            set->firstDateTime = rec.takenAt;
        if (set->count == 1 || rec.takenAt > set->lastDateTime)
            set->lastDateTime = rec.takenAt;
    }
    return set;
}

// Stable names for table tests: the case's name field.
struct CaseName
{
    template<typename Param>
    std::string operator()(const ::testing::TestParamInfo<Param> &info) const
    {
        return info.param.name;
    }
};

} // namespace glucalog::testing
