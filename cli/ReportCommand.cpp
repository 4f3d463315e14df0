// The report as pictures or a PDF, drawn by the program's own screens on the
// offscreen platform: the same pages the report screen exports.

#include "cli/Commands.h"
#include "report/ReportFiles.h"
#include "report/ui/ReportSources.h"
#include "shell/ui/AppContext.h"
#include "shell/ui/TMainDM.h"
#include "shell/ui/TfrmMain.h"
#include "store/Errors.h"
#include "store/Patient.h"
#include "store/ReadingFile.h"
#include "views/ui/TfrmDataList.h"
#include "views/ui/TfrmNewUser.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace glucalog::cli {

namespace {

DateTime fileStamp(const QString &path)
{
    const QDateTime modified = QFileInfo(path).lastModified();
    const QDate d = modified.date();
    const QTime t = modified.time();
    return dt::encode(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()).value_or(0.0);
}

} // namespace

int runReport(Context &cli, const QStringList &rawArgs)
{
    ChartArgs args;
    QString error;
    if (!parseChartArgs(rawArgs, {QStringLiteral("--patient"), QStringLiteral("--layout"), QStringLiteral("--jpeg"),
                                  QStringLiteral("--pdf")},
                        args, error))
        return usageError("report", error);
    const QString jpegDir = optionValue(args, "--jpeg").value_or(QString());
    const QString pdfFile = optionValue(args, "--pdf").value_or(QString());
    const QString layoutName = optionValue(args, "--layout").value_or(QString());
    if (args.json)
        return usageError("report", QStringLiteral("unknown option --json"));
    if (jpegDir.isEmpty() == pdfFile.isEmpty())
        return usageError("report", QStringLiteral("give either --jpeg DIR or --pdf OUT"));
    if (!layoutName.isEmpty() && layoutName != QLatin1String("grouped") && layoutName != QLatin1String("single"))
        return usageError("report", QStringLiteral("--layout must be grouped or single"));
    if (!QFileInfo(args.file).isFile())
        throw GlucalogError(QStringLiteral("There is no reading file \"%1\".").arg(QDir::toNativeSeparators(args.file)));

    readSettings(cli.settings, cli.paths, cli.vault);
    const std::optional<QString> patientId = optionValue(args, "--patient");
    const ChartPatient chartPatient = loadChartPatient(cli, patientId);

    // The program itself, never shown: its chart screens draw the chart blocks.
    AppContext app(cli.paths, nullptr, [](const QString &text) { err() << text << Qt::endl; });
    TMainDM &dm = *app.mainDM;
    try {
        app.texts().loadLanguage(app.paths(), dm.settings.language);
    } catch (const GlucalogError &e) {
        err() << "warning: " << e.message() << Qt::endl;
    }

    const ReadingFileLoad load = readReadingFile(*dm.readingSet, args.file);
    if (load.linesNotLoaded > 0)
        err() << "warning: " << linesNotLoadedMessage(load) << Qt::endl;
    app.frmDataList->UpdateDataList();
    dm.dataTimeStamp = fileStamp(args.file);

    UserRecord &patient = app.frmNewUser->record();
    patient = chartPatient.record;
    if (!patientId)
        patient.id = unknownPatientId();
    app.frmMain->setPatient(patient.id, patient.name);

    PageLayout layout = pageLayoutOf(dm.settings);
    if (!layoutName.isEmpty())
        layout = layoutName == QLatin1String("grouped") ? PageLayout::Grouped : PageLayout::Single;
    const ReportJob job = programReportJob(app, loadReportChoices(app.paths().settingsFile()), layout);

    QStringList written;
    if (!jpegDir.isEmpty()) {
        const QString base = reportBaseName(jpegDir, patient.id, patient.name, dm.dataTimeStamp);
        const int count = writeReportPictures(job, base);
        for (int page = 1; page <= count; ++page)
            written << reportPictureName(base, page);
    } else {
        writeReportPdf(job, pdfFile, app.texts().text(21));
        written << pdfFile;
    }
    for (const QString &file : written)
        out() << QDir::toNativeSeparators(file) << '\n';
    out().flush();
    return 0;
}

} // namespace glucalog::cli
