/*
 * Gathers what a report needs from the running program: values from the data module, patient
 * editor and picture library, and chart pictures made by driving the chart screens themselves. A
 * job bundles the input, the page sequence and a chart callback; the callback presses a screen's
 * view button, records its drawing and copies its memo text. Because the screens are shared, each
 * picture call changes what they show.
 */
#include "report/ui/ReportSources.h"

#include "charts/Periods.h"
#include "charts/ui/TfrmGraphAvg.h"
#include "charts/ui/TfrmGraphDev.h"
#include "charts/ui/TfrmGraphPie.h"
#include "context/AppContext.h"
#include "context/TMainDM.h"
#include "store/DateTime.h"
#include "ui/PictureLibrary.h"
#include "views/ui/TfrmNewUser.h"

#include <QPainter>

namespace glucalog {

namespace {

ChartPicture trendOrDotPicture(AppContext &ctx, ChartScreen &screen, int view)
{
    // The screen's own dates go in along with the reading set, which must exist here; the
    // resulting span is stored before the view's button handler runs.
    const PickerDates span = readingSetSpan({screen.firstDate(), screen.lastDate()}, *ctx.mainDM->readingSet);
    screen.setFirstDate(span.first);
    screen.setLastDate(span.last);
    switch (view) {
    case 0: screen.btn24HourClick(); break;
    case 1: screen.btnWeekClick(); break;
    default: screen.btnPeriodClick(); break;
    }
    ChartPicture result;
    result.size = screen.cht1->size();
    {
        // The inner scope ends the painter, which completes the recording before the picture is
        // returned.
        QPainter painter(&result.picture);
        screen.cht1->render(painter, QRect(QPoint(0, 0), result.size));
    }
    result.note = screen.mm1->toPlainText();
    return result;
}

ChartPicture piePicture(TfrmGraphPie &screen, int view)
{
    switch (view) {
    case 0: screen.btnWorkClick(); break;
    case 1: screen.btnNotWorkClick(); break;
    // Any view other than 0 or 1 selects the whole day.
    default: screen.btnAllDayClick(); break;
    }
    ChartPicture result;
    result.size = kPieAreaSize;
    {
        QPainter painter(&result.picture);
        renderPieArea(painter, screen.area());
    }
    result.note = screen.mm1->toPlainText();
    return result;
}

} // namespace

ReportInput programReportInput(AppContext &ctx)
{
    const TMainDM &dm = *ctx.mainDM;
    ReportInput input;
    // Borrowed pointer: the data module keeps ownership, so the input must not outlive this
    // reading set.
    input.readings = dm.readingSet.get();
    input.patient = ctx.screen<TfrmNewUser>()->record();
    input.patientId = ctx.patientId();
    input.displayUnit = dm.settings.displayUnit;
    input.datePattern = dm.currentDateFormat;
    input.timePattern = dm.currentTimeFormat;
    input.texts = ctx.texts().lines();
    // Names count from 1 while slots count from 0: slot 0 loads BADGE1, slot 6 loads BADGE7.
    for (size_t i = 0; i < input.badges.size(); ++i)
        input.badges[i] = ctx.pictures().loadKept(QStringLiteral("BADGE%1").arg(i + 1));
    input.logHeader = ctx.pictures().loadKept(QStringLiteral("LOGHEADER"));
    input.today = dt::now();
    return input;
}

ChartPicture programChartPicture(AppContext &ctx, ReportChart chart, int view)
{
    switch (chart) {
    case ReportChart::Trend: return trendOrDotPicture(ctx, *ctx.screen<TfrmGraphDev>(), view);
    case ReportChart::Dot: return trendOrDotPicture(ctx, *ctx.screen<TfrmGraphAvg>(), view);
    case ReportChart::Pie: break;
    }
    return piePicture(*ctx.screen<TfrmGraphPie>(), view);
}

ChartSource programChartSource(AppContext &ctx)
{
    // Captures the context by reference, so it must outlive the returned callback.
    return [&ctx](ReportChart chart, int view) { return programChartPicture(ctx, chart, view); };
}

ReportJob programReportJob(AppContext &ctx, const ReportChoices &choices, PageLayout layout)
{
    TMainDM &dm = *ctx.mainDM;
    // Comes first because both the input and the page sequence below read these settings.
    dm.readSettings();
    ReportJob job;
    job.input = programReportInput(ctx);
    job.pages = reportPages(choices, dm.settings, layout, dm.readingSet->count);
    job.charts = programChartSource(ctx);
    return job;
}

QByteArray programReportPdf(AppContext &ctx, const QString &title)
{
    const ReportJob job =
        programReportJob(ctx, loadReportChoices(ctx.paths().settingsFile()), pageLayoutOf(ctx.mainDM->settings));
    return reportPdf(job, title);
}

} // namespace glucalog
