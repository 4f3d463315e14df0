#pragma once

#include "report/ui/ReportOutput.h"

namespace glucalog {

class AppContext;

// The report's values as the program holds them at this moment: the reading
// set, the patient editor's record, the main window's identifier, the display
// settings, the text table and the report's pictures.
ReportInput programReportInput(AppContext &ctx);

// One chart view as the chart screens make it: the trend and dot charts over
// the reading set's whole span, the pie by its day selection. The screens are
// left on that view, with its notes in their memo.
ChartPicture programChartPicture(AppContext &ctx, ReportChart chart, int view);
ChartSource programChartSource(AppContext &ctx);

// A print or export of the whole report: the settings file read again, once,
// then the values and the page sequence of the layout.
ReportJob programReportJob(AppContext &ctx, const ReportChoices &choices, PageLayout layout);

// The report as Save as PDF writes it, with the report choices and the page
// layout of the settings file.
QByteArray programReportPdf(AppContext &ctx, const QString &title);

} // namespace glucalog
