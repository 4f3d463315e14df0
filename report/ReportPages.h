#pragma once

#include "charts/GlucoseStats.h"
#include "store/Patient.h"
#include "store/ReadingSet.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <optional>
#include <cstdint>

namespace glucalog {

class SettingManager;

// Chart kinds in the order their pages come: the pie before the dot chart.
enum class ReportChart { Trend, Pie, Dot };
inline constexpr int kReportViewCount = 3;
// Views, in view order: trend and dot 24 hour, week, period; pie working days,
// non-working days, all days.

enum class PageLayout { Grouped, Single };
enum class BlockForm { Compact, FullPage };

// The settings' page layout: 0 grouped, anything else single-block.
PageLayout pageLayoutOf(const SettingManager &settings);

// The check boxes of the report screen, kept in section "Report" of the settings
// file ("Deviation", "Pie", "Average", "LogBook", ticked by default; "Stats", not
// ticked by default, so existing page counts stay as they were).
struct ReportChoices
{
    bool deviation = true; // trend chart pages
    bool pie = true;
    bool average = true;   // dot chart pages
    bool logBook = true;
    bool stats = false;    // the statistics page

    bool any() const { return deviation || pie || average || logBook || stats; }
    bool operator==(const ReportChoices &) const = default;
};

// Missing file, section or keys give the defaults. Throws GlucalogError when the
// file exists but cannot be read.
ReportChoices loadReportChoices(const QString &settingsFile);
// Writes the four keys, keeping every other key of the file. Throws GlucalogError.
void saveReportChoices(const ReportChoices &choices, const QString &settingsFile);

// The views of a chart kind the settings include, in view order.
std::array<bool, kReportViewCount> includedViews(const SettingManager &settings, ReportChart chart);

// One chart block on a page. Its top is blockTop(topFactor, H).
struct ChartBlock
{
    ReportChart chart = ReportChart::Trend;
    int view = 0;
    BlockForm form = BlockForm::Compact;
    float topFactor = 3.2f;

    bool operator==(const ChartBlock &) const = default;
};

// One page of the report.
struct ReportPage
{
    enum class Kind { Chart, Statistics, Comparison, Months, Logbook };

    Kind kind = Kind::Chart;
    bool patientBlock = true;
    // Chart pages: the kind and its blocks (none on a grouped page whose kind has
    // no included view).
    ReportChart chart = ReportChart::Trend;
    QVector<ChartBlock> blocks;
    // Logbook pages: the first reading's position, the room in rows (30 on the
    // first page, 40 after) and the table's top factor (3.2, then 1). Months
    // pages: the first month's position and the room in months.
    int firstReading = 0;
    int rows = 0;
    float topFactor = 0;
    // Logbook pages: the rows actually filled, min(rows, N - firstReading), never below 0.
    int filledRows = 0;

    bool operator==(const ReportPage &) const = default;
};

// Rows of the logbook table on its first page, below the patient block, and on
// each page after it.
inline constexpr int kFirstLogbookRows = 30;
inline constexpr int kLogbookRows = 40;

// Months on a months page, below its patient block.
inline constexpr int kMonthRows = 24;
// The page sequence: chart pages (trend, pie, dot; ticked kinds only), the
// statistics page, then the logbook pages. Independent of whether the reading set is empty: printing and
// pictures walk it all the same. A history's report (historyMonths: its
// calendar months, 0 or more) has the comparison page and the months pages
// after the statistics page.
QVector<ReportPage> reportPages(const ReportChoices &choices, const SettingManager &settings,
                                PageLayout layout, int readingCount, std::optional<int> historyMonths = std::nullopt);

// Pixels from the top: factor times H div 10, truncated.
int blockTop(float factor, int height);

// The text line that refuses printing or exporting the report: an empty
// reading set (an empty report passed off as one), or no page chosen; nothing
// when there are pages to output.
std::optional<int> reportRefusalLine(int readingCount, int pageCount);

// The page count label: " / n " + pagesText, or "/ 0 " + pagesText for an empty
// reading set.
QString pageCountLabel(int pageCount, int readingCount, const QString &pagesText);

// What a page shows at a glance, for a screen reader: its kind (the chart, the
// statistics, the logbook with its reading positions from 1), then the readings
// and their mean over the whole set in the display unit.
QString reportPageSummary(const ReportPage &page, const std::optional<GlucoseStats> &stats, int displayUnit,
                          const QStringList &texts);

// A number in the report's format, rounded half away from zero: no decimals in
// mg/dL (display unit 0), one otherwise.
QString formatReportNumber(double value, int displayUnit);
// A held value as the CSV export writes it: mg/dL as held, or divided by
// 18.01 in mmol/L. Hi (601) and Lo (9) keep their held numbers there.
QString reportGlucoseText(std::int16_t held, int displayUnit);

// A consensus band's legend range in the display unit: "< a" for the lowest,
// "> b" for the highest, else the band's own first and last displayable value
// ("10.1 - 13.9" in mmol/L, not a bound shared with the band below).
QString glucoseBandRangeText(GlucoseBand band, int displayUnit);

// The six cells of a logbook table row: "%03d" number, date, time (a reading
// without a valid date says so in the date, with an empty time), value as
// the logbook screen shows it (logbookValueText, without padding), meal
// word (after meal over before meal over eating, else "-") and note word
// (expired over control solution, else "-"). texts holds the text table's lines.
std::array<QString, 6> logbookTableCells(const ReadingRecord &reading, int position,
                                         const QString &datePattern, const QString &timePattern,
                                         int displayUnit, const QStringList &texts);

// One text of the patient block: its top-left corner as fractions of W and H.
struct PatientBlockItem
{
    double left = 0;
    double top = 0;
    QString text;
    // The end of text that is never cut short, even where the rest has to be
    // (the birth date after a very long name).
    QString tail;
};

// The six labelled items and the comment label, in drawing order. The limits are
// printed as the record holds them; the hyperglycemia item shows the hyper limit.
QVector<PatientBlockItem> patientBlockItems(const UserRecord &patient, const QString &patientId,
                                            int displayUnit, const QString &datePattern,
                                            const QStringList &texts);

} // namespace glucalog
