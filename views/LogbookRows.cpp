#include "views/LogbookRows.h"

#include "store/Patient.h"
#include "store/TextTable.h"


namespace glucalog {

namespace {
constexpr int kLineBeforeMeal = 147;
constexpr int kLineAfterMeal = 148;
constexpr int kLineMeal = 157;
constexpr int kLineExpired = 158;
constexpr int kLineControlSolution = 160;
} // namespace

LogbookRow logbookRow(const ReadingRecord &record, int index, const DisplayFormats &formats,
                      const TextTable &texts)
{
    LogbookRow row;
    row.number = QString::asprintf("%03d", index + 1);
    row.date = dt::format(record.takenAt, formats.datePattern);
    row.time = dt::format(record.takenAt, formats.timePattern);
    row.value = formats.mmol ? QString::asprintf("%2.1f", record.value * kMmolPerMgdl)
                             : QString::asprintf("%3d", record.value);
    if (record.value > 600)
        row.value = QStringLiteral("Hi");
    if (record.value < 10)
        row.value = QStringLiteral("Lo");
    switch (readingMealMark(record)) {
    case MealMark::None: break;
    case MealMark::After: row.meal = texts.text(kLineAfterMeal); break;
    case MealMark::Before: row.meal = texts.text(kLineBeforeMeal); break;
    case MealMark::Eating:
        row.value = QStringLiteral("-");
        row.meal = texts.text(kLineMeal);
        break;
    }
    if (record.controlSolution)
        row.note = texts.text(kLineControlSolution);
    if (record.expired)
        row.note = texts.text(kLineExpired);
    return row;
}

LogbookLimits logbookLimits(float hypo, float lower, float upper, bool mmol)
{
    return {thresholdMgdl(hypo, mmol), thresholdMgdl(lower, mmol), thresholdMgdl(upper, mmol)};
}

LogbookCellColours logbookCellColours(int value, const LogbookLimits &limits, bool selected)
{
    LogbookCellColours c;
    c.withinTarget = value <= limits.upper && value >= limits.lower;
    c.background = rgb(255, 255, 255);
    if (value < limits.hypo)
        c.text = rgb(255, 0, 0);
    else if (value > limits.upper || value < limits.lower)
        c.text = rgb(255, 165, 48);
    else
        c.text = rgb(0, 0, 0);
    if (selected) {
        c.background = c.withinTarget ? rgb(101, 172, 238) : rgb(211, 11, 11);
        c.text = rgb(255, 255, 255);
    }
    return c;
}

} // namespace glucalog
