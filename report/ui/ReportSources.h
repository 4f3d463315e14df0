#pragma once

#include "report/ui/ReportCharts.h"
#include "report/ui/ReportOutput.h"

namespace glucalog {

class AppContext;

// The report's values as the program holds them at this moment: a snapshot of
// the reading set, the patient editor's record, the main window's identifier,
// the display settings, the text table and the report's pictures.
ReportInput programReportInput(AppContext &ctx);

// What the chart blocks are drawn from at this moment: the same snapshot, the
// current patient and settings, and the current reading file for the notes.
ReportChartValues programChartValues(AppContext &ctx, std::shared_ptr<const ReadingSet> readings);
// The program's report pages in a layout: a history's with its months.
QVector<ReportPage> programReportPages(AppContext &ctx, const ReportChoices &choices, PageLayout layout);

// A print or export of the whole report: the settings file read again, once,
// then the values and the page sequence of the layout.
ReportJob programReportJob(AppContext &ctx, const ReportChoices &choices, PageLayout layout);

// The report as Save as PDF writes it, with the report choices and the page
// layout of the settings file.
QByteArray programReportPdf(AppContext &ctx, const QString &title);

} // namespace glucalog
