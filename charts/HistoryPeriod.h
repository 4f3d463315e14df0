#pragma once

#include "charts/Periods.h"
#include "store/ReadingHistory.h"

#include <memory>

namespace glucalog {

// A period of a patient's history, shown in place of one reading file: its
// readings are never cut to a reading set's size, and the readings before it
// stay at hand for the comparison and the months.
struct HistoryPeriod
{
    std::shared_ptr<const ReadingHistory> history;
    ChartWindow window; // whole days, both included

    Readings readings() const { return history ? history->within(window.first, window.last) : Readings(); }
    Readings dated() const { return history ? history->dated() : Readings(); }
};

} // namespace glucalog
