#pragma once

#include "store/ReadingSet.h"

#include <QString>

#include <vector>

namespace glucalog::metersim {

// A meter's memory, oldest first: times four a day from 2009-01-01, values
// that wander, and now and then every mark, a Lo, a Hi and a meal event.
// The same count always gives the same readings.
std::vector<ReadingRecord> generateReadings(int count);

// The readings of a reading file (at most 500 lines are taken; linesLeftOut
// counts the rest). Throws GlucalogError when the file does not read.
std::vector<ReadingRecord> loadReadings(const QString &path, int &linesLeftOut);

} // namespace glucalog::metersim
