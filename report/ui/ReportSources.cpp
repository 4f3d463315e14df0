#include "report/ui/ReportSources.h"

#include "context/AppContext.h"
#include "context/TMainDM.h"
#include "store/DateTime.h"
#include "ui/PictureLibrary.h"
#include "views/ui/TfrmNewUser.h"

namespace glucalog {

ReportInput programReportInput(AppContext &ctx)
{
    const TMainDM &dm = *ctx.mainDM;
    ReportInput input;
    input.readings = dm.readingSet.get();
    input.patient = dm.session.record();
    input.patientId = ctx.patientId();
    input.displayUnit = dm.settings.displayUnit;
    input.datePattern = dm.currentDateFormat;
    input.timePattern = dm.currentTimeFormat;
    input.texts = ctx.texts().lines();
    for (size_t i = 0; i < input.badges.size(); ++i)
        input.badges[i] = ctx.pictures().loadKept(QStringLiteral("BADGE%1").arg(i + 1));
    input.logHeader = ctx.pictures().loadKept(QStringLiteral("LOGHEADER"));
    input.today = dt::now();
    return input;
}

ChartPicture programChartPicture(AppContext &ctx, ReportChart chart, int view)
{
    return ctx.screens().chartPicture(chart, view);
}

ChartSource programChartSource(AppContext &ctx)
{
    return [&ctx](ReportChart chart, int view) { return programChartPicture(ctx, chart, view); };
}

ReportJob programReportJob(AppContext &ctx, const ReportChoices &choices, PageLayout layout)
{
    TMainDM &dm = *ctx.mainDM;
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
