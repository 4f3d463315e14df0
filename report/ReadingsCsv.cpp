/*
 * Turns glucose readings into spreadsheet text and saves it. readingsCsv builds the whole text in
 * memory, passing its header and records through csvRow, which quotes each cell with csvField.
 * saveReadingsCsv then hands the finished UTF-8 bytes to saveFileAtomically in one call, so no row
 * is written on its own.
 */
#include "report/ReadingsCsv.h"

#include "report/ReportPages.h"
#include "store/SafeSave.h"


namespace glucalog {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString mealWord(const ReadingRecord &r)
{
    // No default branch, so a compiler can warn when MealMark gains a value; None falls through to
    // the empty text below.
    switch (readingMealMark(r)) {
    case MealMark::None: break;
    case MealMark::After: return QStringLiteral("after");
    case MealMark::Before: return QStringLiteral("before");
    case MealMark::Eating: return QStringLiteral("eating");
    }
    return {};
}

} // namespace

QString csvField(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    // Inner quotes are doubled before the outer pair goes on, or the outer ones would be doubled
    // too: 5"6 becomes "5""6".
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString csvRow(const QStringList &fields)
{
    QStringList cells;
    for (const QString &f : fields)
        cells << csvField(f);
    return cells.join(QLatin1Char(',')) + kCrLf;
}

QString readingsCsv(Readings readings)
{
    QString text = csvRow({QStringLiteral("number"), QStringLiteral("date"), QStringLiteral("time"),
                           QStringLiteral("glucose_mg_dl"), QStringLiteral("glucose_mmol_l"), QStringLiteral("flag"),
                           QStringLiteral("meal"), QStringLiteral("note")});
    for (size_t i = 0; i < readings.size(); ++i) {
        const ReadingRecord &r = readings[i];
        const QString flag = r.eating ? QString() : glucoseRangeText(r.value);
        // A flag or a meal event means the stored value is no measurement, so both glucose cells
        // stay empty.
        const bool measured = !r.eating && flag.isEmpty();
        // One note per row: expired wins when a control reading is expired as well.
        const QString note = r.expired           ? QStringLiteral("expired")
                             : r.controlSolution ? QStringLiteral("control")
                                                 : QString();
        // A reading without a valid date leaves both columns empty.
        const bool dated = hasValidDate(r);
        // The cells must keep the order of the eight header names above.
        text += csvRow({QString::number(i + 1), dated ? dt::format(r.takenAt, QStringLiteral("yyyy-mm-dd")) : QString(),
                        dated ? dt::format(r.takenAt, QStringLiteral("HH:MM")) : QString(),
                        measured ? QString::number(r.value) : QString(),
                        measured ? reportGlucoseText(r.value, 1) : QString(), flag, mealWord(r), note});
    }
    return text;
}

void saveReadingsCsv(Readings readings, const QString &path)
{
    saveFileAtomically(path, readingsCsv(readings).toUtf8());
}

QString readingsCsvFileName(const QString &patientId, const QString &name, DateTime first, DateTime last)
{
    const QString day = QStringLiteral("yyyy-mm-dd");
    // The four-argument arg() fills all places in one pass, so a "%1" inside a name stays as it
    // is.
    return QStringLiteral("%1_%2_%3_%4.csv").arg(patientId, name, dt::format(first, day), dt::format(last, day));
}

} // namespace glucalog
