// glucalog-cli stats and export: the figures a doctor looks at first, and the
// readings as CSV for spreadsheets.

#include "charts/GlucoseStats.h"
#include "charts/PeriodComparison.h"
#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "cli/JsonWriter.h"
#include "cli/OutputRules.h"
#include "report/ReadingsCsv.h"
#include "store/ReadingSet.h"

namespace glucalog::cli {

namespace {

// The pattern is read by dt::format, not by QDateTime, where mm would mean minutes. Here it stands
// for the month.
QString dayText(DateTime value)
{
    return dt::format(value, QStringLiteral("yyyy-mm-dd"));
}

// Lower-case mm is the month and upper-case MM the minutes, the reverse of Qt's own date patterns.
// Swapping them would print plausible but wrong times.
QString atText(DateTime value)
{
    return dt::format(value, QStringLiteral("yyyy-mm-dd HH:MM"));
}

// Gives JSON text, not a value, so the result has to go in with addRaw; add would write it as a
// quoted string. An empty optional becomes the bare word null.
template<typename T>
QString jsonNumber(const std::optional<T> &value)
{
    if (!value)
        return QStringLiteral("null");
    // Whole numbers are written in full. The others get nine significant digits, so 33.3333333333
    // becomes 33.3333333. The branch is settled at compile time, for each type the template is
    // used with.
    if constexpr (std::is_integral_v<T>)
        return QString::number(*value);
    else
        return QString::number(*value, 'g', 9);
}

// The JSON form gives the number and its held mark side by side, while heldText shows only one of
// the two. A script can therefore decide for itself how to treat a reading that has a mark.
QString valueAt(const ValueAt &v)
{
    return JsonObject()
        .add(QStringLiteral("value"), v.value)
        .add(QStringLiteral("held"), v.held)
        .add(QStringLiteral("at"), atText(v.at))
        .toString();
}

// A lowest or highest reading as the logbook names it.
QString heldText(const ValueAt &v)
{
    // An empty mark means an ordinary reading, which is shown by its number. Otherwise the mark
    // takes the number's place in the text output.
    const QString mark = glucoseRangeText(v.held);
    return !mark.isEmpty() ? mark : QString::number(v.value);
}

// Below the least count a meal's mean and share are null, as the report shows "-".
QString mealJson(const MealFigures &f, const char *shareKey)
{
    // The count is still written when it is too small, so a reader can see why the two figures are
    // null. printStats applies the same limit in its meal lambda; change both together or the two
    // outputs disagree.
    const bool enough = f.n >= kMealPairLeast;
    return JsonObject()
        .add(QStringLiteral("n"), f.n)
        .addRaw(QStringLiteral("mean"), enough ? jsonNumber(f.mean) : QStringLiteral("null"))
        .addRaw(QLatin1String(shareKey), enough ? jsonNumber(f.share) : QStringLiteral("null"))
        .toString();
}

// Indexed by the same number as the array of meal pairs, so the order here must match the order in
// which the pairs are filled.
const char *const kMealNames[kMealCount] = {"breakfast", "lunch", "dinner"};

// The share means something different on each side of a meal, so its key differs too: before a
// meal it is in_80_130, after it below180. The array always has one item for each meal, in the
// order of kMealNames.
QString mealsJson(const std::array<MealPair, kMealCount> &meals)
{
    QStringList items;
    for (int m = 0; m < kMealCount; ++m)
        items << JsonObject()
                     .add(QStringLiteral("meal"), kMealNames[m])
                     .addRaw(QStringLiteral("before"), mealJson(meals[size_t(m)].before, "in_80_130"))
                     .addRaw(QStringLiteral("after"), mealJson(meals[size_t(m)].after, "below180"))
                     .toString();
    return QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']');
}

// Returns the object rather than its text, so that runStats can add the comparison to it in
// history mode. Without stats the meals argument is not looked at, and the key is written as null.
JsonObject statsJson(const ChartWindow &window, const std::optional<GlucoseStats> &stats,
                     const std::array<MealPair, kMealCount> &meals)
{
    JsonObject doc;
    if (!stats) {
        // No readings, no figures: null rather than zeros or 1899-12-30 that read as results.
        doc.addRaw(QStringLiteral("first"), QStringLiteral("null")).addRaw(QStringLiteral("last"), QStringLiteral("null"));
        doc.add(QStringLiteral("n"), 0);
        // This list has to name the keys written further down for a period with readings. A key
        // added there and forgotten here would be absent instead of null, and a script that
        // expects a fixed set of keys would fail on an empty period.
        for (const char *key : {"days", "days_with_readings", "per_day", "mean", "sd", "cv", "median", "min", "max",
                                "bands", "in_target", "below70_count", "below54_count", "before_meal", "after_meal",
                                "lbgi", "hbgi", "adrr", "adrr_note", "meals"})
            doc.addRaw(QLatin1String(key), QStringLiteral("null"));
        return doc;
    }
    const GlucoseStats &s = *stats;
    // Picks a band by its enumerator, so the JSON keys stay right even if the bands are reordered.
    // printStats takes them by position instead.
    const auto band = [&s](GlucoseBand b) { return s.bands[size_t(b)]; };
    doc.add(QStringLiteral("first"), dayText(window.first)).add(QStringLiteral("last"), dayText(window.last));
    // Figures that can be missing although there are readings, such as sd and cv, go through
    // jsonNumber and may be null. The overall before_meal and after_meal shares do so as well, but
    // without the least count that mealJson applies to single meals.
    doc.add(QStringLiteral("n"), s.n)
        .add(QStringLiteral("days"), s.days)
        .add(QStringLiteral("days_with_readings"), s.daysWithReadings)
        .add(QStringLiteral("per_day"), s.perDay)
        .add(QStringLiteral("mean"), s.mean)
        .addRaw(QStringLiteral("sd"), jsonNumber(s.sd))
        .addRaw(QStringLiteral("cv"), jsonNumber(s.cv))
        .add(QStringLiteral("median"), s.median)
        .addRaw(QStringLiteral("min"), valueAt(s.min))
        .addRaw(QStringLiteral("max"), valueAt(s.max))
        .addRaw(QStringLiteral("bands"), JsonObject()
                                             .add(QStringLiteral("below54"), band(GlucoseBand::VeryLow))
                                             .add(QStringLiteral("54_69"), band(GlucoseBand::Low))
                                             .add(QStringLiteral("70_180"), band(GlucoseBand::InRange))
                                             .add(QStringLiteral("181_250"), band(GlucoseBand::High))
                                             .add(QStringLiteral("above250"), band(GlucoseBand::VeryHigh))
                                             .toString())
        .add(QStringLiteral("in_target"), s.inTarget)
        .add(QStringLiteral("below70_count"), s.below70)
        .add(QStringLiteral("below54_count"), s.below54)
        .addRaw(QStringLiteral("before_meal"), JsonObject()
                                                   .add(QStringLiteral("n"), s.beforeMeal.n)
                                                   .addRaw(QStringLiteral("mean"), jsonNumber(s.beforeMeal.mean))
                                                   .addRaw(QStringLiteral("in_80_130"), jsonNumber(s.beforeMeal.share))
                                                   .toString())
        .addRaw(QStringLiteral("after_meal"), JsonObject()
                                                  .add(QStringLiteral("n"), s.afterMeal.n)
                                                  .addRaw(QStringLiteral("mean"), jsonNumber(s.afterMeal.mean))
                                                  .addRaw(QStringLiteral("below180"), jsonNumber(s.afterMeal.share))
                                                  .toString())
        .add(QStringLiteral("lbgi"), s.lbgi)
        .add(QStringLiteral("hbgi"), s.hbgi)
        .add(QStringLiteral("adrr"), s.adrr)
        .add(QStringLiteral("adrr_note"), s.adrrNote)
        .addRaw(QStringLiteral("meals"), mealsJson(meals));
    return doc;
}

// Keys and labels of the compared figures, in ComparedFigure order.
const char *const kFigureKeys[kComparedFigureCount] = {
    "readings",   "per_day",          "mean",            "sd",          "cv",           "in_range_70_180", "below70",
    "below54",    "before_breakfast", "after_breakfast", "before_lunch", "after_lunch", "before_dinner",   "after_dinner"};
// Used with the same index as kFigureKeys. An array with too few strings still compiles and leaves
// null pointers at its end, so a new ComparedFigure needs an entry in both lists, at the same
// place.
const char *const kFigureLabels[kComparedFigureCount] = {
    "readings",    "per day",          "mean",            "sd",          "cv %",        "70-180 %",     "below 70 %",
    "below 54 %", "before breakfast", "after breakfast", "before lunch", "after lunch", "before dinner", "after dinner"};

// The number of decimals depends on the figure, so one column can mix counts and means. A missing
// value is a dash, as in printStats.
QString figureText(const std::optional<double> &value, ComparedFigure figure, bool sign = false)
{
    if (!value)
        return QStringLiteral("-");
    const QString text = QString::number(*value, 'f', comparedDecimals(figure));
    // Only the plus has to be added, since a negative number brings its own minus. With one
    // decimal, 12 becomes +12.0, -3.5 stays -3.5 and 0 is 0.0 without a sign.
    return sign && *value > 0 ? QLatin1Char('+') + text : text;
}

// Writes the figures even when the periods were not compared; the note then says why. The text
// form in printComparison stops after the note instead.
QString comparisonJson(const PeriodComparison &c, const TextTable &texts)
{
    // Indexed by the direction's numeric value, so the words must stay in the order of that enum.
    static const char *const kDirections[] = {"lower", "unchanged", "higher"};
    QStringList figures;
    for (const FigureChange &f : c.figures) {
        const auto number = [](const std::optional<double> &v) {
            return v ? QString::number(*v, 'g', 9) : QStringLiteral("null");
        };
        JsonObject item;
        item.add(QStringLiteral("figure"), kFigureKeys[int(f.figure)])
            .addRaw(QStringLiteral("current"), number(f.current))
            .addRaw(QStringLiteral("earlier"), number(f.earlier))
            .addRaw(QStringLiteral("change"), number(f.change));
        // The direction counts only together with a change. Without one it is written as null, so
        // that a missing figure is not taken for an unchanged one.
        if (f.change)
            item.add(QStringLiteral("direction"), kDirections[int(f.direction)]);
        else
            item.addRaw(QStringLiteral("direction"), QStringLiteral("null"));
        // None becomes null, and whatever is neither None nor Better is written as worse. A
        // further verdict value would need a branch of its own here.
        if (f.verdict != ChangeVerdict::None)
            item.add(QStringLiteral("verdict"), f.verdict == ChangeVerdict::Better ? "better" : "worse");
        else
            item.addRaw(QStringLiteral("verdict"), QStringLiteral("null"));
        figures << item.add(QStringLiteral("words"), changeWords(f, texts)).toString();
    }
    // The earlier period may have no readings and so no stats. Its days with readings are then 0,
    // while its first and last day are still given.
    JsonObject doc;
    doc.add(QStringLiteral("earlier_first"), dayText(c.earlier.window.first))
        .add(QStringLiteral("earlier_last"), dayText(c.earlier.window.last))
        .add(QStringLiteral("earlier_days_with_readings"), c.earlier.stats ? c.earlier.stats->daysWithReadings : 0)
        .add(QStringLiteral("compared"), c.compared);
    if (c.compared)
        doc.addRaw(QStringLiteral("note"), QStringLiteral("null"));
    else
        doc.add(QStringLiteral("note"), notComparedText(c, texts));
    return doc.addRaw(QStringLiteral("figures"), QLatin1Char('[') + figures.join(QLatin1Char(',')) + QLatin1Char(']'))
        .toString();
}

// Tab-separated like printStats, whose lines it follows. The changed value is the only column that
// asks figureText for a plus sign; the last column puts the change in words.
void printComparison(const PeriodComparison &c, const TextTable &texts)
{
    out() << "compared with\t" << dayText(c.earlier.window.first) << " to " << dayText(c.earlier.window.last) << '\n';
    if (!c.compared) {
        out() << notComparedText(c, texts) << '\n';
        return;
    }
    out() << "figure\tthis period\tperiod before\tchange\n";
    for (const FigureChange &f : c.figures)
        out() << kFigureLabels[int(f.figure)] << '\t' << figureText(f.current, f.figure) << '\t'
              << figureText(f.earlier, f.figure) << '\t' << figureText(f.change, f.figure, true) << '\t'
              << changeWords(f, texts) << '\n';
}

// The text twin of statsJson, with means and indices rounded to one decimal. Without stats it
// prints a single line and none of the tables.
void printStats(const ChartWindow &window, const std::optional<GlucoseStats> &stats,
                const std::array<MealPair, kMealCount> &meals)
{
    if (!stats) {
        out() << "no readings in the window\n";
        return;
    }
    out() << "window\t" << dayText(window.first) << " to " << dayText(window.last) << '\n';
    const GlucoseStats &s = *stats;
    const auto number = [](double v) { return QString::number(v, 'f', 1); };
    // Takes number by reference and is itself used by the meal lambda below, so these helpers must
    // be declared in this order.
    const auto optional = [&number](const std::optional<double> &v) { return v ? number(*v) : QStringLiteral("-"); };
    const auto share = [](const std::optional<int> &v) { return v ? QStringLiteral("%1 %").arg(*v) : QStringLiteral("-"); };
    // The bands are taken by position, 0 for below 54 up to 4 for above 250. A change in the order
    // of GlucoseBand would put the percentages under the wrong headings here.
    out() << "n\t" << s.n << "\tdays " << s.days << "\tdays with readings " << s.daysWithReadings << "\tper day "
          << number(s.perDay) << '\n'
          << "mean\t" << number(s.mean) << "\tsd " << optional(s.sd) << "\tcv " << optional(s.cv) << " %\tmedian "
          << number(s.median) << '\n'
          << "min\t" << heldText(s.min) << "\t" << atText(s.min.at) << '\n'
          << "max\t" << heldText(s.max) << "\t" << atText(s.max.at) << '\n'
          << "bands\t<54 " << s.bands[0] << " %\t54-69 " << s.bands[1] << " %\t70-180 " << s.bands[2]
          << " %\t181-250 " << s.bands[3] << " %\t>250 " << s.bands[4] << " %\n"
          << "in target\t" << s.inTarget << " %\tbelow 70 " << s.below70 << "\tbelow 54 " << s.below54 << '\n'
          << "before meal\tn " << s.beforeMeal.n << "\tmean " << optional(s.beforeMeal.mean) << "\t80-130 "
          << share(s.beforeMeal.share) << '\n'
          << "after meal\tn " << s.afterMeal.n << "\tmean " << optional(s.afterMeal.mean) << "\tbelow 180 "
          << share(s.afterMeal.share) << '\n'
          << "lbgi\t" << number(s.lbgi) << "\thbgi " << number(s.hbgi) << "\tadrr " << number(s.adrr)
          << (s.adrrNote ? "\t(fewer than 14 days with 3 readings)" : "") << '\n';
    // Builds one side of a meal, for example "n 12 mean 131.5 58 %". Below the least count it
    // keeps n and shows a dash for the mean and for the share.
    const auto meal = [&optional, &share](const MealFigures &f) {
        const bool enough = f.n >= kMealPairLeast;
        return QStringLiteral("n %1 mean %2 %3").arg(f.n).arg(enough ? optional(f.mean) : QStringLiteral("-"),
                                                      enough ? share(f.share) : QStringLiteral("-"));
    };
    for (int m = 0; m < kMealCount; ++m)
        out() << kMealNames[m] << "\tbefore " << meal(meals[size_t(m)].before) << " (80-130)\tafter "
              << meal(meals[size_t(m)].after) << " (below 180)\n";
}

} // namespace

// Works in two modes. With --history the readings come from the patient's history and the period
// is set against an earlier one; otherwise one file is evaluated and there is no comparison. Both
// end in the same statsJson and printStats, so the shared figures look alike.
int runStats(Context &ctx, const QStringList &rawArgs)
{
    ChartArgs args;
    QString error;
    if (!parseChartArgs(rawArgs, {QStringLiteral("--first"), QStringLiteral("--last"), QStringLiteral("--patient")},
                        args, error, {QStringLiteral("--history")}))
        return usageError("stats", error);
    // The period is checked before settings or readings are loaded, so a mistyped date is reported
    // as a usage error without touching the data.
    if (isHistory(args)) {
        ChartWindow window;
        if (!historyPeriod(args, window, error))
            return usageError("stats", error);
        loadSettingsAndTexts(ctx);
        const PatientHistory h = readPatientHistory(ctx, *optionValue(args, "--patient"), window);
        const ChartThresholds thresholds = chartThresholds(h.patient.record, h.patient.limitsInMmol);
        const MealMinutes meals = mealMinutes(h.patient.record.workingTimes);
        // One set of thresholds and meal times, from the patient's record, serves both periods. A
        // change in the figures then comes from the readings and not from different limits.
        const PeriodComparison comparison = comparePeriods(h.history.dated(), window, thresholds, meals);
        if (args.json) {
            out() << statsJson(window, comparison.current.stats, comparison.current.meals)
                         .addRaw(QStringLiteral("comparison"), comparisonJson(comparison, ctx.texts))
                         .toString()
                  << '\n';
        } else {
            printStats(window, comparison.current.stats, comparison.current.meals);
            printComparison(comparison, ctx.texts);
        }
        out().flush();
        return 0;
    }
    std::optional<DateTime> first;
    std::optional<DateTime> last;
    if (!windowDates(args, first, last, error))
        return usageError("stats", error);

    readCommandSettings(ctx);
    const auto set = loadReadingSet(args.file);
    const ChartPatient patient = commandPatient(ctx, args.file, optionValue(args, "--patient"), PatientNeed::DefaultAllowed);
    // Each end falls back on its own to the file's first or last reading. With only --first given,
    // the window runs from that day to the last reading in the file.
    const ChartWindow window{first.value_or(set->firstDateTime), last.value_or(set->lastDateTime)};
    const std::optional<GlucoseStats> stats =
        glucoseStats(*set, window, chartThresholds(patient.record, patient.limitsInMmol));
    const std::array<MealPair, kMealCount> meals = mealPairs(*set, window, mealMinutes(patient.record.workingTimes));
    if (args.json)
        out() << statsJson(window, stats, meals).toString() << '\n';
    else
        printStats(window, stats, meals);
    out().flush();
    return 0;
}

// Writes the same CSV from either source, a patient's history for a period or one file. Options
// are checked before anything is read, so a usage error leaves no output behind.
int runExport(Context &ctx, const QStringList &rawArgs)
{
    ChartArgs args;
    QString error;
    if (!parseChartArgs(rawArgs,
                        {QStringLiteral("--out"), QStringLiteral("--patient"), QStringLiteral("--first"),
                         QStringLiteral("--last")},
                        args, error, {QStringLiteral("--history")}))
        return usageError("export", error);
    if (args.json)
        return usageError("export", QStringLiteral("export writes CSV; --json does not apply"));
    if (isHistory(args)) {
        ChartWindow window;
        if (!historyPeriod(args, window, error))
            return usageError("export", error);
        readCommandSettings(ctx);
        const PatientHistory h = readPatientHistory(ctx, *optionValue(args, "--patient"), window);
        // The inputs are handed over together with the output path; for a single file that list is
        // just the file itself.
        writeCommandOutput(ctx, readingsCsv(h.readings).toUtf8(), optionValue(args, "--out"), historyInputs(h));
        return 0;
    }
    // --patient and the period belong to a history; a file is exported whole.
    for (const char *option : {"--patient", "--first", "--last"}) {
        // Refusing these options keeps a user from believing that the CSV was cut to a period when
        // it holds the whole file. The error names the first one found, in the order of the list.
        if (optionValue(args, option))
            return usageError("export", QStringLiteral("%1 goes with --history").arg(QLatin1String(option)));
    }
    const auto set = loadReadingSet(args.file);
    writeCommandOutput(ctx, readingsCsv(*set).toUtf8(), optionValue(args, "--out"), {args.file});
    return 0;
}

} // namespace glucalog::cli
