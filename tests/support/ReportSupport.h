#pragma once

#include "store/DateTime.h"
#include "store/Errors.h"
#include "store/ReadingSet.h"

#include <functional>
#include <string>

namespace glucalog::test {

// Readings 100, 101, ... four a day from 2009-03-01 07:00, three hours apart.
inline void fillReadings(ReadingSet &set, int count)
{
    set = ReadingSet{};
    for (int i = 0; i < count; ++i) {
        set.records[size_t(i)].takenAt = *dt::encode(2009, 3, 1 + i / 4, 7 + 3 * (i % 4));
        set.records[size_t(i)].value = std::int16_t(100 + i);
    }
    set.count = count;
    if (count > 0) {
        set.firstDateTime = set.records[0].takenAt;
        set.lastDateTime = set.records[size_t(count - 1)].takenAt;
    }
}

// The message of the failure the call raises, or "no failure".
inline std::string failureOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const GlucalogError &e) {
        return e.message().toStdString();
    }
    return "no failure";
}

} // namespace glucalog::test
