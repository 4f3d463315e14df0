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

int runFhir(Context &ctx, const QStringList &rawArgs)
{
    ChartArgs args;
    QString error;
    if (!parseChartArgs(rawArgs, {QStringLiteral("--patient"), QStringLiteral("--out")}, args, error,
                        {QStringLiteral("--with-report")}))
        return usageError("fhir", error);
    if (args.json)
        return usageError("fhir", QStringLiteral("fhir writes JSON; --json does not apply"));

    readCommandSettings(ctx);
    const auto set = loadReadingSet(args.file);
    const std::optional<QString> patientId = optionValue(args, "--patient");
    const ChartPatient patient = commandPatient(ctx, args.file, patientId, PatientNeed::Required);
    const QString shownFile = QDir::toNativeSeparators(args.file);
    // Readings filed under nobody would land on whoever the record system picks.
    if (patient.record.id.isEmpty() || patient.record.id == unknownPatientId())
        throw GlucalogError(QStringLiteral("no patient for %1: pass --patient ID").arg(shownFile));
    if (fhirObservationCount(*set) == 0)
        throw GlucalogError(QStringLiteral("\"%1\" holds no glucose readings: no FHIR bundle was written.").arg(shownFile));

    FhirBundleInput input;
    input.set = set.get();
    input.patient = patient.record;
    input.identifierSystem = ctx.settings.fhirIdentifierSystem;
    input.timestamp = QDateTime::currentDateTime();
    if (args.flags.contains(QStringLiteral("--with-report"))) {
        FhirReportForm form;
        form.pdf = drawReportPdf(ctx, args.file, patientId, form.title);
        input.report = form;
    }
    writeCommandOutput(ctx, fhirBundleJson(input), optionValue(args, "--out"), {args.file, patient.file});
    return 0;
}

} // namespace glucalog::cli
