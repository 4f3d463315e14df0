#pragma once

#include "store/ReadingSet.h"

#include <QString>

namespace glucalog {

class TextTable;

// How readings are shown: the settings' date and time patterns and unit.
struct DisplayFormats
{
    QString datePattern = QStringLiteral("yyyy-MM-dd");
    QString timePattern = QStringLiteral("AM/PM HH:MM");
    bool mmol = false;
};

// The texts of one logbook row.
struct LogbookRow
{
    QString number;
    QString date;
    QString time;
    QString value;
    QString meal;
    QString note;
};

constexpr double kMmolPerMgdl = 0.05552470849528039496;

// Row texts of the reading at position index: "%03d" number, date and time in
// the display patterns, "%3d" mg/dL or "%2.1f" mmol/L, "Hi"/"Lo", and the meal
// and note words where later marks override earlier ones.
LogbookRow logbookRow(const ReadingRecord &record, int index, const DisplayFormats &formats,
                      const TextTable &texts);

} // namespace glucalog
