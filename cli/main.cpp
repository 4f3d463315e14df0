// glucalog-cli: the command-line front end over the program's core, for people
// and scripts. It reads the settings beside itself (or in --home) and changes
// nothing unless a command says so.

#include "charts/PieCounts.h"
#include "charts/TrendStats.h"
#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "cli/JsonWriter.h"
#include "cli/OutputRules.h"
#include "store/Errors.h"
#include "store/PasswordVault.h"
#include "store/Patient.h"
#include "store/Paths.h"
#include "store/Settings.h"
#include "store/TextTable.h"

#include <QApplication>
#include <QFileInfo>
#include <QTextStream>
#include <QVariant>

#include <cstdio>
#include <memory>
#include <optional>

using namespace glucalog;
using namespace glucalog::cli;

namespace {

// For dt::format mm is the month and MM the minutes, the other way round from Qt's date patterns.
QString fileDateTime(DateTime value)
{
    return dt::format(value, QStringLiteral("yyyy-mm-dd HH:MM"));
}

// Parses its own arguments instead of using parseChartArgs, since it takes only one file and
// --json, in either order. A wrong count returns 2 before anything is loaded.
int runReadings(Context &ctx, const QStringList &args)
{
    const bool json = args.contains(QStringLiteral("--json"));
    QStringList files = args;
    // Removes every --json, so giving it twice does no harm. An unknown option is left in the list
    // and counts as a file: "--foo a.dat" makes two entries and ends in the usage message.
    files.removeAll(QStringLiteral("--json"));
    if (files.size() != 1) {
        err() << "readings: give exactly one reading file\n\n" << kUsage;
        return 2;
    }
    loadSettingsAndTexts(ctx);

    const auto set = loadReadingSet(files.first());

    if (json) {
        QStringList readings;
        for (const ReadingRecord &r : readingsOf(*set))
            readings << readingJson(r);
        JsonObject doc;
        doc.add(QStringLiteral("count"), int(set->count));
        // A set without a period gets null for both ends, so that no default date is taken for a
        // reading's.
        if (set->hasPeriod()) {
            doc.add(QStringLiteral("first"), fileDateTime(set->firstDateTime))
                .add(QStringLiteral("last"), fileDateTime(set->lastDateTime));
        } else {
            doc.addRaw(QStringLiteral("first"), QStringLiteral("null"))
                .addRaw(QStringLiteral("last"), QStringLiteral("null"));
        }
        doc.addRaw(QStringLiteral("readings"), QLatin1Char('[') + readings.join(QLatin1Char(',')) + QLatin1Char(']'));
        out() << doc.toString() << Qt::endl;
        return 0;
    }

    printReadingRows(ctx, readingsOf(*set));
    out().flush();
    return 0;
}

// Lists the settings as the program has read them, with two derived entries for the date and time
// patterns. For the FTP password there is only ftp_password_stored; the password itself is not in
// the list.
int runSettings(Context &ctx, const QStringList &args)
{
    const bool json = args.contains(QStringLiteral("--json"));
    // Exactly one argument with --json and none without it. Anything else, a second --json
    // included, makes the size differ and is refused.
    if (args.size() != (json ? 1 : 0)) {
        err() << "settings: unknown option\n\n" << kUsage;
        return 2;
    }
    readCommandSettings(ctx);
    const SettingManager &s = ctx.settings;
    // Every field once; the JSON form and the text form are both made from this list.
    const QList<QPair<const char *, QVariant>> fields = {
        {"hypo_limit", double(s.hypoLimit)},
        {"hyper_limit", double(s.hyperLimit)},
        {"upper_target", double(s.upperTarget)},
        {"lower_target", double(s.lowerTarget)},
        {"default_graph", s.defaultGraph},
        {"default_time", s.defaultTime},
        {"default_day", s.defaultDay},
        {"graph_hypo", s.graphHypo},
        {"graph_hyper", s.graphHyper},
        {"graph_max", s.graphMax},
        {"graph_min", s.graphMin},
        {"graph_target", s.graphTarget},
        {"graph_deviation", s.graphDeviation},
        {"trend_print_day", s.trendPrintDay},
        {"trend_print_week", s.trendPrintWeek},
        {"trend_print_period", s.trendPrintPeriod},
        {"dot_print_day", s.dotPrintDay},
        {"dot_print_week", s.dotPrintWeek},
        {"dot_print_period", s.dotPrintPeriod},
        {"pie_print_all", s.piePrintAll},
        {"pie_print_working", s.piePrintWorking},
        {"pie_print_non_working", s.piePrintNonWorking},
        {"page_layout", s.pageLayout},
        {"printer_index", s.printerIndex},
        {"auto_print", s.autoPrint},
        {"date_format", s.dateFormat},
        {"user_type", s.userType},
        {"language", s.language},
        {"time_format", s.timeFormat},
        {"display_unit", s.displayUnit},
        {"auto_save", s.autoSave},
        {"save_folder", s.saveFolder},
        {"identify_code", s.identifyCode},
        {"transfer_kind", s.transferKind},
        {"ftp_host", s.ftpHost},
        {"ftp_user", s.ftpUser},
        {"mail_from", s.mailFrom},
        {"mail_to", s.mailTo},
        {"mail_subject", s.mailSubject},
        {"mail_message", s.mailMessage},
        {"transfer_folder", s.transferFolder},
        {"fhir_identifier_system", s.fhirIdentifierSystem},
        {"date_pattern", s.datePattern()},
        {"time_pattern", s.timePattern()},
        {"ftp_password_stored", s.ftpPasswordStored},
    };

    JsonObject doc;
    // The list's order is the output order in both forms. A new setting needs only a line in the
    // list, as long as its type is one the switch below knows.
    for (const auto &[name, value] : fields) {
        const QString key = QString::fromLatin1(name);
        // The type held in the QVariant decides the form. A float is not a Double to QVariant and
        // would land in the default branch as quoted text, which is why the four limits are cast
        // to double in the list. The same goes for other number types, such as a 64-bit integer.
        switch (value.typeId()) {
        case QMetaType::Bool:
            if (json)
                doc.add(key, value.toBool());
            else
                out() << name << ": " << (value.toBool() ? "yes" : "no") << '\n';
            break;
        case QMetaType::Int:
            if (json)
                doc.add(key, value.toInt());
            else
                out() << name << ": " << value.toInt() << '\n';
            break;
        case QMetaType::Double:
            if (json)
                doc.add(key, value.toDouble());
            else
                out() << name << ": " << QString::number(value.toDouble(), 'g', 9) << '\n';
            break;
        default:
            if (json)
                doc.add(key, value.toString());
            else // a text may hold line breaks: keep it on its line
                out() << name << ": " << cli::jsonString(value.toString()) << '\n';
        }
    }
    if (json)
        out() << doc.toString() << '\n';
    out().flush();
    return 0;
}


// Day only, for windows and chart slots where a time of day would say nothing.
QString dayText(DateTime value)
{
    return dt::format(value, QStringLiteral("yyyy-mm-dd"));
}

// Serves for counts and for percentages alike, since both are arrays over the same categories.
// Values are looked up by enumerator, so the keys do not depend on the order of RangeCategory.
QString categoryObject(const std::array<std::int32_t, kRangeCategoryCount> &values)
{
    return JsonObject()
        .add(QStringLiteral("above"), int(values[size_t(RangeCategory::Above)]))
        .add(QStringLiteral("below"), int(values[size_t(RangeCategory::Below)]))
        .add(QStringLiteral("within"), int(values[size_t(RangeCategory::Within)]))
        .add(QStringLiteral("hypo"), int(values[size_t(RangeCategory::Hypo)]))
        .toString();
}

// Where a slot sits, for people: the hour, the half of a weekday, or the day.
QString slotPlace(TimeScale scale, const TrendSlot &slot)
{
    static const char *const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    // The slot number means something else in each scale, so it can be read only together with the
    // scale. In a period the place comes from the slot's x, a date, and not from its number.
    switch (scale) {
    case TimeScale::Hour24: return QStringLiteral("%1:00").arg(slot.slot, 2, 10, QLatin1Char('0'));
    case TimeScale::Week:
        // Two slots for each weekday, starting with Sunday: slot 5 gives 5 / 2 = 2, Tue, and the
        // remainder 1 makes it "after meals". Slots therefore have to lie between 0 and 13 here.
        return QLatin1String(kDays[slot.slot / 2])
            + (slot.slot % 2 == 0 ? QStringLiteral(" before meals") : QStringLiteral(" after meals"));
    case TimeScale::Period: break;
    }
    return dayText(slot.x);
}

// Checks all options first, then loads settings, file and patient, and computes the slots once for
// both output forms. The limits in the JSON come from the patient's record through
// chartThresholds.
int runTrend(Context &ctx, const QStringList &rawArgs)
{
    ChartArgs args;
    QString error;
    if (!parseChartArgs(rawArgs, {QStringLiteral("--scale"), QStringLiteral("--first"), QStringLiteral("--last"),
                                  QStringLiteral("--patient")},
                        args, error))
        return usageError("trend", error);

    const QStringList scaleNames = {QStringLiteral("24h"), QStringLiteral("week"), QStringLiteral("period")};
    const QString scaleName = optionValue(args, "--scale").value_or(QString());
    // A missing --scale has become an empty string, which is not in the list either, so both cases
    // get the same message.
    if (!scaleNames.contains(scaleName))
        return usageError("trend", QStringLiteral("--scale must be 24h, week or period"));
    // The position in scaleNames becomes the enum value: "week" is at index 1 and turns into
    // TimeScale value 1. The names must stay in the enum's order, or a valid option would pick the
    // wrong chart.
    const auto scale = static_cast<TimeScale>(scaleNames.indexOf(scaleName));

    std::optional<DateTime> first;
    std::optional<DateTime> last;
    if (!windowDates(args, first, last, error))
        return usageError("trend", error);

    readCommandSettings(ctx);
    const auto set = loadReadingSet(args.file);
    const ChartPatient patient = commandPatient(ctx, args.file, optionValue(args, "--patient"), PatientNeed::DefaultAllowed);
    const ChartThresholds thresholds = chartThresholds(patient.record, patient.limitsInMmol);
    const ChartWindow window{first.value_or(set->firstDateTime), last.value_or(set->lastDateTime)};
    // An empty file without dates given has no window: never a made-up 1899-12-30.
    const bool noWindow = set->count == 0 && !first && !last;

    // Like the chart screen, a file of fewer than two readings computes nothing.
    const auto none = std::make_unique<ReadingSet>();
    // Only the period scale depends on the window for its list of slots, so only there does a
    // missing window give an empty list. For 24h and week trendSlots is still called, with the
    // empty set when the file has too few readings.
    const std::vector<TrendSlot> trend =
        noWindow && scale == TimeScale::Period
            ? std::vector<TrendSlot>{}
            : trendSlots(scale, enoughRowsToCompute(set->count) ? *set : *none, window,
                         mealMinutes(patient.record.workingTimes));
    // Holds finished JSON, either a quoted day or the bare word null, and is added with addRaw for
    // that reason. Through add, null would come out as a string.
    const QString windowEnd[] = {noWindow ? QStringLiteral("null") : cli::jsonString(dayText(window.first)),
                                 noWindow ? QStringLiteral("null") : cli::jsonString(dayText(window.last))};

    if (args.json) {
        QStringList items;
        for (const TrendSlot &slot : trend) {
            const SlotStatistics &s = slot.stats;
            JsonObject item;
            item.add(QStringLiteral("slot"), slot.slot)
                .add(QStringLiteral("x"), slot.x)
                .add(QStringLiteral("count"), int(s.count))
                .add(QStringLiteral("mean"), double(s.mean))
                .add(QStringLiteral("sd"), double(s.standardDeviation));
            // A slot without readings stays in the output with count 0. Its lowest and highest are
            // null, because a number there would look like a measured value.
            if (s.count > 0)
                item.add(QStringLiteral("min"), int(s.minimum)).add(QStringLiteral("max"), int(s.maximum));
            else
                item.addRaw(QStringLiteral("min"), QStringLiteral("null")).addRaw(QStringLiteral("max"), QStringLiteral("null"));
            items << item.toString();
        }
        out() << JsonObject()
                     .add(QStringLiteral("scale"), scaleName)
                     .addRaw(QStringLiteral("first"), windowEnd[0])
                     .addRaw(QStringLiteral("last"), windowEnd[1])
                     .addRaw(QStringLiteral("thresholds"), JsonObject()
                                                               .add(QStringLiteral("hypo"), thresholds.hypo)
                                                               .add(QStringLiteral("lower"), thresholds.lower)
                                                               .add(QStringLiteral("upper"), thresholds.upper)
                                                               .toString())
                     .addRaw(QStringLiteral("slots"), QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']'))
                     .toString()
              << Qt::endl;
        return 0;
    }

    // One line for each slot, separated by tabs: number, place and count, then the figures. A line
    // for an empty slot ends after n=0, so a script must not count on a fixed number of columns.
    for (const TrendSlot &slot : trend) {
        const SlotStatistics &s = slot.stats;
        QStringList fields = {QString::number(slot.slot), slotPlace(scale, slot), QStringLiteral("n=%1").arg(s.count)};
        // All four figures depend on there being readings. The means are rounded to one decimal
        // here, while the JSON passes them on unrounded by this code.
        if (s.count > 0) {
            fields << QStringLiteral("mean %1").arg(double(s.mean), 0, 'f', 1)
                   << QStringLiteral("sd %1").arg(double(s.standardDeviation), 0, 'f', 1)
                   << QStringLiteral("min %1").arg(s.minimum) << QStringLiteral("max %1").arg(s.maximum);
        }
        out() << fields.join(QLatin1Char('\t')) << '\n';
    }
    out().flush();
    return 0;
}

// Counts the readings by category, once for each window around the meals and once in total, for
// the chosen kind of day. Both output forms use the same counts and shares.
int runPie(Context &ctx, const QStringList &rawArgs)
{
    ChartArgs args;
    QString error;
    if (!parseChartArgs(rawArgs, {QStringLiteral("--days"), QStringLiteral("--patient")}, args, error))
        return usageError("pie", error);
    const QStringList dayNames = {QStringLiteral("working"), QStringLiteral("nonworking"), QStringLiteral("all")};
    const QString daysName = optionValue(args, "--days").value_or(QString());
    if (!dayNames.contains(daysName))
        return usageError("pie", QStringLiteral("--days must be working, nonworking or all"));
    // As with the scale in runTrend, the index becomes the enum value, so "nonworking" gives
    // DaySelection value 1. The list's order is part of the option's meaning.
    const auto days = static_cast<DaySelection>(dayNames.indexOf(daysName));

    readCommandSettings(ctx);
    const auto set = loadReadingSet(args.file);
    const ChartPatient patient = commandPatient(ctx, args.file, optionValue(args, "--patient"), PatientNeed::DefaultAllowed);

    // Like the pie screen, a file of fewer than two readings counts nothing and has no dates.
    const bool counted = enoughRowsToCompute(set->count);
    // With too few readings this object stays as constructed and is still printed, so a script
    // gets the same keys. Only the dates are then null, or left out in the text form.
    PieCounts counts;
    if (counted)
        counts = countPie(*set, chartThresholds(patient.record, patient.limitsInMmol),
                          mealMinutes(patient.record.workingTimes), patient.record.workingDays, days, dt::now());
    const int n = counts.n();
    std::array<std::int32_t, kRangeCategoryCount> shares{};
    // Shares are whole percentages of the total n, each worked out by itself. Rounded one by one,
    // they need not add up to exactly 100.
    for (int c = 0; c < kRangeCategoryCount; ++c)
        shares[size_t(c)] = sharePercent(counts.totals[size_t(c)], n);

    // The position is the index into counts.windows, so the names must follow the order in which
    // countPie fills the windows. They serve as JSON keys and as line headings.
    static const char *const kWindowKeys[kMealWindowCount] = {
        "before_breakfast", "after_breakfast", "before_lunch", "after_lunch", "before_dinner", "after_dinner", "night"};

    if (args.json) {
        JsonObject windows;
        for (int w = 0; w < kMealWindowCount; ++w)
            windows.addRaw(QLatin1String(kWindowKeys[w]), categoryObject(counts.windows[size_t(w)]));
        JsonObject doc;
        doc.add(QStringLiteral("days"), daysName)
            .addRaw(QStringLiteral("totals"), categoryObject(counts.totals))
            .addRaw(QStringLiteral("shares"), categoryObject(shares))
            .add(QStringLiteral("n"), n)
            .addRaw(QStringLiteral("windows"), windows.toString());
        if (counted)
            doc.add(QStringLiteral("first"), dayText(counts.first)).add(QStringLiteral("last"), dayText(counts.last));
        else
            doc.addRaw(QStringLiteral("first"), QStringLiteral("null")).addRaw(QStringLiteral("last"), QStringLiteral("null"));
        out() << doc.toString() << Qt::endl;
        return 0;
    }

    // Joins one row of categories with tabs. The second argument is a pointer so that it can be
    // left out: only the total row has percentages, as in "within 30 (60%)", and the meal windows
    // pass nullptr.
    const auto line = [](const std::array<std::int32_t, kRangeCategoryCount> &values,
                         const std::array<std::int32_t, kRangeCategoryCount> *percent) {
        static const char *const kNames[kRangeCategoryCount] = {"above", "below", "within", "hypo"};
        QStringList fields;
        // Pairs name and value by position, unlike categoryObject. The words in kNames must
        // therefore stand in the order of RangeCategory.
        for (int c = 0; c < kRangeCategoryCount; ++c) {
            QString field = QStringLiteral("%1 %2").arg(QLatin1String(kNames[c])).arg(values[size_t(c)]);
            if (percent)
                field += QStringLiteral(" (%1%)").arg((*percent)[size_t(c)]);
            fields << field;
        }
        return fields.join(QLatin1Char('\t'));
    };
    for (int w = 0; w < kMealWindowCount; ++w)
        out() << kWindowKeys[w] << '\t' << line(counts.windows[size_t(w)], nullptr) << '\n';
    // The line is built in pieces and closed further down, because the dates are added only when
    // the file was counted.
    out() << "total\t" << line(counts.totals, &shares) << "\tN " << n;
    if (counted)
        out() << "\tfirst " << dayText(counts.first) << "\tlast " << dayText(counts.last);
    out() << '\n';
    out().flush();
    return 0;
}

// The command's exit code; nothing for an unknown command.
std::optional<int> runCommand(Context &ctx, const QString &command, const QStringList &args)
{
    if (command == QLatin1String("readings"))
        return runReadings(ctx, args);
    if (command == QLatin1String("history"))
        return runHistory(ctx, args);
    if (command == QLatin1String("settings"))
        return runSettings(ctx, args);
    if (command == QLatin1String("trend"))
        return runTrend(ctx, args);
    if (command == QLatin1String("pie"))
        return runPie(ctx, args);
    if (command == QLatin1String("stats"))
        return runStats(ctx, args);
    if (command == QLatin1String("export"))
        return runExport(ctx, args);
    if (command == QLatin1String("download"))
        return runDownload(ctx, args);
    if (command == QLatin1String("send-id"))
        return runSendId(ctx, args);
    if (command == QLatin1String("send-clock"))
        return runSendClock(ctx, args);
    if (command == QLatin1String("patients"))
        return runPatients(ctx, args);
    if (command == QLatin1String("report"))
        return runReport(ctx, args);
    if (command == QLatin1String("send"))
        return runSend(ctx, args);
    if (command == QLatin1String("trust-host"))
        return runTrustHost(ctx, args);
    if (command == QLatin1String("fhir"))
        return runFhir(ctx, args);
    // Empty rather than an error number, so that main can tell an unknown command from a command
    // that ran and failed. A new command needs its own test above this line.
    return std::nullopt;
}

// The command named on the line, before any application object exists.
QString commandName(int argc, char **argv)
{
    // Works on the raw argv because the kind of application object depends on the answer, and Qt's
    // argument list exists only after that object is made.
    for (int i = 1; i < argc; ++i) {
        // Skips the folder as well: in "--home data report" the index goes from 1 to 3 and finds
        // report. If --home is the last word, the loop ends and the name is empty, which main
        // reports later.
        if (qstrcmp(argv[i], "--home") == 0)
            ++i;
        else
            return QString::fromLocal8Bit(argv[i]);
    }
    return QString();
}

} // namespace

int main(int argc, char **argv)
{
    // Only the report, the send and the FHIR bundle's report draw: they get
    // widgets on the offscreen platform, needing no display.
    std::unique_ptr<QCoreApplication> application;
    const QString name = commandName(argc, argv);
    if (name == QLatin1String("report") || name == QLatin1String("send") || name == QLatin1String("fhir")) {
        // Has to be set before the QApplication is constructed, since the constructor loads the
        // platform plugin. It replaces a value the user may have set, for this process only.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        application = std::make_unique<QApplication>(argc, argv);
    } else {
        // The other commands get by without the widgets application and its platform plugin. A
        // command that starts to draw has to be added to the condition above, or it would run
        // without a QApplication.
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    // Taken from Qt rather than from argv, and without the program's own name in front.
    QStringList args = QCoreApplication::arguments().mid(1);

    Context ctx;
    QString programDir = QCoreApplication::applicationDirPath();
    // --home may stand before or after the command, because it is searched for in the whole list.
    // Only the first one is taken out; a second would reach the command as an ordinary argument.
    const int home = static_cast<int>(args.indexOf(QStringLiteral("--home")));
    if (home >= 0) {
        if (home + 1 >= args.size()) {
            err() << "--home needs a folder\n";
            return 2;
        }
        // Resolved once: a relative folder would be taken again against itself.
        programDir = QFileInfo(args.at(home + 1)).absoluteFilePath();
        // Removes the option and its folder, so the commands never see them and the first
        // remaining word is the command.
        args.remove(home, 2);
    }

    // Help is looked for anywhere on the line, so "stats --help" prints the usage and does not run
    // stats. Asking for it returns 0; an empty line prints the same text but returns 2, as a usage
    // error. This test also makes sure that takeFirst below finds something to take.
    if (args.isEmpty() || args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        out() << kUsage;
        return finishStandardOutput(args.isEmpty() ? 2 : 0);
    }
    ctx.paths = AppPaths::forProgram(programDir, AppPaths::mainProgramName());

    const QString command = args.takeFirst();
    // The commands throw GlucalogError for problems such as an unset transfer folder instead of
    // printing them. This is the one place that turns them into a message on the error stream and
    // exit code 1.
    try {
        if (const std::optional<int> code = runCommand(ctx, command, args))
            return finishStandardOutput(*code);
    } catch (const GlucalogError &e) {
        // The output written before the error is finished first, and the message follows it. The
        // returned code is dropped, since the command has failed in any case.
        finishStandardOutput(1);
        err() << e.message() << Qt::endl;
        return 1;
    }
    // Reached only when runCommand gave no code. The return value 2 marks a mistake in the call,
    // as opposed to 1 for a command that failed.
    err() << "unknown command: " << command << "\n\n" << kUsage;
    return 2;
}
