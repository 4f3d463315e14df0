/*
 * Turns one reading into the texts, band and colours of its logbook row. Comparisons run on the
 * stored mg/dL value against limits that logbookLimits() has brought to mg/dL, so the display unit
 * affects only the text. The record-level functions catch eating records first and pass other
 * readings on to the value-level ones.
 */
#include "views/LogbookRows.h"

#include "store/Patient.h"
#include "store/TextTable.h"


namespace glucalog {

QString logbookValueText(const ReadingRecord &record, bool mmol)
{
    // Tested before the range marks, since an eating record's placeholder value could otherwise
    // come out as "Lo".
    if (readingMealMark(record) == MealMark::Eating)
        return QStringLiteral("-");
    if (const QString mark = glucoseRangeText(record.value); !mark.isEmpty())
        return mark;
    // The mg/dL text is padded to three places: 95 gives " 95".
    return mmol ? QString::asprintf("%2.1f", toUnit(record.value, GlucoseUnit::MmolPerL)) : QString::asprintf("%3d", record.value);
}

LogbookRow logbookRow(const ReadingRecord &record, int index, const DisplayFormats &formats,
                      const TextTable &texts)
{
    LogbookRow row;
    // Numbers start at one, so index 0 gives "001"; index 999 gives "1000", as the width is a
    // minimum.
    row.number = QString::asprintf("%03d", index + 1);
    if (hasValidDate(record)) {
        row.date = dt::format(record.takenAt, formats.datePattern);
        row.time = dt::format(record.takenAt, formats.timePattern);
    } else {
        row.date = texts.text(TextLine::NoValidDate);
    }
    row.value = logbookValueText(record, formats.mmol);
    switch (readingMealMark(record)) {
    case MealMark::None: break;
    case MealMark::After: row.meal = texts.text(TextLine::LogbookAfterMeal); break;
    case MealMark::Before: row.meal = texts.text(TextLine::LogbookBeforeMeal); break;
    case MealMark::Eating: row.meal = texts.text(TextLine::Meal); break;
    }
    if (record.controlSolution)
        row.note = texts.text(TextLine::ControlSolution);
    // Comes last, so a control solution reading on an expired strip shows only the expired note.
    if (record.expired)
        row.note = texts.text(TextLine::ExpiredStrip);
    return row;
}

LogbookLimits logbookLimits(float hypo, float lower, float upper, bool mmol)
{
    // The flag must name the unit the three limits are held in, or they are converted wrongly.
    return {thresholdMgdl(hypo, mmol), thresholdMgdl(lower, mmol), thresholdMgdl(upper, mmol)};
}

ReadingBand readingBand(int value, const LogbookLimits &limits)
{
    // Hypo goes first because such a value is usually below the target as well. With limits 60,
    // 100 and 400, 59 is Hypo, 60 to 99 BelowTarget, 100 to 400 WithinTarget and 401 AboveTarget:
    // a value equal to a limit falls on the inner side.
    if (value < limits.hypo)
        return ReadingBand::Hypo;
    if (value < limits.lower)
        return ReadingBand::BelowTarget;
    if (value > limits.upper)
        return ReadingBand::AboveTarget;
    return ReadingBand::WithinTarget;
}

QString readingBandText(ReadingBand band, const TextTable &texts)
{
    switch (band) {
    case ReadingBand::Hypo: return texts.text(TextLine::Hypo);
    case ReadingBand::BelowTarget: return texts.text(TextLine::BelowTargetRange);
    case ReadingBand::AboveTarget: return texts.text(TextLine::AboveTargetRange);
    case ReadingBand::WithinTarget: break;
    }
    // The logbook model adds no words to the cell when this is empty.
    return {};
}

namespace {
Rgb selectedBackground(bool withinTarget, bool highContrast)
{
    if (!withinTarget)
        return rgb(211, 11, 11); // white on it reads at 5.5 : 1 already
    return highContrast ? rgb(71, 121, 168) : rgb(101, 172, 238);
}
} // namespace

LogbookCellColours logbookCellColours(int value, const LogbookLimits &limits, bool selected, bool highContrast)
{
    LogbookCellColours c;
    // Both ends count as within, as in readingBand().
    c.withinTarget = value <= limits.upper && value >= limits.lower;
    c.background = rgb(255, 255, 255);
    if (value < limits.hypo)
        c.text = highContrast ? rgb(204, 0, 0) : rgb(255, 0, 0);
    else if (!c.withinTarget)
        c.text = highContrast ? rgb(160, 102, 29) : rgb(255, 165, 48);
    else
        c.text = rgb(0, 0, 0);
    // Selection replaces the text colour, so a hypo and a merely high reading look alike while
    // selected; only the background still tells inside from outside the target.
    if (selected) {
        c.background = selectedBackground(c.withinTarget, highContrast);
        c.text = rgb(255, 255, 255);
    }
    return c;
}

ReadingBand recordBand(const ReadingRecord &record, const LogbookLimits &limits)
{
    return readingMealMark(record) == MealMark::Eating ? ReadingBand::WithinTarget : readingBand(record.value, limits);
}

LogbookCellColours logbookRowColours(const ReadingRecord &record, const LogbookLimits &limits, bool selected,
                                     bool highContrast)
{
    // The stored value is used only here; below, an eating record gets the within-target colours
    // whatever its value is.
    if (readingMealMark(record) != MealMark::Eating)
        return logbookCellColours(record.value, limits, selected, highContrast);
    LogbookCellColours c;
    c.withinTarget = true;
    c.background = selected ? selectedBackground(true, highContrast) : rgb(255, 255, 255);
    c.text = selected ? rgb(255, 255, 255) : rgb(0, 0, 0);
    return c;
}

} // namespace glucalog
