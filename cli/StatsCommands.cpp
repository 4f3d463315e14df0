// glucalog-cli stats and export: the figures a doctor looks at first, and the
// readings as CSV for spreadsheets.

#include "charts/GlucoseStats.h"
#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "cli/JsonWriter.h"
#include "cli/OutputRules.h"
#include "report/ReadingsCsv.h"
#include "store/ReadingSet.h"

namespace glucalog::cli {

namespace {

QString dayText(DateTime value)
{
    return dt::format(value, QStringLiteral("yyyy-mm-dd"));
}

QString atText(DateTime value)
{
    return dt::format(value, QStringLiteral("yyyy-mm-dd HH:MM"));
}

template<typename T>
QString jsonNumber(const std::optional<T> &value)
{
    if (!value)
        return QStringLiteral("null");
    if constexpr (std::is_integral_v<T>)
        return QString::number(*value);
    else
        return QString::number(*value, 'g', 9);
}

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
    const QString mark = glucoseRangeText(v.held);
    return !mark.isEmpty() ? mark : QString::number(v.value);
}

// Below the least count a meal's mean and share are null, as the report shows "-".
QString mealJson(const MealFigures &f, const char *shareKey)
{
    const bool enough = f.n >= kMealPairLeast;
    return JsonObject()
        .add(QStringLiteral("n"), f.n)
        .addRaw(QStringLiteral("mean"), enough ? jsonNumber(f.mean) : QStringLiteral("null"))
        .addRaw(QLatin1String(shareKey), enough ? jsonNumber(f.share) : QStringLiteral("null"))
        .toString();
}

const char *const kMealNames[kMealCount] = {"breakfast", "lunch", "dinner"};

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

QString statsJson(const ChartWindow &window, const std::optional<GlucoseStats> &stats,
                  const std::array<MealPair, kMealCount> &meals)
{
    JsonObject doc;
    if (!stats) {
        // No readings, no figures: null rather than zeros or 1899-12-30 that read as results.
        doc.addRaw(QStringLiteral("first"), QStringLiteral("null")).addRaw(QStringLiteral("last"), QStringLiteral("null"));
        doc.add(QStringLiteral("n"), 0);
        for (const char *key : {"days", "days_with_readings", "per_day", "mean", "sd", "cv", "median", "min", "max",
                                "bands", "in_target", "below70_count", "below54_count", "before_meal", "after_meal",
                                "lbgi", "hbgi", "adrr", "adrr_note", "meals"})
            doc.addRaw(QLatin1String(key), QStringLiteral("null"));
        return doc.toString();
    }
    const GlucoseStats &s = *stats;
    const auto band = [&s](GlucoseBand b) { return s.bands[size_t(b)]; };
    doc.add(QStringLiteral("first"), dayText(window.first)).add(QStringLiteral("last"), dayText(window.last));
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
    return doc.toString();
}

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
    const auto optional = [&number](const std::optional<double> &v) { return v ? number(*v) : QStringLiteral("-"); };
    const auto share = [](const std::optional<int> &v) { return v ? QStringLiteral("%1 %").arg(*v) : QStringLiteral("-"); };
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

int runStats(Context &ctx, const QStringList &rawArgs)
{
    ChartArgs args;
    QString error;
    if (!parseChartArgs(rawArgs, {QStringLiteral("--first"), QStringLiteral("--last"), QStringLiteral("--patient")},
                        args, error))
        return usageError("stats", error);
    std::optional<DateTime> first;
    std::optional<DateTime> last;
    if (!windowDates(args, first, last, error))
        return usageError("stats", error);

    readCommandSettings(ctx);
    const auto set = loadReadingSet(args.file);
    const ChartPatient patient = commandPatient(ctx, args.file, optionValue(args, "--patient"), PatientNeed::DefaultAllowed);
    const ChartWindow window{first.value_or(set->firstDateTime), last.value_or(set->lastDateTime)};
    const std::optional<GlucoseStats> stats =
        glucoseStats(*set, window, chartThresholds(patient.record, patient.limitsInMmol));
    const std::array<MealPair, kMealCount> meals = mealPairs(*set, window, mealMinutes(patient.record.workingTimes));
    if (args.json)
        out() << statsJson(window, stats, meals) << '\n';
    else
        printStats(window, stats, meals);
    out().flush();
    return 0;
}

int runExport(Context &ctx, const QStringList &rawArgs)
{
    ChartArgs args;
    QString error;
    if (!parseChartArgs(rawArgs, {QStringLiteral("--out")}, args, error))
        return usageError("export", error);
    if (args.json)
        return usageError("export", QStringLiteral("export writes CSV; --json does not apply"));
    const auto set = loadReadingSet(args.file);
    writeCommandOutput(ctx, readingsCsv(*set).toUtf8(), optionValue(args, "--out"), {args.file});
    return 0;
}

} // namespace glucalog::cli
