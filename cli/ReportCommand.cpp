// glucalog-cli report: the report's pages as the report screen counts them, or
// drawn from values on the offscreen platform as the report screen exports
// them, with the report choices of the settings file.

#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "cli/JsonWriter.h"
#include "cli/OutputRules.h"
#include "charts/MonthlyStats.h"
#include "report/ReportFiles.h"
#include "report/ReportPages.h"
#include "report/ui/ReportCharts.h"
#include "report/ui/ReportOutput.h"
#include "store/Errors.h"
#include "store/Patient.h"
#include "store/ReadingFile.h"
#include "ui/PictureLibrary.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <functional>

namespace glucalog::cli {

namespace {

// Names a page for both output forms. A chart page goes by its chart, so it shows as trend, pie or
// dot and not as a chart in general.
const char *kindName(const ReportPage &page)
{
    if (page.kind == ReportPage::Kind::Logbook)
        return "logbook";
    if (page.kind == ReportPage::Kind::Statistics)
        return "statistics";
    if (page.kind == ReportPage::Kind::Comparison)
        return "comparison";
    if (page.kind == ReportPage::Kind::Months)
        return "months";
    switch (page.chart) {
    case ReportChart::Trend: return "trend";
    case ReportChart::Pie: return "pie";
    case ReportChart::Dot: return "dot";
    }
    // Reached only if chart holds none of the three values above.
    return "";
}

// block.view is an index into one of two tables, and the chart decides which: view 1 is
// "nonworking" on a pie page and "week" on the other charts. Both tables have to keep the order of
// the view numbers.
QStringList viewNames(const ReportPage &page)
{
    static const char *const kTimeViews[kReportViewCount] = {"24h", "week", "period"};
    static const char *const kDayViews[kReportViewCount] = {"working", "nonworking", "all"};
    QStringList names;
    for (const ChartBlock &block : page.blocks)
        names << QLatin1String((page.chart == ReportChart::Pie ? kDayViews : kTimeViews)[block.view]);
    return names;
}

// The file's time of last change in whole seconds, or 0.0 when it cannot be encoded as a DateTime.
DateTime fileStamp(const QString &path)
{
    const QDateTime modified = QFileInfo(path).lastModified();
    const QDate d = modified.date();
    const QTime t = modified.time();
    return dt::encode(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()).value_or(0.0);
}

// Without a name the settings decide. Any name but "grouped" gives Single, so a misspelt one would
// pass unnoticed here; runReport checks the name beforehand.
PageLayout layoutOr(const std::optional<QString> &name, const SettingManager &settings)
{
    if (!name)
        return pageLayoutOf(settings);
    return *name == QLatin1String("grouped") ? PageLayout::Grouped : PageLayout::Single;
}

// Lists the pages without drawing them. It hands reportPages the same kinds of values as
// fillReport does, and the two calls have to stay alike for the list to match the drawn report.
int printPages(Context &ctx, const ChartArgs &args, const std::optional<QString> &layoutName, const ChartWindow &window)
{
    loadSettingsAndTexts(ctx);
    const ReportChoices choices = loadReportChoices(ctx.paths.settingsFile());
    const PageLayout layout = layoutOr(layoutName, ctx.settings);
    QVector<ReportPage> pages;
    int readings = 0;
    if (isHistory(args)) {
        const PatientHistory h = readPatientHistory(ctx, *optionValue(args, "--patient"), window);
        readings = int(h.readings.size());
        // readings counts the period, but the months are counted over all dated readings of the
        // history. For a single file no month count is passed.
        pages = reportPages(choices, ctx.settings, layout, readings, monthCount(h.history.dated()));
    } else {
        const auto set = loadReadingSet(args.file);
        // No patient shows in the page list; an unknown one is still an error.
        commandPatient(ctx, args.file, optionValue(args, "--patient"), PatientNeed::DefaultAllowed);
        readings = set->count;
        pages = reportPages(choices, ctx.settings, layout, readings);
    }
    const QString layoutText = layout == PageLayout::Grouped ? QStringLiteral("grouped") : QStringLiteral("single");
    const QString label = pageCountLabel(int(pages.size()), readings, ctx.texts.text(TextLine::Pages));

    if (args.json) {
        QStringList items;
        for (int i = 0; i < pages.size(); ++i) {
            const ReportPage &page = pages.at(i);
            JsonObject item;
            item.add(QStringLiteral("page"), i + 1).add(QStringLiteral("kind"), kindName(page));
            // Logbook and month pages tell where their rows start and how many are filled, chart
            // pages name their views, and the other kinds have nothing more than their kind and
            // the patient block.
            if (page.kind == ReportPage::Kind::Logbook || page.kind == ReportPage::Kind::Months) {
                item.add(QStringLiteral("first"), page.firstReading).add(QStringLiteral("rows"), page.filledRows);
            } else if (page.kind == ReportPage::Kind::Chart) {
                QStringList views;
                for (const QString &name : viewNames(page))
                    views << jsonString(name);
                item.addRaw(QStringLiteral("views"), QLatin1Char('[') + views.join(QLatin1Char(',')) + QLatin1Char(']'));
            }
            item.add(QStringLiteral("patient_block"), page.patientBlock);
            items << item.toString();
        }
        out() << JsonObject()
                     .add(QStringLiteral("layout"), layoutText)
                     .add(QStringLiteral("count"), int(pages.size()))
                     .add(QStringLiteral("label"), label)
                     .addRaw(QStringLiteral("pages"), QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']'))
                     .toString()
              << Qt::endl;
        return 0;
    }

    // The label is quoted as JSON in the text form too, so spaces or tabs in it cannot be taken
    // for a separator.
    out() << "layout " << layoutText << "\tcount " << pages.size() << "\tlabel " << jsonString(label) << '\n';
    for (int i = 0; i < pages.size(); ++i) {
        const ReportPage &page = pages.at(i);
        QStringList fields = {QString::number(i + 1), QLatin1String(kindName(page))};
        if (page.kind == ReportPage::Kind::Logbook || page.kind == ReportPage::Kind::Months)
            fields << QStringLiteral("first %1").arg(page.firstReading) << QStringLiteral("rows %1").arg(page.filledRows);
        else if (page.kind == ReportPage::Kind::Chart)
            fields << (page.blocks.isEmpty() ? QStringLiteral("no views")
                                             : QStringLiteral("views %1").arg(viewNames(page).join(QLatin1Char(' '))));
        if (page.patientBlock)
            fields << QStringLiteral("patient block");
        out() << fields.join(QLatin1Char('\t')) << '\n';
    }
    out().flush();
    return 0;
}

// An option that was not given becomes an empty text, which is how writeReportFiles tells pictures
// from a PDF. runReport has made sure that exactly one of the two was given.
int drawReport(Context &ctx, const ChartArgs &args, const std::optional<QString> &layoutName)
{
    const QString jpegDir = optionValue(args, "--jpeg").value_or(QString());
    const QString pdfFile = optionValue(args, "--pdf").value_or(QString());
    const QStringList written = drawReportFiles(ctx, args.file, optionValue(args, "--patient"), layoutName,
                                                jpegDir, pdfFile);
    for (const QString &file : written)
        out() << QDir::toNativeSeparators(file) << '\n';
    out().flush();
    return 0;
}

} // namespace

namespace {

// The report of the reading file for its patient, as the report screen of the
// program makes it after opening that file: the same values, drawn without a
// screen.
struct CommandReport
{
    // Filled by fillReport, which takes the patient from the field below, so patient has to be set
    // before that call.
    ReportJob job;
    UserRecord patient;
    DateTime stamp = 0.0;  // the reading file's, in the pictures' names
    QStringList inputs;    // the files read, which no output may replace
};

// The settings and the program's language, as the report screen has them.
void readReportSettings(Context &ctx)
{
    readCommandSettings(ctx);
    // The mark is kept in ctx, so further calls with the same context do not repeat the warning.
    if (const QString warning = defaultPatientFileWarning(ctx.paths); !warning.isEmpty() && !ctx.defaultPatientWarned) {
        err() << "warning: " << warning << Qt::endl;
        ctx.defaultPatientWarned = true;
    }
    // A language that cannot be loaded does not stop the report; it is drawn with the texts ctx
    // holds at that point.
    try {
        ctx.texts.loadLanguage(ctx.paths, ctx.settings.language);
    } catch (const GlucalogError &e) {
        err() << "warning: " << e.message() << Qt::endl;
    }
}

// The job over the readings (a reading set or a history's period) for report.patient.
void fillReport(Context &ctx, CommandReport &report, std::shared_ptr<const ReadingSet> set,
                const std::optional<HistoryPeriod> &history, const QString &readingFile,
                const std::optional<QString> &layoutName)
{
    // What the picture library has to say goes to stderr, away from the file names or the bundle
    // on standard output.
    PictureLibrary pictures(ctx.paths.programDir, [](const QString &text) { err() << text << Qt::endl; });
    ReportInput &input = report.job.input;
    // The same set and history go to the input and, further down, to the charts, so the pages and
    // their charts show the same readings.
    input.readings = set;
    input.history = history;
    input.patient = report.patient;
    input.patientId = report.patient.id;
    input.displayUnit = ctx.settings.displayUnit;
    input.datePattern = ctx.settings.datePattern();
    input.timePattern = ctx.settings.timePattern();
    input.texts = ctx.texts.lines();
    // The picture names count from 1 and the array from 0: badges[0] is BADGE1.
    for (size_t i = 0; i < input.badges.size(); ++i)
        input.badges[i] = pictures.loadKept(QStringLiteral("BADGE%1").arg(i + 1));
    input.logHeader = pictures.loadKept(QStringLiteral("LOGHEADER"));
    // Read once and handed on to the charts, so a run across midnight cannot give the two
    // different days.
    input.today = dt::now();

    auto charts = std::make_shared<ReportChartValues>();
    charts->readings = set;
    charts->history = history;
    charts->texts = input.texts;
    charts->chart = timeChartValues(report.patient, ctx.settings, input.texts, input.datePattern);
    loadChartPictures(charts->chart, pictures);
    charts->readingFile = readingFile;
    charts->today = input.today;
    // charts is moved away here, so values have to be set on it before this line.
    report.job.charts = reportChartSource(std::move(charts));

    // Present just for a history, which is what lets reportPages tell it from a single file.
    const std::optional<int> months =
        history ? std::optional<int>(monthCount(history->dated())) : std::nullopt;
    // shown() is asked only now, after the readings and the history are in the input. For a
    // history the set itself is empty, so its own count would not do for the number of pages.
    report.job.pages = reportPages(loadReportChoices(ctx.paths.settingsFile()), ctx.settings,
                                   layoutOr(layoutName, ctx.settings), int(input.shown().size()), months);
}

CommandReport commandReport(Context &ctx, const QString &readingFile, const std::optional<QString> &patientId,
                            const std::optional<QString> &layoutName)
{
    // A folder fails this test as well as a missing file, and the message comes before any patient
    // is looked up.
    if (!QFileInfo(readingFile).isFile())
        throw GlucalogError(QStringLiteral("There is no reading file \"%1\".").arg(QDir::toNativeSeparators(readingFile)));

    readCommandSettings(ctx);
    // The patient is settled before readReportSettings, so a run that stops for want of a patient
    // does not first warn about the language.
    const ChartPatient chartPatient = commandPatient(ctx, readingFile, patientId, PatientNeed::Required);
    readReportSettings(ctx);

    std::shared_ptr<ReadingSet> set = loadReadingSet(readingFile);
    // An empty set has no first or last reading to work out, so it is left as loaded.
    if (set->count > 0)
        set->recomputeFirstLast(dt::now());

    CommandReport report;
    report.patient = chartPatient.record;
    report.stamp = fileStamp(readingFile);
    report.inputs = QStringList{readingFile, chartPatient.file};
    fillReport(ctx, report, set, std::nullopt, readingFile, layoutName);
    return report;
}

// The report of a patient's history over a period: no reading file, so no notes.
CommandReport historyReport(Context &ctx, const QString &patientId, const ChartWindow &window,
                            const std::optional<QString> &layoutName)
{
    readReportSettings(ctx);
    // Not const, because its history is moved into the period below. The patient and the list of
    // inputs are taken from h before that move.
    PatientHistory h = readPatientHistory(ctx, patientId, window);
    CommandReport report;
    report.patient = h.patient.record;
    // There is no single file to take a time from, so the end of the period goes into the picture
    // names.
    report.stamp = window.last;
    report.inputs = historyInputs(h);
    HistoryPeriod period{std::make_shared<const ReadingHistory>(std::move(h.history)), window};
    // The readings travel in period; the empty set and the empty file name stand in for the file
    // that a history does not have.
    fillReport(ctx, report, std::make_shared<const ReadingSet>(), period, QString(), layoutName);
    return report;
}

// Writes pictures when jpegDir is given and one PDF otherwise, and returns the names of the files
// written.
QStringList writeReportFiles(Context &ctx, const CommandReport &report, const QString &jpegDir, const QString &pdfFile)
{
    // Comes first, so a report without pages stops before any output is touched.
    checkReportHasPages(report.job);
    QStringList written;
    if (!jpegDir.isEmpty()) {
        const QString base = reportBaseName(jpegDir, report.patient.id, report.patient.name, report.stamp, ctx.texts);
        // All picture names are checked before the first is written. If page 5 would replace an
        // input, pages 1 to 4 are not written either.
        for (int page = 1; page <= report.job.pages.size(); ++page)
            checkOutputFile(ctx, reportPictureName(base, page), report.inputs);
        written = writeReportPictures(report.job, base);
    } else {
        checkOutputFile(ctx, pdfFile, report.inputs);
        writeReportPdf(report.job, pdfFile, ctx.texts.text(TextLine::ReportTitle));
        written << pdfFile;
    }
    return written;
}

} // namespace

QStringList drawReportFiles(Context &ctx, const QString &readingFile, const std::optional<QString> &patientId,
                            const std::optional<QString> &layoutName, const QString &jpegDir, const QString &pdfFile)
{
    return writeReportFiles(ctx, commandReport(ctx, readingFile, patientId, layoutName), jpegDir, pdfFile);
}

// Returns the PDF as bytes and writes no file, so checking the output is left to the caller. The
// layout is the one in the settings.
QByteArray drawReportPdf(Context &ctx, const QString &readingFile, const std::optional<QString> &patientId,
                         QString &title)
{
    const CommandReport report = commandReport(ctx, readingFile, patientId, std::nullopt);
    // The title depends on the language, which commandReport has just loaded, so it cannot be read
    // earlier.
    title = ctx.texts.text(TextLine::ReportTitle);
    return reportPdf(report.job, title);
}

QByteArray drawHistoryReportPdf(Context &ctx, const QString &patientId, const ChartWindow &window, QString &title)
{
    const CommandReport report = historyReport(ctx, patientId, window, std::nullopt);
    title = ctx.texts.text(TextLine::ReportTitle);
    return reportPdf(report.job, title);
}

int runReport(Context &ctx, const QStringList &rawArgs)
{
    ChartArgs args;
    QString error;
    if (!parseChartArgs(rawArgs,
                        {QStringLiteral("--patient"), QStringLiteral("--layout"), QStringLiteral("--jpeg"),
                         QStringLiteral("--pdf"), QStringLiteral("--first"), QStringLiteral("--last")},
                        args, error, {QStringLiteral("--pages"), QStringLiteral("--history")}))
        return usageError("report", error);
    ChartWindow window;
    // The period is worked out just for a history; otherwise window keeps its initial state and is
    // not used.
    if (isHistory(args) && !historyPeriod(args, window, error))
        return usageError("report", error);
    for (const char *option : {"--first", "--last"}) {
        if (!isHistory(args) && optionValue(args, option))
            return usageError("report", QStringLiteral("%1 goes with --history").arg(QLatin1String(option)));
    }
    const bool pages = args.flags.contains(QStringLiteral("--pages"));
    // Counts how many kinds of output were asked for. --pages with --pdf makes 2 and none at all
    // makes 0, and both are refused.
    const int outputs = int(pages) + int(args.options.contains(QStringLiteral("--jpeg")))
                        + int(args.options.contains(QStringLiteral("--pdf")));
    if (outputs != 1)
        return usageError("report", QStringLiteral("give one of --pages, --jpeg DIR or --pdf OUT"));
    if (args.json && !pages)
        return usageError("report", QStringLiteral("--json goes with --pages"));
    const std::optional<QString> layoutName = optionValue(args, "--layout");
    // layoutOr would take any other word as single, so a wrong name has to be caught here.
    if (layoutName && *layoutName != QLatin1String("grouped") && *layoutName != QLatin1String("single"))
        return usageError("report", QStringLiteral("--layout must be grouped or single"));
    // drawReport works from a reading file, so a drawn history takes its own way here. A history
    // with --pages goes on to printPages, which handles both.
    if (isHistory(args) && !pages) {
        const QStringList written = writeReportFiles(ctx, historyReport(ctx, *optionValue(args, "--patient"), window, layoutName),
                                                     optionValue(args, "--jpeg").value_or(QString()),
                                                     optionValue(args, "--pdf").value_or(QString()));
        for (const QString &file : written)
            out() << QDir::toNativeSeparators(file) << '\n';
        out().flush();
        return 0;
    }
    return pages ? printPages(ctx, args, layoutName, window) : drawReport(ctx, args, layoutName);
}

} // namespace glucalog::cli
