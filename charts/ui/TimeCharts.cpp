/*
 * Builds and paints the charts of glucose over time in two steps: the view functions turn
 * readings, a window and a scale into an input value, and the draw functions paint that value with
 * the painter they are given. timeChartValues gathers what is the same at each scale,
 * timeChartFrame makes axes and a backdrop from it, and the trend or dot view adds its data. Both
 * kinds are painted through drawTimeChart, which fixes the order of the layers. The glucose axis
 * stays in mg/dL, and the display unit changes its labels and title.
 */
#include "charts/ui/TimeCharts.h"

#include "charts/DotChart.h"
#include "store/DateTime.h"
#include "store/GlucoseUnit.h"
#include "store/Settings.h"
#include "store/TextTable.h"

#include <QPainter>

namespace glucalog {

namespace {

const QColor kWhiskerGrey(0x80, 0x80, 0x80);

// The period axis labels: the date format without its year.
QString periodLabelPattern(QString pattern)
{
    // The hyphen goes with the year at either end: "yyyy-mm-dd" and "mm-dd-yyyy" both become
    // "mm-dd". A pattern with neither form stays as it is.
    pattern.remove(QStringLiteral("yyyy-"), Qt::CaseInsensitive);
    pattern.remove(QStringLiteral("-yyyy"), Qt::CaseInsensitive);
    return pattern;
}

// Bands lie under the axes, reference lines under the series, and the marks come last, so they are
// not covered. The stage functions hold references to input and marks and must not outlive this
// call.
void drawTimeChart(QPainter &painter, QSize size, const TimeChartInput &input, const ChartStages::Stage &marks)
{
    const ChartBackdrop &backdrop = input.backdrop;
    ChartStages stages;
    stages.beforeAxes = [&backdrop](QPainter &p, const ChartGeometry &g) { drawChartBands(p, g, backdrop); };
    stages.beforeSeries = [&backdrop](QPainter &p, const ChartGeometry &g) { drawChartReferenceLines(p, g, backdrop); };
    stages.after = [&backdrop, &marks](QPainter &p, const ChartGeometry &g) {
        marks(p, g);
        // The week axis hides its own labels, so the day captions are drawn here in their place.
        if (backdrop.scale == TimeScale::Week)
            drawChartDayCaptions(p, g, backdrop);
    };
    drawChartPlot(painter, QRect(QPoint(0, 0), size), input.plot, stages);
}

void drawTrendMarks(QPainter &painter, const ChartGeometry &g, const TrendChartInput &input)
{
    const ChartThresholds &thresholds = input.backdrop.thresholds;
    painter.save();
    // Boxes and whiskers can reach beyond the plot, for instance in a zoomed view, and are cut at
    // its edge.
    painter.setClipRect(g.plot);
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const TrendSlot &slot : input.trendSlots) {
        const SlotStatistics &s = slot.stats;
        // A slot without a marker draws nothing at all, neither box nor whiskers.
        if (!s.hasMarker())
            continue;
        const QColor colour(QRgb(trendMarkerColour(s.mean, thresholds)));
        const double x = g.x(slot.x);
        const double yMean = g.y(s.mean);
        painter.setBrush(Qt::white);
        painter.setPen(colour);
        // The box is 20 units wide and spans one standard deviation either way: a mean of 150 with
        // a deviation of 30 gives a box from 180 down to 120.
        if (input.deviation)
            painter.drawRect(QRectF(QPointF(x - 10, g.y(s.mean + s.standardDeviation)),
                                    QPointF(x + 10, g.y(s.mean - s.standardDeviation))));
        painter.setPen(kWhiskerGrey);
        // The whiskers start at the mean and are drawn after the box, whose white filling would
        // otherwise hide them.
        if (input.maximum) {
            painter.drawLine(QPointF(x - 10, g.y(s.maximum)), QPointF(x + 10, g.y(s.maximum)));
            painter.drawLine(QPointF(x, g.y(s.maximum)), QPointF(x, yMean));
        }
        if (input.minimum) {
            painter.drawLine(QPointF(x, yMean), QPointF(x, g.y(s.minimum)));
            painter.drawLine(QPointF(x - 10, g.y(s.minimum)), QPointF(x + 10, g.y(s.minimum)));
        }
        // The mean's dot comes last in the slot, so it covers the point where box and whiskers
        // meet.
        painter.setBrush(colour);
        painter.setPen(colour);
        painter.drawEllipse(QRectF(x - 5, yMean - 5, 10, 10));
    }
    painter.restore();
}

// No clip is set here; a dot is kept or skipped by its centre. One centred exactly on the edge is
// drawn whole, and one just outside is not drawn at all.
void drawDots(QPainter &painter, const ChartGeometry &g, const DotChartInput &input)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QRectF &plot = g.plot;
    for (const QPointF &point : input.plot.series.points) {
        const double x = g.x(point.x());
        const double y = g.y(point.y());
        if (x < plot.left() || x > plot.right() || y < plot.top() || y > plot.bottom())
            continue;
        const QColor colour(QRgb(dotColour(int(point.y()), input.backdrop.thresholds)));
        painter.setPen(colour);
        painter.setBrush(colour);
        painter.drawEllipse(QRectF(x - 3, y - 3, 6, 6));
    }
    painter.restore();
}

// The frame of a view unzoomed, its series empty.
TimeChartInput timeChartFrame(const ChartWindow &window, TimeScale scale, const TimeChartValues &values)
{
    TimeChartInput input;
    input.plot.leftAxis = glucoseAxis(values.mmol);
    input.plot.bottomAxis = timeAxis(scale, window, values.datePattern);
    input.backdrop = timeChartBackdrop(scale, values);
    return input;
}

} // namespace

ChartAxis glucoseAxis(bool mmol)
{
    ChartAxis axis;
    axis.minimum = 0;
    axis.maximum = 650;
    axis.increment = 50;
    axis.gridVisible = true;
    axis.title = unitText(mmol ? GlucoseUnit::MmolPerL : GlucoseUnit::MgPerDl);
    // Only the label text is divided, never the axis range, so readings are plotted the same way
    // in both units. Labels are rounded to whole numbers and padded to three characters.
    const double divisor = mmol ? kMgdlPerMmol : 1.0;
    axis.label = [divisor](double value) { return QString::asprintf("%3.0f", value / divisor); };
    return axis;
}

ChartAxis timeAxis(TimeScale scale, const ChartWindow &window, const QString &datePattern)
{
    ChartAxis axis;
    axis.increment = 1;
    switch (scale) {
    case TimeScale::Hour24:
        axis.minimum = 0;
        axis.maximum = 24;
        break;
    case TimeScale::Week:
        // Seven days of width 1 each, so the last one runs from 7 to 8.
        axis.minimum = 1;
        axis.maximum = 8;
        axis.labelsVisible = false;
        break;
    case TimeScale::Period: {
        // Whole days, so the last day's readings have room right of its midnight,
        // and half a day before the first, so its marker is not cut at the edge.
        axis.minimum = dt::wholeDays(window.first) - 0.5;
        // With whole days 100 and 106 as the window's ends, the axis runs from 99.5 to 107.
        axis.maximum = dt::wholeDays(window.last) + 1;
        const QString pattern = periodLabelPattern(datePattern);
        axis.label = [pattern](double value) { return dt::format(value, pattern); };
        break;
    }
    }
    return axis;
}

QString timeScaleCaption(const QStringList &texts, TimeScale scale)
{
    const int line = scale == TimeScale::Hour24 ? TextLine::Scale24Hours
                     : scale == TimeScale::Week ? TextLine::Week
                                                : TextLine::Period;
    // Trimmed first, so a text of blanks counts as missing. Only the 24 hour scale has a
    // replacement; a missing week or period caption comes back empty.
    const QString text = TextTable::text(texts, line).trimmed();
    if (text.isEmpty() && scale == TimeScale::Hour24)
        return QStringLiteral("24 Hour");
    return text;
}

// The result is a snapshot: a later change to the settings or the patient shows only after the
// values are collected again.
TimeChartValues timeChartValues(const UserRecord &patient, const SettingManager &settings, const QStringList &texts,
                                const QString &datePattern)
{
    TimeChartValues v;
    v.mmol = settings.displayUnit != 0;
    v.datePattern = datePattern;
    v.deviation = settings.graphDeviation;
    v.maximum = settings.graphMax;
    v.minimum = settings.graphMin;
    // The scale's number is the index into scaleCaptions, which has three places, so the scale
    // codes have to stay within 0 to 2.
    for (TimeScale scale : {TimeScale::Hour24, TimeScale::Week, TimeScale::Period})
        v.scaleCaptions[size_t(scale)] = timeScaleCaption(texts, scale);
    ChartBackdrop &b = v.backdrop;
    b.thresholds = chartThresholds(patient, v.mmol);
    b.meals = mealMinutes(patient.workingTimes);
    b.workingDays = patient.workingDays;
    b.hypoLine = settings.graphHypo;
    b.targetLines = settings.graphTarget;
    b.hypoText = TextTable::text(texts, TextLine::Hypo);
    b.targetText = TextTable::text(texts, TextLine::Target);
    for (size_t day = 0; day < b.dayNames.size(); ++day)
        b.dayNames[day] = TextTable::text(texts, TextLine::DayNames[day]);
    return v;
}

ChartBackdrop timeChartBackdrop(TimeScale scale, const TimeChartValues &values)
{
    // Works on a copy, so one set of values can serve the three scales in turn.
    ChartBackdrop b = values.backdrop;
    b.scale = scale;
    b.scaleCaption = values.scaleCaptions[size_t(scale)];
    return b;
}

void drawTrendChart(QPainter &painter, QSize size, const TrendChartInput &input)
{
    drawTimeChart(painter, size, input,
                  [&input](QPainter &p, const ChartGeometry &g) { drawTrendMarks(p, g, input); });
}

void drawDotChart(QPainter &painter, QSize size, const DotChartInput &input)
{
    drawTimeChart(painter, size, input, [&input](QPainter &p, const ChartGeometry &g) { drawDots(p, g, input); });
}

// Only the week scale uses the meal times. Period leaves the switch and is handled by the return
// after it, which gives the function a value on each path.
std::vector<TrendSlot> computeTrendSlots(Readings readings, const ChartWindow &window, TimeScale scale,
                                  const MealMinutes &meals)
{
    switch (scale) {
    case TimeScale::Hour24: return trend24Hour(readings, window);
    case TimeScale::Week: return trendWeek(readings, window, meals);
    case TimeScale::Period: break;
    }
    return trendPeriod(readings, window);
}

TrendChartInput trendChartView(Readings readings, const ChartWindow &window, TimeScale scale,
                               const TimeChartValues &values)
{
    TrendChartInput input;
    // Assigns the base part alone; the trend flags and slots belong to the derived type and are
    // filled below.
    static_cast<TimeChartInput &>(input) = timeChartFrame(window, scale, values);
    input.deviation = values.deviation;
    input.maximum = values.maximum;
    input.minimum = values.minimum;
    // The count covers all readings passed in, not only those inside the window, so an empty
    // window can still reach computeTrendSlots.
    if (enoughRowsToCompute(int(readings.size())))
        input.trendSlots = computeTrendSlots(readings, window, scale, values.backdrop.meals);
    return input;
}

DotChartInput dotChartView(Readings readings, const ChartWindow &window, TimeScale scale,
                           const TimeChartValues &values)
{
    DotChartInput input;
    static_cast<TimeChartInput &>(input) = timeChartFrame(window, scale, values);
    // The same points serve twice: the plot's series carries the joining line, and drawDots reads
    // the points again for the dots.
    input.plot.series.lineVisible = true;
    if (enoughRowsToCompute(int(readings.size())))
        for (const DotPoint &dot : dotPoints(scale, readings, window))
            input.plot.series.add(dot.x, dot.value);
    return input;
}

} // namespace glucalog
