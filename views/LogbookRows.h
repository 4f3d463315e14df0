#pragma once

#include "store/GlucoseUnit.h"
#include "store/ReadingSet.h"

#include <QString>

#include <cstdint>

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

// The glucose cell: "%3d" mg/dL or "%2.1f" mmol/L, "Hi" above 600, "Lo" below
// 10, "-" for an eating record, which holds no glucose value. The logbook and
// the report's logbook both show it.
QString logbookValueText(const ReadingRecord &record, bool mmol);

// Row texts of the reading at position index: "%03d" number, date and time in
// the display patterns (a reading without a valid date says so in the date and
// leaves the time empty), "%3d" mg/dL or "%2.1f" mmol/L, "Hi"/"Lo", and the meal
// and note words where later marks override earlier ones.
LogbookRow logbookRow(const ReadingRecord &record, int index, const DisplayFormats &formats,
                      const TextTable &texts);

// The patient's limits as the logbook compares them: whole mg/dL whatever the
// display unit, so a reading's colour never depends on the unit it is shown in.
struct LogbookLimits
{
    int hypo = 60;
    int lower = 100;
    int upper = 400;
};

// Limits held in the display unit back to whole mg/dL (nearest).
LogbookLimits logbookLimits(float hypo, float lower, float upper, bool mmol);

// A colour as 0xRRGGBB (the core has no GUI colour type).
using Rgb = std::uint32_t;
constexpr Rgb rgb(int r, int g, int b)
{
    return (static_cast<Rgb>(r) << 16) | (static_cast<Rgb>(g) << 8) | static_cast<Rgb>(b);
}

struct LogbookCellColours
{
    bool withinTarget = false;
    Rgb background = 0;
    Rgb text = 0;
};

// Where a stored value lies against the patient's limits.
enum class ReadingBand { Hypo, BelowTarget, WithinTarget, AboveTarget };
ReadingBand readingBand(int value, const LogbookLimits &limits);

// What the colour of a row says, in words for a screen reader: empty within the
// target range.
QString readingBandText(ReadingBand band, const TextTable &texts);

// The colours of every cell of a row, from the reading's stored value: red
// below hypo, orange outside the target range, else black, on white; a selected
// row is blue within the target and red outside, with white text. High contrast
// keeps each hue in a shade whose text reads at 4.5 : 1 or more.
LogbookCellColours logbookCellColours(int value, const LogbookLimits &limits, bool selected,
                                      bool highContrast = false);

// A row's band and colours: an eating record's stored value is a placeholder, not a
// glucose reading, so its row is plain (within the target), never a red "Lo".
ReadingBand recordBand(const ReadingRecord &record, const LogbookLimits &limits);
LogbookCellColours logbookRowColours(const ReadingRecord &record, const LogbookLimits &limits, bool selected,
                                     bool highContrast = false);

} // namespace glucalog
