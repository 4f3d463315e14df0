// glucalog-cli report: the report's pages as the report screen counts them, with
// the report choices of the settings file.

#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "cli/JsonWriter.h"
#include "report/ReportPages.h"

namespace glucalog::cli {

namespace {

constexpr int kLinePages = 94;

const char *kindName(const ReportPage &page)
{
    if (page.kind == ReportPage::Kind::Logbook)
        return "logbook";
    if (page.kind == ReportPage::Kind::Statistics)
        return "statistics";
    switch (page.chart) {
    case ReportChart::Trend: return "trend";
    case ReportChart::Pie: return "pie";
    case ReportChart::Dot: return "dot";
    }
    return "";
}

QStringList viewNames(const ReportPage &page)
{
    static const char *const kTimeViews[kReportViewCount] = {"24h", "week", "period"};
    static const char *const kDayViews[kReportViewCount] = {"working", "nonworking", "all"};
    QStringList names;
    for (const ChartBlock &block : page.blocks)
        names << QLatin1String((page.chart == ReportChart::Pie ? kDayViews : kTimeViews)[block.view]);
    return names;
}

} // namespace

int runReport(Context &ctx, const QStringList &rawArgs)
{
    ChartArgs args;
    QString error;
    if (!parseChartArgs(rawArgs, {QStringLiteral("--patient"), QStringLiteral("--layout")}, args, error,
                        {QStringLiteral("--pages")}))
        return usageError("report", error);
    if (!args.flags.contains(QStringLiteral("--pages")))
        return usageError("report", QStringLiteral("give --pages (the page sequence is all it prints)"));
    const std::optional<QString> layoutName = optionValue(args, "--layout");
    if (layoutName && *layoutName != QLatin1String("grouped") && *layoutName != QLatin1String("single"))
        return usageError("report", QStringLiteral("--layout must be grouped or single"));

    loadSettingsAndTexts(ctx);
    const ReportChoices choices = loadReportChoices(ctx.paths.settingsFile());
    const auto set = loadReadingSet(args.file);
    // The patient only shows on the patient block; an unknown one is still an error.
    loadChartPatient(ctx, optionValue(args, "--patient"));

    const PageLayout layout = layoutName ? (*layoutName == QLatin1String("grouped") ? PageLayout::Grouped
                                                                                     : PageLayout::Single)
                                         : pageLayoutOf(ctx.settings);
    const QVector<ReportPage> pages = reportPages(choices, ctx.settings, layout, set->count);
    const QString layoutText = layout == PageLayout::Grouped ? QStringLiteral("grouped") : QStringLiteral("single");
    const QString label = pageCountLabel(int(pages.size()), set->count, ctx.texts.text(kLinePages));

    if (args.json) {
        QStringList items;
        for (int i = 0; i < pages.size(); ++i) {
            const ReportPage &page = pages.at(i);
            JsonObject item;
            item.add(QStringLiteral("page"), i + 1).add(QStringLiteral("kind"), kindName(page));
            if (page.kind == ReportPage::Kind::Logbook) {
                item.add(QStringLiteral("first"), page.firstReading).add(QStringLiteral("rows"), page.filledRows);
            } else if (page.kind == ReportPage::Kind::Chart) {
                QStringList views;
                for (const QString &name : viewNames(page))
                    views << jsonString(name);
                item.addRaw(QStringLiteral("views"), QLatin1Char('[') + views.join(QLatin1Char(',')) + QLatin1Char(']'));
            }
            item.add(QStringLiteral("patient_block"), page.patientBlock);
            items << item.toString();
        }
        out() << JsonObject()
                     .add(QStringLiteral("layout"), layoutText)
                     .add(QStringLiteral("count"), int(pages.size()))
                     .add(QStringLiteral("label"), label)
                     .addRaw(QStringLiteral("pages"), QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']'))
                     .toString()
              << Qt::endl;
        return 0;
    }

    out() << "layout " << layoutText << "\tcount " << pages.size() << "\tlabel " << jsonString(label) << '\n';
    for (int i = 0; i < pages.size(); ++i) {
        const ReportPage &page = pages.at(i);
        QStringList fields = {QString::number(i + 1), QLatin1String(kindName(page))};
        if (page.kind == ReportPage::Kind::Logbook)
            fields << QStringLiteral("first %1").arg(page.firstReading) << QStringLiteral("rows %1").arg(page.filledRows);
        else if (page.kind == ReportPage::Kind::Chart)
            fields << (page.blocks.isEmpty() ? QStringLiteral("no views")
                                             : QStringLiteral("views %1").arg(viewNames(page).join(QLatin1Char(' '))));
        if (page.patientBlock)
            fields << QStringLiteral("patient block");
        out() << fields.join(QLatin1Char('\t')) << '\n';
    }
    out().flush();
    return 0;
}

} // namespace glucalog::cli
