#pragma once

#include "store/Patient.h"
#include "store/ReadingSet.h"
#include "store/TextTable.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace glucalog {

// The readings as an HL7 FHIR R4 bundle (JSON) for a clinic's health record:
// one Patient, one Device for the meter, one Observation per qualifying glucose
// reading and, on request, the report as a DiagnosticReport with its PDF.

// How many readings become Observations: eating records, control-solution and
// expired-strip readings do not.
int fhirObservationCount(Readings readings);
inline int fhirObservationCount(const ReadingSet &set) { return fhirObservationCount(readingsOf(set)); }

// The report PDF, as Save as PDF writes it.
struct FhirReportForm
{
    QByteArray pdf;
    QString title;
};

struct FhirBundleInput
{
    Readings readings;
    // Identifier, name, gender and birth date (0: not known) of a known patient.
    UserRecord patient;
    QString identifierSystem; // the settings' fhirIdentifierSystem
    // The zone the meter's clock showed: its offset at each reading is written.
    QTimeZone zone = QTimeZone::systemTimeZone();
    QDateTime timestamp;
    std::optional<FhirReportForm> report;
};

// The settings' identifier system when it is an absolute URI, as FHIR asks;
// else the default, and *warning (the texts' line) says so.
QString fhirIdentifierSystem(const QString &configured, const TextTable &texts, QString *warning);

// The bundle as UTF-8 JSON. Everything but the bundle's timestamp follows from
// the input alone, so the same file gives the same ids. Throws GlucalogError
// when no reading becomes an Observation.
QByteArray fhirBundleJson(const FhirBundleInput &input);

// Writes fhirBundleJson(input), whole or not at all. Throws GlucalogError.
void saveFhirBundle(const FhirBundleInput &input, const QString &path);

// "<identifier>_<name>_<first day>_<last day>.json", as the CSV export names its file.
QString fhirBundleFileName(const QString &patientId, const QString &name, DateTime first, DateTime last);

} // namespace glucalog
