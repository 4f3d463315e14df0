/*
 * Gathers what the report needs from the running program into plain values, so that drawing does
 * not depend on the live reading set. programReportJob ties the pieces together: it rereads the
 * settings, takes the input with its copy of the readings, works out the pages and builds the
 * chart source. The PDF goes through the same job.
 */
#include "report/ui/ReportSources.h"

#include "context/AppContext.h"
#include "charts/MonthlyStats.h"
#include "context/TMainDM.h"
#include "store/DateTime.h"
#include "ui/PictureLibrary.h"

namespace glucalog {

ReportInput programReportInput(AppContext &ctx)
{
    const TMainDM &dm = *ctx.mainDM;
    ReportInput input;
    input.readings = std::make_shared<const ReadingSet>(*dm.readingSet);
    input.history = dm.session.history();
    input.patient = dm.session.record();
    input.patientId = ctx.patientId();
    input.displayUnit = dm.settings.displayUnit;
    input.datePattern = dm.currentDateFormat;
    input.timePattern = dm.currentTimeFormat;
    input.texts = ctx.texts().lines();
    // Picture names count from 1: badges[0] loads BADGE1 and badges[6] loads BADGE7.
    for (size_t i = 0; i < input.badges.size(); ++i)
        input.badges[i] = ctx.pictures().loadKept(QStringLiteral("BADGE%1").arg(i + 1));
    input.logHeader = ctx.pictures().loadKept(QStringLiteral("LOGHEADER"));
    input.today = dt::now();
    return input;
}

ReportChartValues programChartValues(AppContext &ctx, std::shared_ptr<const ReadingSet> readings)
{
    const TMainDM &dm = *ctx.mainDM;
    ReportChartValues values;
    values.readings = std::move(readings);
    values.texts = ctx.texts().lines();
    values.chart = timeChartValues(dm.session.record(), dm.settings, values.texts, dm.currentDateFormat);
    loadChartPictures(values.chart, ctx.pictures());
    values.history = dm.session.history();
    values.readingFile = dm.currentFileName;
    values.today = dt::now();
    return values;
}

QVector<ReportPage> programReportPages(AppContext &ctx, const ReportChoices &choices, PageLayout layout)
{
    const PatientSession &session = ctx.mainDM->session;
    const std::optional<HistoryPeriod> &history = session.history();
    // Only a history brings a month count; without one the page sequence gets an empty optional,
    // not a zero.
    return reportPages(choices, ctx.mainDM->settings, layout, int(session.readings().size()),
                       history ? std::optional<int>(monthCount(history->dated())) : std::nullopt);
}

ReportJob programReportJob(AppContext &ctx, const ReportChoices &choices, PageLayout layout)
{
    TMainDM &dm = *ctx.mainDM;
    // Has to come first: the input, the page sequence and the chart values below are all built
    // from dm.settings.
    dm.readSettings();
    ReportJob job;
    job.input = programReportInput(ctx);
    job.pages = programReportPages(ctx, choices, layout);
    // The charts share the input's snapshot instead of copying the set again, so charts and tables
    // show the same readings.
    job.charts = reportChartSource(std::make_shared<const ReportChartValues>(programChartValues(ctx, job.input.readings)));
    return job;
}

QByteArray programReportPdf(AppContext &ctx, const QString &title)
{
    const ReportJob job =
        programReportJob(ctx, loadReportChoices(ctx.paths().settingsFile()), pageLayoutOf(ctx.mainDM->settings));
    return reportPdf(job, title);
}

} // namespace glucalog
