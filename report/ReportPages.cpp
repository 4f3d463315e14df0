/*
 * Decides what pages a glucose report has and words their contents, but draws nothing. The ticks
 * from the settings file and the views switched on in SettingManager meet in reportPages, which
 * returns the pages in order: charts, statistics, logbook. Vertical positions travel as factors
 * until blockTop turns them into a position for a real height. The report's own numbers are
 * rounded by formatReportNumber, while logbook values come from logbookValueText so that they
 * match the screen.
 */
#include "report/ReportPages.h"

#include "store/DateTime.h"
#include "store/Errors.h"
#include "store/GlucoseUnit.h"
#include "store/IniFile.h"
#include "store/Paths.h"
#include "store/Settings.h"
#include "store/TextTable.h"
#include "views/LogbookRows.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace glucalog {

namespace {

const QString kReport = QStringLiteral("Report");

// Ties an ini key to the ReportChoices field it fills through a member pointer, so loading and
// saving walk the same table and cannot drift apart.
struct ChoiceKey
{
    const char *key;
    bool ReportChoices::*member;
    bool byDefault;
};
constexpr ChoiceKey kChoiceKeys[] = {
    {"Deviation", &ReportChoices::deviation, true},
    {"Pie", &ReportChoices::pie, true},
    {"Average", &ReportChoices::average, true},
    {"LogBook", &ReportChoices::logBook, true},
    {"Stats", &ReportChoices::stats, false},
};

// Factors count tenths of the height given to blockTop: 3.2 starts the first block at about 32 %
// of it, and each further compact block lies 2.2 tenths lower.
constexpr float kFirstBlockFactor = 3.2f;
constexpr float kBlockStepFactor = 2.2f;

// An existing settings file that cannot be read must not be taken for an empty
// one: saving would then replace every other setting with nothing.
IniFile openSettings(const QString &settingsFile)
{
    const QString found = findFileIgnoringCase(settingsFile);
    IniFile ini(found);
    // Not loaded although the file is on disk means unreadable; a file that is simply absent
    // passes and yields the defaults.
    if (!ini.exists() && QFileInfo::exists(found))
        throw GlucalogError(QStringLiteral("Could not read \"%1\".").arg(found));
    return ini;
}

// The field names differ from the charts they switch: deviation ticks Trend and average ticks Dot.
bool ticked(const ReportChoices &choices, ReportChart chart)
{
    switch (chart) {
    case ReportChart::Trend: return choices.deviation;
    case ReportChart::Pie: return choices.pie;
    case ReportChart::Dot: return choices.average;
    }
    return false;
}

} // namespace

PageLayout pageLayoutOf(const SettingManager &settings)
{
    // 0 is the grouped layout; every other stored number counts as single.
    return settings.pageLayout == 0 ? PageLayout::Grouped : PageLayout::Single;
}

ReportChoices loadReportChoices(const QString &settingsFile)
{
    const IniFile ini = openSettings(settingsFile);
    ReportChoices choices;
    for (const ChoiceKey &k : kChoiceKeys)
        choices.*k.member = ini.readBool(kReport, QLatin1String(k.key), k.byDefault);
    return choices;
}

void saveReportChoices(const ReportChoices &choices, const QString &settingsFile)
{
    // Opened afresh for each save, so the choices are set on top of what the file holds now.
    IniFile ini = openSettings(settingsFile);
    for (const ChoiceKey &k : kChoiceKeys)
        ini.writeBool(kReport, QLatin1String(k.key), choices.*k.member);
    ini.save();
}

std::array<bool, kReportViewCount> includedViews(const SettingManager &settings, ReportChart chart)
{
    // The position in the array is the view number that ChartBlock later carries, so the order
    // must not change: for the pie 0 is working days, 1 non-working days, 2 all.
    switch (chart) {
    case ReportChart::Trend:
        return {settings.trendPrintDay, settings.trendPrintWeek, settings.trendPrintPeriod};
    case ReportChart::Pie:
        return {settings.piePrintWorking, settings.piePrintNonWorking, settings.piePrintAll};
    case ReportChart::Dot:
        return {settings.dotPrintDay, settings.dotPrintWeek, settings.dotPrintPeriod};
    }
    return {};
}

// Builds the page list without looking at any reading; counts alone decide how many pages there
// are. An empty historyMonths leaves out the comparison and month pages, which is not the same as
// a history of 0 months.
QVector<ReportPage> reportPages(const ReportChoices &choices, const SettingManager &settings,
                                PageLayout layout, int readingCount, std::optional<int> historyMonths)
{
    QVector<ReportPage> pages;
    for (ReportChart chart : {ReportChart::Trend, ReportChart::Pie, ReportChart::Dot}) {
        if (!ticked(choices, chart))
            continue;
        const std::array<bool, kReportViewCount> views = includedViews(settings, chart);
        ReportPage page;
        page.kind = ReportPage::Kind::Chart;
        page.chart = chart;
        if (layout == PageLayout::Grouped) {
            // Accumulated in single precision, like the tops the layout was made with.
            float top = kFirstBlockFactor;
            // The top moves only for a view that is on, so a skipped view leaves no gap: views 0
            // and 2 land at 3.2 and 5.4.
            for (int view = 0; view < kReportViewCount; ++view) {
                if (!views[size_t(view)])
                    continue;
                page.blocks << ChartBlock{chart, view, BlockForm::Compact, top};
                top += kBlockStepFactor;
            }
            pages << page;
        } else {
            for (int view = 0; view < kReportViewCount; ++view) {
                if (!views[size_t(view)])
                    continue;
                // The page object is reused, so the block list is replaced, not appended to;
                // otherwise each page would repeat the blocks before it.
                page.blocks = {ChartBlock{chart, view, BlockForm::FullPage, kFirstBlockFactor}};
                pages << page;
            }
        }
    }

    if (choices.stats) {
        ReportPage page;
        page.kind = ReportPage::Kind::Statistics;
        pages << page;
        if (historyMonths) {
            page.kind = ReportPage::Kind::Comparison;
            pages << page;
            page.kind = ReportPage::Kind::Months;
            page.rows = kMonthRows;
            page.firstReading = 0;
            // Runs at least once, so 0 months still give one month page with no filled rows. One
            // month more than kMonthRows gives a second page with filledRows 1.
            do {
                page.filledRows = std::clamp(*historyMonths - page.firstReading, 0, kMonthRows);
                pages << page;
                page.firstReading += kMonthRows;
            } while (page.firstReading < *historyMonths);
        }
    }

    if (choices.logBook) {
        // A negative count is taken as 0, which keeps the clamp below within its range.
        const int n = std::max(readingCount, 0);
        const auto logbookPage = [n](int first, int rows, float top, bool patientBlock) {
            ReportPage page;
            page.kind = ReportPage::Kind::Logbook;
            page.patientBlock = patientBlock;
            page.firstReading = first;
            page.rows = rows;
            page.topFactor = top;
            page.filledRows = std::clamp(n - first, 0, rows);
            return page;
        };
        // Added even without readings, as this is the logbook page that carries the patient block.
        pages << logbookPage(0, kFirstLogbookRows, kFirstBlockFactor, true);
        // Exactly kFirstLogbookRows readings add no page here; one more adds a page with a single
        // filled row.
        for (int first = kFirstLogbookRows; first < n; first += kLogbookRows)
            pages << logbookPage(first, kLogbookRows, 1.0f, false);
    }
    return pages;
}

int blockTop(float factor, int height)
{
    // The integer division comes first and drops the height's last digit, then the product is cut
    // to a whole number: 3.2 with height 1009 gives 3.2 * 100 = 320.
    return static_cast<int>(static_cast<double>(factor) * (height / 10));
}

QString pageCountLabel(int pageCount, int readingCount, const QString &pagesText)
{
    // Goes by the readings, not the pages: an empty set can still have pages, such as the first
    // logbook page, yet shows 0.
    if (readingCount <= 0)
        return QStringLiteral("/ 0 ") + pagesText;
    return QStringLiteral(" / %1 ").arg(pageCount) + pagesText;
}

std::optional<int> reportRefusalLine(int readingCount, int pageCount)
{
    // Checked first, because pageCount may be above 0 with no readings at all.
    if (readingCount <= 0)
        return TextLine::EmptyReport;
    if (pageCount <= 0)
        return TextLine::NoReportPage;
    return std::nullopt;
}

QString reportPageSummary(const ReportPage &page, const std::optional<GlucoseStats> &stats, int displayUnit,
                          const QStringList &texts)
{
    const auto text = [&texts](int line) { return TextTable::text(texts, line); };
    QString kind;
    switch (page.kind) {
    case ReportPage::Kind::Chart:
        kind = text(page.chart == ReportChart::Trend ? TextLine::Deviation
                    : page.chart == ReportChart::Pie ? TextLine::Pie
                                                     : TextLine::Dot);
        break;
    case ReportPage::Kind::Statistics: kind = text(TextLine::Statistics); break;
    case ReportPage::Kind::Comparison: kind = text(TextLine::ComparisonTitle); break;
    case ReportPage::Kind::Months: kind = text(TextLine::MonthsTitle); break;
    case ReportPage::Kind::Logbook:
        // firstReading counts from 0, the label from 1: first 20 with 5 filled rows reads "21 -
        // 25".
        kind = QStringLiteral("%1 %2 - %3")
                   .arg(text(TextLine::Logbook))
                   .arg(page.firstReading + 1)
                   .arg(page.firstReading + page.filledRows);
        break;
    }
    QStringList parts = {kind, text(TextLine::Readings) + QStringLiteral(": ") + QString::number(stats ? stats->n : 0)};
    // Without statistics the summary ends at a count of 0, and no mean is made up.
    if (stats) {
        const GlucoseUnit unit = glucoseUnit(displayUnit);
        parts << text(TextLine::Mean) + QStringLiteral(": ") + formatReportNumber(toUnit(stats->mean, unit), displayUnit)
                     + QLatin1Char(' ') + unitText(unit);
    }
    return parts.join(QStringLiteral("; "));
}

// Display unit 0 prints whole numbers, any other one decimal: 5.25 is scaled to 52.5, rounded to
// 53 and printed as "5.3".
QString formatReportNumber(double value, int displayUnit)
{
    const int decimals = displayUnit == 0 ? 0 : 1;
    const double scale = displayUnit == 0 ? 1.0 : 10.0;
    // Round the decimal value, not its binary neighbour: cut to 15 significant
    // digits first, then round half away from zero.
    const double scaled = QString::number(value * scale, 'g', 15).toDouble();
    // A product held as 52.499999999999993 has become 52.5 by now and rounds to 53; rounding it
    // directly would give 52.
    double rounded = std::round(scaled) / scale;
    // Negative zero compares equal to 0, so this also catches -0.04, which would otherwise print
    // as "-0.0".
    if (rounded == 0)
        rounded = 0; // no "-0"
    return QString::number(rounded, 'f', decimals);
}

QString reportGlucoseText(std::int16_t held, int displayUnit)
{
    return formatReportNumber(toUnitDividing(held, glucoseUnit(displayUnit)), displayUnit);
}

// Words a band so that neighbouring bands meet without gap or overlap in the unit shown. An edge
// of 0 marks an open end: a band up to 69 reads "< 70" in mg/dL, one from 181 reads "> 180".
QString glucoseBandRangeText(GlucoseBand band, int displayUnit)
{
    const auto text = [displayUnit](int mgdl) { return reportGlucoseText(std::int16_t(mgdl), displayUnit); };
    const BandEdges edges = glucoseBandEdges(band);
    if (edges.low == 0)
        return QStringLiteral("< ") + text(edges.high + 1);
    if (edges.high == 0)
        return QStringLiteral("> ") + text(edges.low - 1);
    // One display step above what the band below ends with.
    const double step = displayUnit == 0 ? 1.0 : 0.1;
    // Starts from the shown end of the band below, since converting edges.low itself could round
    // to that same number. If the band below ends at a shown 3.8, this one starts at 3.9. The
    // second formatting removes the binary noise of the sum.
    const QString first = formatReportNumber(text(edges.low - 1).toDouble() + step, displayUnit);
    return first + QStringLiteral(" - ") + text(edges.high);
}

std::array<QString, 6> logbookTableCells(const ReadingRecord &reading, int position,
                                         const QString &datePattern, const QString &timePattern,
                                         int displayUnit, const QStringList &texts)
{
    // The first set mark wins and "-" stands for none, so the order of the pairs is a priority: an
    // expired control reading shows only the expired mark.
    const auto mark = [&texts](std::initializer_list<std::pair<bool, int>> marks) {
        for (const auto &[set, line] : marks)
            if (set)
                return texts.value(line);
        return QStringLiteral("-");
    };
    const bool dated = hasValidDate(reading);
    // The cells are in column order. The position counts from 0, so 0 prints "001"; numbers above
    // 999 simply grow wider. An undated reading has the notice in the date cell and an empty time
    // cell.
    return {
        QString::asprintf("%03d", position + 1),
        dated ? dt::format(reading.takenAt, datePattern) : texts.value(TextLine::NoValidDate),
        dated ? dt::format(reading.takenAt, timePattern) : QString(),
        // As the logbook screen shows it: never a placeholder's stored number.
        logbookValueText(reading, displayUnit != 0).trimmed(),
        // The mark the logbook screen shows, so a "-" value always stands beside its meal.
        mark({{readingMealMark(reading) == MealMark::After, 155},
              {readingMealMark(reading) == MealMark::Before, 156},
              {readingMealMark(reading) == MealMark::Eating, 157}}),
        mark({{reading.expired != 0, 159}, {reading.controlSolution != 0, 160}}),
    };
}

QVector<PatientBlockItem> patientBlockItems(const UserRecord &patient, const QString &patientId,
                                            int displayUnit, const QString &datePattern,
                                            const QStringList &texts)
{
    const QString unit = QLatin1Char(' ') + unitText(glucoseUnit(displayUnit));
    // Only rounds and converts nothing: the patient's limits are taken as already being in the
    // display unit.
    const auto number = [displayUnit](float value) { return formatReportNumber(value, displayUnit); };
    // The tail is part of the full text and is also handed over separately, so whoever uses the
    // item can tell where the value ends.
    const auto item = [&texts](double left, double top, int line, const QString &value, const QString &tail = {}) {
        return PatientBlockItem{left, top, texts.value(line) + QStringLiteral(" : ") + value + tail, tail};
    };
    // Items are given in pairs, left column then right, from the top row down. The comment item
    // has a label and no value.
    return {
        item(0.1004, 0.1875, TextLine::Id, patientId),
        item(0.6008, 0.1875, TextLine::Gender, texts.value(patient.gender ? TextLine::Male : TextLine::Female)),
        // A birth date of 0 is not known: no made-up 1899-12-30 on a patient's report.
        item(0.1004, 0.21, TextLine::NameBirthday, patient.name,
             QStringLiteral("  ") + (patient.birth == 0.0 ? QString() : dt::format(patient.birth, datePattern))),
        item(0.6008, 0.21, TextLine::MeterModel, patient.model),
        item(0.1004, 0.2347, TextLine::WithinTarget,
             number(patient.lowerTarget) + QStringLiteral(" ~ ") + number(patient.upperTarget) + unit),
        item(0.6008, 0.2347, TextLine::Hyperglycemia, number(patient.hyperLimit) + unit),
        item(0.1004, 0.2581, TextLine::Comment, QString()),
    };
}

} // namespace glucalog
