#pragma once

#include "store/ReadingSet.h"

#include <QString>

#include <vector>

namespace glucalog::metersim {

// A meter's memory, oldest first: the four weeks that end on lastDay's date,
// the readings shared evenly among the days, values that wander, and now and
// then every mark, a Lo, a Hi and a meal event. The same count and day always
// give the same readings.
std::vector<ReadingRecord> generateReadings(int count, DateTime lastDay);

// The readings of a reading file (at most 500 lines are taken; linesLeftOut
// counts the rest). Throws GlucalogError when the file does not read.
std::vector<ReadingRecord> loadReadings(const QString &path, int &linesLeftOut);

} // namespace glucalog::metersim
