// The report as pictures or a PDF, drawn by the program's own screens on the
// offscreen platform: the same pages the report screen exports.

#include "cli/Commands.h"
#include "report/ReportFiles.h"
#include "report/ui/ReportSources.h"
#include "report/ui/TfrmReport.h"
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
#include <QMap>

namespace glucalog::cli {

namespace {

struct ReportArgs
{
    QString file;
    QString patient;
    QString layout;
    QString jpegDir;
    QString pdfFile;
};

bool parseReportArgs(const QStringList &args, ReportArgs &parsed, QString &error)
{
    const QMap<QString, QString *> valueOptions = {{QStringLiteral("--patient"), &parsed.patient},
                                                    {QStringLiteral("--layout"), &parsed.layout},
                                                    {QStringLiteral("--jpeg"), &parsed.jpegDir},
                                                    {QStringLiteral("--pdf"), &parsed.pdfFile}};
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (QString *value = valueOptions.value(arg)) {
            if (i + 1 >= args.size()) {
                error = arg + QStringLiteral(" needs a value");
                return false;
            }
            *value = args.at(++i);
        } else if (arg.startsWith(QLatin1String("--"))) {
            error = QStringLiteral("unknown option ") + arg;
            return false;
        } else if (parsed.file.isEmpty()) {
            parsed.file = arg;
        } else {
            error = QStringLiteral("give exactly one reading file");
            return false;
        }
    }
    if (parsed.file.isEmpty())
        error = QStringLiteral("give exactly one reading file");
    else if (parsed.jpegDir.isEmpty() == parsed.pdfFile.isEmpty())
        error = QStringLiteral("give either --jpeg DIR or --pdf OUT");
    else if (!parsed.layout.isEmpty() && parsed.layout != QLatin1String("grouped")
             && parsed.layout != QLatin1String("single"))
        error = QStringLiteral("--layout must be grouped or single");
    return error.isEmpty();
}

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
    ReportArgs args;
    QString error;
    if (!parseReportArgs(rawArgs, args, error))
        return usageError("report", error);
    if (!QFileInfo(args.file).isFile())
        throw GlucalogError(QStringLiteral("There is no reading file \"%1\".").arg(QDir::toNativeSeparators(args.file)));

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
    const bool mmol = dm.settings.displayUnit != 0;
    if (args.patient.isEmpty()) {
        readPatient(patient, app.paths().defaultPatientFile(), mmol);
        patient.id = unknownPatientId();
    } else {
        if (!isSafePathComponent(args.patient))
            throw GlucalogError(QStringLiteral("The patient identifier \"%1\" cannot be used as a file name.").arg(args.patient));
        const QString path = patientFilePath(dm.settings.saveFolder, args.patient);
        if (!readPatient(patient, path, mmol))
            throw GlucalogError(QStringLiteral("There is no patient with the identifier \"%1\" (no file \"%2\").")
                                    .arg(args.patient, QDir::toNativeSeparators(path)));
    }
    app.frmMain->setPatient(patient.id, patient.name);

    PageLayout layout = pageLayoutOf(dm.settings);
    if (!args.layout.isEmpty())
        layout = args.layout == QLatin1String("grouped") ? PageLayout::Grouped : PageLayout::Single;
    const ReportJob job = programReportJob(app, loadReportChoices(app.paths().settingsFile()), layout);

    QStringList written;
    if (!args.jpegDir.isEmpty()) {
        const QString base = reportBaseName(args.jpegDir, patient.id, patient.name, dm.dataTimeStamp);
        const int count = writeReportPictures(job, base);
        for (int page = 1; page <= count; ++page)
            written << reportPictureName(base, page);
    } else {
        writeReportPdf(job, args.pdfFile, app.texts().text(21));
        written << args.pdfFile;
    }
    for (const QString &file : written)
        out() << QDir::toNativeSeparators(file) << '\n';
    out().flush();
    return 0;
}

} // namespace glucalog::cli
