// glucalog-cli fhir: the readings of a reading file, and on request the report,
// as an HL7 FHIR R4 bundle for a clinic's health record.

#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "cli/OutputRules.h"
#include "report/FhirBundle.h"
#include "store/Errors.h"

#include <QDateTime>
#include <QDir>

namespace glucalog::cli {

namespace {

// The bundle's input beside the readings: the patient and the identifier system.
FhirBundleInput bundleInput(const Context &ctx, Readings readings, const UserRecord &patient)
{
    FhirBundleInput input;
    input.readings = readings;
    input.patient = patient;
    // A problem with the identifier system is a warning on stderr, not an error: the bundle is
    // still made, and the text stays out of JSON that may be going to standard output.
    QString warning;
    input.identifierSystem = fhirIdentifierSystem(ctx.settings.fhirIdentifierSystem, ctx.texts, &warning);
    if (!warning.isEmpty())
        err() << "warning: " << warning << Qt::endl;
    // The time of this run, not of the readings, so two runs over the same readings carry
    // different timestamps.
    input.timestamp = QDateTime::currentDateTime();
    return input;
}

// Readings filed under nobody would land on whoever the record system picks.
bool isKnownPatient(const UserRecord &patient)
{
    return !patient.id.isEmpty() && patient.id != unknownPatientId();
}

// Makes the bundle from one period of the patient's history. Each check that can refuse the
// command comes before writeCommandOutput, so a refusal leaves an existing output file as it was.
int historyBundle(Context &ctx, const ChartArgs &args)
{
    ChartWindow window;
    QString error;
    // Checked before the settings are loaded, so a wrong command line ends in a usage error
    // without touching them.
    if (!historyPeriod(args, window, error))
        return usageError("fhir", error);
    loadSettingsAndTexts(ctx);
    const PatientHistory h = readPatientHistory(ctx, *optionValue(args, "--patient"), window);
    if (!isKnownPatient(h.patient.record))
        throw GlucalogError(QStringLiteral("no patient for the history: pass --patient ID of a known patient"));
    // Counts what would become observations, so a period without glucose readings is refused
    // instead of giving a bundle with the patient alone.
    if (fhirObservationCount(h.readings) == 0)
        throw GlucalogError(QStringLiteral("The history of \"%1\" holds no glucose readings from %2 to %3: no FHIR bundle was written.")
                                .arg(h.patient.record.id, dt::format(window.first, QStringLiteral("yyyy-mm-dd")),
                                     dt::format(window.last, QStringLiteral("yyyy-mm-dd"))));
    FhirBundleInput input = bundleInput(ctx, h.readings, h.patient.record);
    if (args.flags.contains(QStringLiteral("--with-report"))) {
        FhirReportForm form;
        // drawHistoryReportPdf fills form.title as well, so the form is complete only after this
        // call.
        form.pdf = drawHistoryReportPdf(ctx, h.patient.record.id, window, form.title);
        input.report = form;
    }
    writeCommandOutput(ctx, fhirBundleJson(input), optionValue(args, "--out"), historyInputs(h));
    return 0;
}

} // namespace

int runFhir(Context &ctx, const QStringList &rawArgs)
{
    ChartArgs args;
    QString error;
    if (!parseChartArgs(rawArgs,
                        {QStringLiteral("--patient"), QStringLiteral("--out"), QStringLiteral("--first"),
                         QStringLiteral("--last")},
                        args, error, {QStringLiteral("--with-report"), QStringLiteral("--history")}))
        return usageError("fhir", error);
    // The shared parser accepts --json for the commands that have a text form too; here it is
    // refused rather than ignored.
    if (args.json)
        return usageError("fhir", QStringLiteral("fhir writes JSON; --json does not apply"));
    if (isHistory(args))
        return historyBundle(ctx, args);
    // Without --history the whole file goes into the bundle, so a period is refused instead of
    // being silently dropped.
    for (const char *option : {"--first", "--last"}) {
        if (optionValue(args, option))
            return usageError("fhir", QStringLiteral("%1 goes with --history").arg(QLatin1String(option)));
    }

    loadSettingsAndTexts(ctx);
    const auto set = loadReadingSet(args.file);
    const std::optional<QString> patientId = optionValue(args, "--patient");
    const ChartPatient patient = commandPatient(ctx, args.file, patientId, PatientNeed::Required);
    const QString shownFile = QDir::toNativeSeparators(args.file);
    if (!isKnownPatient(patient.record))
        throw GlucalogError(QStringLiteral("no patient for %1: pass --patient ID").arg(shownFile));
    if (fhirObservationCount(*set) == 0)
        throw GlucalogError(QStringLiteral("\"%1\" holds no glucose readings: no FHIR bundle was written.").arg(shownFile));

    FhirBundleInput input = bundleInput(ctx, readingsOf(*set), patient.record);
    if (args.flags.contains(QStringLiteral("--with-report"))) {
        FhirReportForm form;
        // The report loads the file again and looks up its patient itself. Passing the same
        // patientId as above keeps the report and the bundle on the same patient.
        form.pdf = drawReportPdf(ctx, args.file, patientId, form.title);
        input.report = form;
    }
    // Both files read are named as inputs, so --out cannot replace the reading file or the
    // patient's file.
    writeCommandOutput(ctx, fhirBundleJson(input), optionValue(args, "--out"), {args.file, patient.file});
    return 0;
}

} // namespace glucalog::cli
