// glucalog-cli history: a patient's readings over all its downloads, each
// reading once, and its figures month by month.

#include "charts/MonthlyStats.h"
#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "cli/JsonWriter.h"

#include <QDir>

namespace glucalog::cli {

namespace {

QString dayText(DateTime value)
{
    // In dt::format a lower-case mm after the year is the month, unlike in Qt's own patterns,
    // where it means minutes.
    return dt::format(value, QStringLiteral("yyyy-mm-dd"));
}

// Pads with zeros, so year 2024 and month 3 give "2024-03" and the texts sort in the order of
// time.
QString monthText(const MonthFigures &m)
{
    return QStringLiteral("%1-%2").arg(m.year, 4, 10, QLatin1Char('0')).arg(m.month, 2, 10, QLatin1Char('0'));
}

// Joins items that are already JSON and quotes nothing itself; plain text has to go through
// jsonString first. No items give "[]".
QString jsonList(const QStringList &items)
{
    return QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']');
}

// Prints the figures over all dated readings of the history, not over h.readings, which hold just
// the period. Flushing is left to runHistory.
int printMonths(const PatientHistory &h, bool json)
{
    const std::vector<MonthFigures> months =
        monthlyFigures(h.history.dated(), chartThresholds(h.patient.record, h.patient.limitsInMmol));
    if (json) {
        QStringList items;
        for (const MonthFigures &m : months) {
            JsonObject item;
            // A month without figures is still listed, with n as 0.
            item.add(QStringLiteral("month"), monthText(m)).add(QStringLiteral("n"), m.stats ? m.stats->n : 0);
            // The spread can be missing even when the month has a mean, so sd gets its own null.
            // It goes through addRaw because null must not be quoted.
            if (m.stats) {
                item.add(QStringLiteral("mean"), m.stats->mean)
                    .addRaw(QStringLiteral("sd"), m.stats->sd ? QString::number(*m.stats->sd, 'g', 9) : QStringLiteral("null"))
                    .add(QStringLiteral("in_range_70_180"), m.stats->bands[size_t(GlucoseBand::InRange)])
                    .add(QStringLiteral("below70_count"), m.stats->below70)
                    .add(QStringLiteral("below54_count"), m.stats->below54);
            } else {
                // The same keys as in the branch above, so each month's object has the same shape;
                // a key added there belongs here too.
                for (const char *key : {"mean", "sd", "in_range_70_180", "below70_count", "below54_count"})
                    item.addRaw(QLatin1String(key), QStringLiteral("null"));
            }
            items << item.toString();
        }
        out() << JsonObject()
                     .add(QStringLiteral("patient"), h.patient.record.id)
                     .addRaw(QStringLiteral("months"), jsonList(items))
                     .toString()
              << '\n';
        return 0;
    }
    out() << "month\tn\tmean\tsd\t70-180 %\tbelow 70\tbelow 54\n";
    for (const MonthFigures &m : months) {
        out() << monthText(m) << '\t' << (m.stats ? m.stats->n : 0);
        if (m.stats) {
            const GlucoseStats &s = *m.stats;
            // One decimal here, so a mean of 123.46 prints as 123.5, while the JSON form passes on
            // the unrounded value.
            out() << '\t' << QString::number(s.mean, 'f', 1) << '\t'
                  << (s.sd ? QString::number(*s.sd, 'f', 1) : QStringLiteral("-")) << '\t'
                  << s.bands[size_t(GlucoseBand::InRange)] << '\t' << s.below70 << '\t' << s.below54;
        } else {
            // Five dashes for the five columns after n, which keeps the row as wide as the
            // heading.
            out() << "\t-\t-\t-\t-\t-";
        }
        out() << '\n';
    }
    return 0;
}

} // namespace

int runHistory(Context &ctx, const QStringList &rawArgs)
{
    ChartArgs args;
    QString error;
    if (!parseOptions(rawArgs, {QStringLiteral("--patient"), QStringLiteral("--first"), QStringLiteral("--last")}, args,
                      error, {QStringLiteral("--months")}))
        return usageError("history", error);
    // parseOptions lets a FILE argument through in args.file, so it has to be refused here.
    if (!args.file.isEmpty())
        return usageError("history", QStringLiteral("history reads the patient's reading files: give no FILE"));
    const bool months = args.flags.contains(QStringLiteral("--months"));
    // printMonths does not look at the period, so --first or --last would have no effect on its
    // figures.
    if (months && (optionValue(args, "--first") || optionValue(args, "--last")))
        return usageError("history", QStringLiteral("--months covers the whole history; --first and --last do not apply"));
    ChartWindow window;
    if (!historyPeriod(args, window, error))
        return usageError("history", error);

    loadSettingsAndTexts(ctx);
    const PatientHistory h = readPatientHistory(ctx, *optionValue(args, "--patient"), window);
    if (months) {
        const int code = printMonths(h, args.json);
        out().flush();
        return code;
    }

    // How many of the period's readings each file brought first.
    std::vector<int> inPeriod(h.history.files.size(), 0);
    // The period's readings are one unbroken run within the history, and start is the place of its
    // first. sources runs parallel to the history and gives a file index for each reading. With
    // start 40 and three readings whose sources at 40, 41 and 42 are 0, 2 and 2, file 0 counts one
    // and file 2 counts two.
    const size_t start = h.history.indexOf(h.readings);
    for (size_t i = 0; i < h.readings.size(); ++i)
        ++inPeriod[size_t(h.history.sources[start + i])];
    // Taken over the whole history, since a reading without a date cannot belong to a period: 500
    // readings of which 497 are dated leave 3.
    const int undated = int(h.history.all().size() - h.history.dated().size());

    if (args.json) {
        QStringList files;
        // Files that could not be read are listed too, with their error text; null in that place
        // tells a script that the file was read. inPeriod shares its index with files.
        for (size_t f = 0; f < h.history.files.size(); ++f) {
            const HistoryFile &file = h.history.files[f];
            JsonObject item;
            item.add(QStringLiteral("file"), QDir::toNativeSeparators(file.path))
                .add(QStringLiteral("readings"), file.readings)
                .add(QStringLiteral("added"), file.added)
                .add(QStringLiteral("in_period"), inPeriod[f]);
            if (file.error.isEmpty())
                item.addRaw(QStringLiteral("error"), QStringLiteral("null"));
            else
                item.add(QStringLiteral("error"), file.error);
            files << item.toString();
        }
        QStringList readings;
        for (const ReadingRecord &r : h.readings)
            readings << readingJson(r);
        // count and readings cover the period, while undated and each file's readings and added do
        // not depend on it.
        out() << JsonObject()
                     .add(QStringLiteral("patient"), h.patient.record.id)
                     .add(QStringLiteral("first"), dayText(window.first))
                     .add(QStringLiteral("last"), dayText(window.last))
                     .add(QStringLiteral("count"), int(h.readings.size()))
                     .add(QStringLiteral("undated"), undated)
                     .addRaw(QStringLiteral("files"), jsonList(files))
                     .addRaw(QStringLiteral("readings"), jsonList(readings))
                     .toString()
              << '\n';
        out().flush();
        return 0;
    }

    // The rows come first, then lines that start with a word such as period or file, which a
    // script can use to tell them apart.
    printReadingRows(ctx, h.readings);
    out() << "period\t" << dayText(window.first) << " to " << dayText(window.last) << '\t' << h.readings.size()
          << " readings\n";
    for (size_t f = 0; f < h.history.files.size(); ++f) {
        const HistoryFile &file = h.history.files[f];
        out() << "file\t" << QDir::toNativeSeparators(file.path) << '\t';
        if (file.error.isEmpty())
            out() << file.readings << " readings\t" << file.added << " added\t" << inPeriod[f] << " in the period\n";
        else
            out() << "not read: " << file.error << '\n';
    }
    // Shown just when there are some; the JSON form gives the number even when it is 0.
    if (undated > 0)
        out() << "undated\t" << undated << " readings without a valid date, in no period\n";
    out().flush();
    return 0;
}

} // namespace glucalog::cli
