#pragma once

#include "charts/Periods.h"
#include "charts/Thresholds.h"
#include "charts/ui/ChartFrame.h"

#include <QImage>
#include <QString>

#include <array>

class QPainter;

namespace glucalog {

// What the trend and dot charts draw around their marks, whichever screen
// holds them: the bands under the axes (the meal times over 24 hours, the
// halves of each day over a week, the target band over a period) with their
// pictures and the scale's caption; the hypo and target lines over the plot;
// the weekday names under a week.
struct ChartBackdrop
{
    TimeScale scale = TimeScale::Hour24;
    MealMinutes meals{}; // of a working day
    std::array<bool, 7> workingDays{}; // Sunday first
    ChartThresholds thresholds;
    bool hypoLine = false;
    bool targetLines = false;
    QString scaleCaption; // shown in brackets under the plot's right end
    QString hypoText;
    QString targetText;
    std::array<QString, 7> dayNames; // Sunday first
    QImage breakfast;
    QImage lunch;
    QImage dinner;
    QImage year;
};

// The bands of the backdrop's scale, its pictures and its caption.
void drawChartBands(QPainter &painter, const ChartGeometry &g, const ChartBackdrop &backdrop);
// The hypo line and the target lines with their bracket, each when shown.
void drawChartReferenceLines(QPainter &painter, const ChartGeometry &g, const ChartBackdrop &backdrop);
// The weekday names under the week's days, non-working days in red.
void drawChartDayCaptions(QPainter &painter, const ChartGeometry &g, const ChartBackdrop &backdrop);

} // namespace glucalog
