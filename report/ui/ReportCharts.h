#pragma once

#include "charts/HistoryPeriod.h"
#include "charts/ui/TimeCharts.h"
#include "report/ui/ReportPainter.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace glucalog {

class PictureLibrary;

// What the report's chart blocks are drawn from, as values: the readings, the
// chart values of the patient and the settings, the texts and the reading file
// whose notes files hold each view's note.
struct ReportChartValues
{
    std::shared_ptr<const ReadingSet> readings;
    std::optional<HistoryPeriod> history; // in place of the set: its period
    TimeChartValues chart;
    QStringList texts;
    QString readingFile; // no notes without one
    DateTime today = 0.0;
};

// The backdrop's pictures from the image library.
void loadChartPictures(TimeChartValues &values, PictureLibrary &pictures);

// One chart view as the chart screens show it for the report: the trend and dot
// charts over the reading set's whole span at their screen size, the pie area
// of the day selection, and the view's note. A notes file that cannot be read
// leaves the note empty and says why in `notesProblem`.
ChartPicture reportChartPicture(const ReportChartValues &values, ReportChart chart, int view,
                                QString *notesProblem = nullptr);

// The views made from the values when asked for; a notes file that cannot be
// read throws GlucalogError, so no job starts without its notes.
ChartSource reportChartSource(std::shared_ptr<const ReportChartValues> values);

} // namespace glucalog
