#pragma once

#include "charts/Periods.h"
#include "charts/Thresholds.h"
#include "charts/TrendStats.h"
#include "charts/ui/ChartBackdrop.h"
#include "charts/ui/ChartPlot.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

class QPainter;

namespace glucalog {

struct UserRecord;
class SettingManager;

// The trend and dot charts as values and the drawing of them: any reading list
// fills them, a screen, the report and glucalog-cli alike.

// The size of the chart on its screen; the report takes its pictures at it.
inline constexpr QSize kTimeChartSize(830, 420);

// The glucose axis: 0 to 650 mg/dL with a grid, its labels and its title in the
// display unit.
ChartAxis glucoseAxis(bool mmol);
// The time axis of a scale over a window: the hours of a day, the week's days
// (Sunday at 1, no labels), or the window's whole days with half a day before
// the first, labelled in the date pattern without its year.
ChartAxis timeAxis(TimeScale scale, const ChartWindow &window, const QString &datePattern);
// The scale's caption; the 24 hour line has no built-in text and a language
// file may lack it.
QString timeScaleCaption(const QStringList &texts, TimeScale scale);

// What a chart is drawn from besides its marks: the backdrop at every scale
// (the patient's limits, meal times and working days, the settings' lines, the
// texts and the pictures), the display and the trend chart's flags.
struct TimeChartValues
{
    ChartBackdrop backdrop; // its scale and caption are set per scale
    bool mmol = false;
    QString datePattern; // the current date display format
    bool deviation = true; // the trend chart's boxes and whiskers
    bool maximum = true;
    bool minimum = true;
    std::array<QString, 3> scaleCaptions; // by scale code
};

// The values of a patient, the settings' unit and chart flags and the text table.
// The pictures are left for the caller.
TimeChartValues timeChartValues(const UserRecord &patient, const SettingManager &settings, const QStringList &texts,
                                const QString &datePattern);
// What the chart draws around its marks at a scale.
ChartBackdrop timeChartBackdrop(TimeScale scale, const TimeChartValues &values);

struct TimeChartInput
{
    ChartPlot plot; // the axes, zoomed or not, and the series
    ChartBackdrop backdrop;
};

// Slot means with their deviation boxes and whiskers.
struct TrendChartInput : TimeChartInput
{
    std::vector<TrendSlot> trendSlots;
    bool deviation = true;
    bool maximum = true;
    bool minimum = true;
};

// Every reading as a dot: the plot's series, joined by its line.
struct DotChartInput : TimeChartInput
{
};

void drawTrendChart(QPainter &painter, QSize size, const TrendChartInput &input);
void drawDotChart(QPainter &painter, QSize size, const DotChartInput &input);

// A view as a chart screen shows it unzoomed over the window, computed from the
// readings when there are enough of them (else an empty chart in its frame).
TrendChartInput trendChartView(Readings readings, const ChartWindow &window, TimeScale scale,
                               const TimeChartValues &values);
DotChartInput dotChartView(Readings readings, const ChartWindow &window, TimeScale scale,
                           const TimeChartValues &values);

// The trend slots of a scale over the window.
std::vector<TrendSlot> computeTrendSlots(Readings readings, const ChartWindow &window, TimeScale scale,
                                  const MealMinutes &meals);

} // namespace glucalog
