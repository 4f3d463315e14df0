/*
 * Records one chart view as a QPicture and pairs it with that view's note. A source from
 * reportChartSource runs reportChartPicture on each call, which picks the readings, limits the
 * view code, draws, and then looks up the note. Nothing is cached, so asking twice draws twice.
 * Drawing only reads the backdrop, so loadChartPictures has to fill it beforehand.
 */
#include "report/ui/ReportCharts.h"

#include "charts/NotesFile.h"
#include "charts/PieCounts.h"
#include "charts/ui/PieRender.h"
#include "store/DateTime.h"
#include "store/Errors.h"
#include "ui/PictureLibrary.h"

#include <QPainter>

#include <algorithm>

namespace glucalog {

namespace {

// Whole days of the reading set; a set without dated readings shows today.
ChartWindow spanWindow(const ReadingSet &set, DateTime today)
{
    if (!set.hasPeriod())
        return ChartWindow{today, today};
    return ChartWindow{set.firstDateTime, set.lastDateTime};
}

// A block's view as the chart's code: the scale, or the pie's day selection.
int viewCode(int view)
{
    // A view of 7 becomes 2 and -1 becomes 0, so the casts to DaySelection and TimeScale get only
    // 0 to 2.
    return std::clamp(view, 0, 2);
}

// No notes path means an empty note and no problem; a GlucalogError while reading also gives an
// empty note but fills notesProblem, if given. Other exceptions pass through.
QString viewNote(const ReportChartValues &values, ReportChart chart, int code, QString *notesProblem)
{
    const NotesScreen screen = chart == ReportChart::Trend ? NotesScreen::Trend
                               : chart == ReportChart::Dot ? NotesScreen::Dot
                                                           : NotesScreen::Pie;
    const QString path = notesFilePath(values.readingFile, screen, code);
    if (path.isEmpty())
        return {};
    try {
        return readNotesFile(path);
    } catch (const GlucalogError &e) {
        if (notesProblem)
            *notesProblem = e.message();
        return {};
    }
}

} // namespace

void loadChartPictures(TimeChartValues &values, PictureLibrary &pictures)
{
    ChartBackdrop &b = values.backdrop;
    b.breakfast = pictures.load(QStringLiteral("MEAL63"));
    b.lunch = pictures.load(QStringLiteral("MEAL43"));
    b.dinner = b.lunch;
    b.year = pictures.load(QStringLiteral("YEAR33"));
}

ChartPicture reportChartPicture(const ReportChartValues &values, ReportChart chart, int view, QString *notesProblem)
{
    static const ReadingSet kEmpty;
    const ReadingSet &set = values.readings ? *values.readings : kEmpty;
    // A history replaces the set here and again for the window below; the two choices must agree,
    // or readings and time axis would differ.
    const Readings readings = values.history ? values.history->readings() : readingsOf(set);
    ChartPicture result;
    QPainter painter(&result.picture);
    int code = 0;
    if (chart == ReportChart::Pie) {
        code = viewCode(view);
        const DaySelection days = DaySelection(code);
        const ChartBackdrop &v = values.chart.backdrop;
        // With too few rows the pie area is still drawn, from default counts.
        const PieCounts counts = enoughRowsToCompute(int(readings.size()))
                                     ? countPie(readings, v.thresholds, v.meals, v.workingDays, days, values.today)
                                     : PieCounts{};
        result.size = kPieAreaSize;
        renderPieArea(painter, pieAreaData(counts, values.texts));
    } else {
        code = viewCode(view);
        const TimeScale scale = TimeScale(code);
        const ChartWindow window = values.history ? values.history->window : spanWindow(set, values.today);
        result.size = kTimeChartSize;
        if (chart == ReportChart::Trend)
            drawTrendChart(painter, result.size, trendChartView(readings, window, scale, values.chart));
        else
            drawDotChart(painter, result.size, dotChartView(readings, window, scale, values.chart));
    }
    // The return value is formed before the painter's destructor runs, so the recording is closed
    // here first.
    painter.end();
    // Uses the limited code, so the note belongs to the view drawn.
    result.note = viewNote(values, chart, code, notesProblem);
    return result;
}

ChartSource reportChartSource(std::shared_ptr<const ReportChartValues> values)
{
    // The source shares ownership of the values, which must not be null.
    return [values = std::move(values)](ReportChart chart, int view) {
        QString problem;
        ChartPicture picture = reportChartPicture(*values, chart, view, &problem);
        if (!problem.isEmpty())
            throw GlucalogError(problem);
        return picture;
    };
}

} // namespace glucalog
