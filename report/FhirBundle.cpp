/*
 * Turns a patient's stored readings into one FHIR collection Bundle as JSON and can save it to
 * disk. fhirBundleJson puts the patient and the meter first, then adds an Observation for each
 * qualifying reading in the order given, and on request a DiagnosticReport with summary figures
 * and a PDF. Resources point at one another by urn:uuid addresses derived from their content, so
 * an address must be made before anything refers to it. Clock times get their zone offset one
 * after another, because the reading before can settle an ambiguous hour. Readings that do not
 * qualify are only counted.
 */
#include "report/FhirBundle.h"

#include "charts/GlucoseStats.h"
#include "charts/Periods.h"
#include "report/ReadingsCsv.h"
#include "store/Errors.h"
#include "store/SafeSave.h"
#include "store/Settings.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>
#include <QUuid>

#include <algorithm>

namespace glucalog {

namespace {

// Ids are name-based UUIDs in a namespace of our own: the same reading of the
// same patient always gets the same id.
const QUuid kIdNamespace(QStringLiteral("{85511266-6f8c-4e65-a826-d2fb4fcb47f5}"));

// These URIs name code systems and are compared as exact text by whoever reads the bundle. They
// are not fetched, so even a change of scheme or a trailing slash would make a code
// unrecognisable.
const QString kLoinc = QStringLiteral("http://loinc.org");
const QString kSnomed = QStringLiteral("http://snomed.info/sct");
const QString kUcum = QStringLiteral("http://unitsofmeasure.org");
const QString kObservationCategory = QStringLiteral("http://terminology.hl7.org/CodeSystem/observation-category");
// ISO/IEEE 11073-10101 nomenclature, as HL7's Personal Health Device guide codes meal context.
const QString kMdc = QStringLiteral("urn:iso:std:iso:11073:10101");
// Our own codes, where no published code fits a meter (rather than a sensor) summary.
const QString kOwnCodes = QStringLiteral("urn:glucalog:fhir");

QJsonObject coding(const QString &system, const QString &code, const QString &display)
{
    return QJsonObject{{QStringLiteral("system"), system}, {QStringLiteral("code"), code},
                       {QStringLiteral("display"), display}};
}

QJsonObject codeable(const QJsonObject &coded)
{
    return QJsonObject{{QStringLiteral("coding"), QJsonArray{coded}}};
}

QJsonObject reference(const QString &fullUrl)
{
    return QJsonObject{{QStringLiteral("reference"), fullUrl}};
}

// The sign is taken before the division because an offset of less than an hour would lose it:
// -1800 gives 30 minutes, 0 hours, and still "-00:30". Likewise -12600 gives 210 minutes and
// "-03:30". Seconds beyond a whole minute are dropped.
QString offsetText(int seconds)
{
    const QChar sign = seconds < 0 ? QLatin1Char('-') : QLatin1Char('+');
    const int minutes = std::abs(seconds) / 60;
    return QStringLiteral("%1%2:%3")
        .arg(sign)
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// The meter's clock time with the offset its zone had then.
QDateTime meterTime(DateTime takenAt, const QTimeZone &zone, const std::optional<QDateTime> &previous)
{
    const DateTimeParts p = dt::decode(takenAt);
    const QDate date(p.year, p.month, p.day);
    const QTime time(p.hour, p.minute, p.second);
    const QDateTime wall(date, time, QTimeZone::utc()); // the clock's reading, as if in UTC
    // The clock time taken as UTC is off by the zone's offset, which is less than a day. Looking a
    // day to either side therefore gives the offsets before and after a clock change close to the
    // reading. On ordinary days both are the same.
    const int before = zone.offsetFromUtc(wall.addDays(-1));
    const int after = zone.offsetFromUtc(wall.addDays(1));
    // Tests an offset by a round trip: the moment it yields must read as the same date and time in
    // the zone. In Berlin, 02:30 on 31 March 2024 fails with +01:00 (reads 03:30) and with +02:00
    // (reads 01:30), so that time was skipped. At 10:00 that day only +02:00 passes.
    const auto shows = [&](int offset) {
        const QDateTime there = wall.addSecs(-offset).toTimeZone(zone);
        return there.date() == date && there.time() == time;
    };
    // Comparisons between these values are between moments, not clock digits. In Berlin on 27
    // October 2024, 02:30 is 00:30 UTC before the change and 01:30 UTC after it. A previous
    // reading at 02:45 +02:00 is 00:45 UTC, between the two, so 02:30 must be the repeat and gets
    // +01:00. A previous reading at exactly 02:30 +02:00 does not count as later, so the first
    // offset stays.
    const auto at = [&](int offset) { return QDateTime(date, time, QTimeZone(offset)); };
    // Skipped when the clocks go forward: the offset of the day before, as a
    // clock not yet set forward shows it.
    if (!shows(before))
        return at(shows(after) ? after : before);
    // Twice in the night when they go back: the first, unless the reading before
    // it in the file was in that hour and later, so this one is the hour's repeat.
    if (after != before && shows(after) && previous && *previous > at(before) && *previous <= at(after))
        return at(after);
    return at(before);
}

QString dateTimeText(const QDateTime &at)
{
    // The digits are the clock time in the value's own offset, and that offset is written behind
    // them, so the meter's displayed time survives in the export.
    return at.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) + offsetText(at.offsetFromUtc());
}

QString urnOf(const QString &name)
{
    // The id depends on every character of the name. Rewording a prefix or reordering a key gives
    // the same data new ids in later exports.
    return QStringLiteral("urn:uuid:") + QUuid::createUuidV5(kIdNamespace, name).toString(QUuid::WithoutBraces);
}

QString idOf(const QString &fullUrl)
{
    // Works only on addresses made by urnOf, since it cuts a fixed prefix length without checking
    // for it.
    return fullUrl.mid(QStringLiteral("urn:uuid:").size());
}

QJsonObject entry(const QString &fullUrl, QJsonObject resource)
{
    // The resource is taken by value, so the id goes into a copy. It is the same UUID as in
    // fullUrl, which keeps the two in agreement.
    resource.insert(QStringLiteral("id"), idOf(fullUrl));
    return QJsonObject{{QStringLiteral("fullUrl"), fullUrl}, {QStringLiteral("resource"), resource}};
}

QJsonObject patientResource(const FhirBundleInput &in)
{
    QJsonObject patient{
        {QStringLiteral("resourceType"), QStringLiteral("Patient")},
        {QStringLiteral("identifier"),
         QJsonArray{QJsonObject{{QStringLiteral("system"), in.identifierSystem},
                                {QStringLiteral("value"), in.patient.id}}}},
        {QStringLiteral("gender"), in.patient.gender ? QStringLiteral("male") : QStringLiteral("female")},
    };
    // FHIR has no empty texts: a patient without a name has none here.
    if (const QString name = in.patient.name.trimmed(); !name.isEmpty())
        patient.insert(QStringLiteral("name"), QJsonArray{QJsonObject{{QStringLiteral("text"), name}}});
    // A birth value of 0.0 stands for no date, and the field is then left out.
    if (in.patient.birth != 0.0)
        patient.insert(QStringLiteral("birthDate"), dt::format(in.patient.birth, QStringLiteral("yyyy-mm-dd")));
    return patient;
}

QJsonObject deviceResource()
{
    // Nothing here tells one meter from another. The caller derives the device address from the
    // patient, so all readings of a patient share one device entry.
    return QJsonObject{
        {QStringLiteral("resourceType"), QStringLiteral("Device")},
        {QStringLiteral("type"), codeable(coding(kSnomed, QStringLiteral("337414009"), QStringLiteral("Blood glucose meter")))},
    };
}

// A held value can be a marker instead of a measurement: decodeReading stores anything above 600
// as 601 and anything below 10 as 9. For the Hi and Lo ranges the limit is therefore written with
// a comparator, and the held number itself does not go out.
QJsonObject glucoseQuantity(int held)
{
    QJsonObject quantity{{QStringLiteral("unit"), QStringLiteral("mg/dL")},
                         {QStringLiteral("system"), kUcum},
                         {QStringLiteral("code"), QStringLiteral("mg/dL")}};
    switch (glucoseRange(held)) {
    case GlucoseRange::Hi:
        quantity.insert(QStringLiteral("comparator"), QStringLiteral(">"));
        quantity.insert(QStringLiteral("value"), kHiAbove);
        break;
    case GlucoseRange::Lo:
        quantity.insert(QStringLiteral("comparator"), QStringLiteral("<"));
        quantity.insert(QStringLiteral("value"), kLoBelow);
        break;
    case GlucoseRange::Measured:
        quantity.insert(QStringLiteral("value"), held);
        break;
    }
    return quantity;
}

QJsonObject observationResource(const ReadingRecord &r, const QString &patientUrl, const QString &deviceUrl,
                                const QDateTime &effective)
{
    QJsonObject observation{
        {QStringLiteral("resourceType"), QStringLiteral("Observation")},
        {QStringLiteral("status"), QStringLiteral("final")},
        {QStringLiteral("category"),
         QJsonArray{codeable(coding(kObservationCategory, QStringLiteral("laboratory"), QStringLiteral("Laboratory")))}},
        {QStringLiteral("code"), codeable(coding(kLoinc, QStringLiteral("41653-7"),
                                                QStringLiteral("Glucose [Mass/volume] in Capillary blood by Glucometer")))},
        {QStringLiteral("subject"), reference(patientUrl)},
        {QStringLiteral("effectiveDateTime"), dateTimeText(effective)},
        {QStringLiteral("valueQuantity"), glucoseQuantity(r.value)},
        {QStringLiteral("device"), reference(deviceUrl)},
    };
    // The meal mark goes out twice, as a note for people and as a coded component for programs, so
    // both must be changed together. Other marks add neither.
    const MealMark mark = readingMealMark(r);
    if (mark == MealMark::Before || mark == MealMark::After) {
        const bool before = mark == MealMark::Before;
        observation.insert(QStringLiteral("note"),
                           QJsonArray{QJsonObject{{QStringLiteral("text"), before ? QStringLiteral("before meal")
                                                                                  : QStringLiteral("after meal")}}});
        const QJsonObject context =
            before ? coding(kMdc, QStringLiteral("8417868"), QStringLiteral("MDC_CTXT_GLU_MEAL_PREPRANDIAL"))
                   : coding(kMdc, QStringLiteral("8417872"), QStringLiteral("MDC_CTXT_GLU_MEAL_POSTPRANDIAL"));
        observation.insert(QStringLiteral("component"),
                           QJsonArray{QJsonObject{
                               {QStringLiteral("code"),
                                codeable(coding(kMdc, QStringLiteral("8417864"), QStringLiteral("MDC_CTXT_GLU_MEAL")))},
                               {QStringLiteral("valueCodeableConcept"), codeable(context)}}});
    }
    return observation;
}

// What was left out, each record once: eating before control solution before expired.
struct LeftOut
{
    int eating = 0;
    int controlSolution = 0;
    int expired = 0;
};

LeftOut leftOutOf(Readings readings)
{
    // The flags are tested here separately from isQualifyingReading, which picks the observations.
    // A change to what qualifies has to be matched here, or the counts no longer explain what is
    // absent.
    LeftOut left;
    for (const ReadingRecord &r : readings) {
        if (r.eating)
            ++left.eating;
        else if (r.controlSolution)
            ++left.controlSolution;
        else if (r.expired)
            ++left.expired;
    }
    return left;
}

QJsonArray leftOutExtensions(const LeftOut &left)
{
    // Gives addresses such as "urn:glucalog:fhir:left-out-eating". A count of 0 is written too, so
    // a reader can tell that nothing was left out.
    const auto count = [](const char *what, int n) {
        return QJsonObject{{QStringLiteral("url"), kOwnCodes + QStringLiteral(":left-out-") + QLatin1String(what)},
                           {QStringLiteral("valueInteger"), n}};
    };
    return QJsonArray{count("eating", left.eating), count("control-solution", left.controlSolution),
                      count("expired", left.expired)};
}

// The statistics page's first figures, over the same readings.
QString conclusionText(Readings readings, DateTime first, DateTime last)
{
    // The target share is not among these figures, so the thresholds do not matter.
    const std::optional<GlucoseStats> stats = glucoseStats(readings, ChartWindow{first, last}, ChartThresholds{});
    if (!stats)
        return QString();
    // A figure that could not be computed shows as "-", so its line stays in place.
    const auto mgdl = [](const std::optional<double> &v) {
        return v ? QString::number(*v, 'f', 1) + QStringLiteral(" mg/dL") : QStringLiteral("-");
    };
    return QStringList{
        QStringLiteral("Readings (n): %1").arg(stats->n),
        QStringLiteral("Mean: %1").arg(mgdl(stats->mean)),
        QStringLiteral("SD: %1").arg(mgdl(stats->sd)),
        QStringLiteral("CV: %1").arg(stats->cv ? QString::number(*stats->cv, 'f', 1) + QStringLiteral(" %")
                                               : QStringLiteral("-")),
        QStringLiteral("Time in 70-180 mg/dL: %1 %").arg(stats->bands[size_t(GlucoseBand::InRange)]),
        QStringLiteral("Hi counts as %1 mg/dL, Lo as %2 mg/dL.").arg(kHiCountsAs).arg(kLoCountsAs),
    }.join(QLatin1Char('\n'));
}

} // namespace

QString fhirIdentifierSystem(const QString &configured, const TextTable &texts, QString *warning)
{
    // Asks for a scheme, a colon and at least one more character, with no white space:
    // "urn:oid:1.2.3" passes, "clinic 7" and "http:" do not. QUrl's strict parsing then turns away
    // text that has this shape but is malformed.
    static const QRegularExpression absolute(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:\\S+$"));
    if (absolute.match(configured).hasMatch() && QUrl(configured, QUrl::StrictMode).isValid())
        return configured;
    const QString fallback = SettingManager::defaultFhirIdentifierSystem();
    // The warning is written only when the fallback is used, so the caller must start with an
    // empty one. Both texts go into a single arg call, so a "%2" inside the configured value is
    // not taken for a placeholder.
    if (warning)
        *warning = texts.text(TextLine::FhirSystemNotUri).arg(configured, fallback);
    return fallback;
}

int fhirObservationCount(Readings readings)
{
    return int(std::count_if(readings.begin(), readings.end(), isQualifyingReading));
}

QByteArray fhirBundleJson(const FhirBundleInput &in)
{
    // Besides refusing an empty export, this guarantees that the loop below handles at least one
    // reading. The optionals first, last, start and end are dereferenced later without a check and
    // rely on it.
    if (fhirObservationCount(in.readings) == 0)
        throw GlucalogError(QStringLiteral("There are no glucose readings to export."));

    // The identifier system is part of the key, so the same patient number under another system
    // gets different ids throughout.
    const QString patientKey = in.identifierSystem + QLatin1Char('|') + in.patient.id;
    const QString patientUrl = urnOf(QStringLiteral("Patient|") + patientKey);
    const QString deviceUrl = urnOf(QStringLiteral("Device|") + patientKey);

    QJsonArray entries{entry(patientUrl, patientResource(in)), entry(deviceUrl, deviceResource())};
    QJsonArray results;
    QHash<QString, int> seen; // two alike readings still get ids of their own
    std::optional<DateTime> first;
    std::optional<DateTime> last;
    std::optional<QDateTime> previous;
    std::optional<QDateTime> start;
    std::optional<QDateTime> end;
    for (const ReadingRecord &r : in.readings) {
        if (!isQualifyingReading(r))
            continue;
        // Uses the clock time and the held value, not the offset, so exporting with another zone
        // keeps the ids. The two meal flags close the key, for example "10" for before meal.
        const QString key = QStringLiteral("Observation|%1|%2|%3|%4%5")
                                .arg(patientKey, dt::format(r.takenAt, QStringLiteral("yyyy-mm-dd HH:MM:SS")),
                                     QString::number(r.value), QString::number(r.beforeMeal),
                                     QString::number(r.afterMeal));
        // A key not seen yet starts at 0, so the first reading gets "#0" and an identical second
        // one "#1".
        const QString url = urnOf(key + QLatin1Char('#') + QString::number(seen[key]++));
        const QDateTime effective = meterTime(r.takenAt, in.zone, previous);
        // Must follow the meterTime call, which needs the reading before this one. Skipped
        // readings do not take part.
        previous = effective;
        entries.append(entry(url, observationResource(r, patientUrl, deviceUrl, effective)));
        results.append(reference(url));
        // Two ranges are kept because clock order and real order can differ. When clocks go back,
        // 02:50 followed by 02:10 in the repeated hour gives 02:10 as first, but 02:50 as start.
        // The statistics window takes the clock values, the report period the moments.
        first = std::min(first.value_or(r.takenAt), r.takenAt);
        last = std::max(last.value_or(r.takenAt), r.takenAt);
        start = std::min(start.value_or(effective), effective);
        end = std::max(end.value_or(effective), effective);
    }

    QJsonObject bundle{
        {QStringLiteral("resourceType"), QStringLiteral("Bundle")},
        {QStringLiteral("type"), QStringLiteral("collection")},
        {QStringLiteral("timestamp"), dateTimeText(in.timestamp)},
    };
    const QJsonArray leftOut = leftOutExtensions(leftOutOf(in.readings));
    if (in.report) {
        const QString from = dateTimeText(*start);
        const QString to = dateTimeText(*end);
        const QJsonObject report{
            {QStringLiteral("resourceType"), QStringLiteral("DiagnosticReport")},
            {QStringLiteral("extension"), leftOut},
            {QStringLiteral("status"), QStringLiteral("final")},
            {QStringLiteral("code"),
             QJsonObject{{QStringLiteral("coding"),
                          QJsonArray{coding(kOwnCodes, QStringLiteral("glucose-meter-summary"),
                                            QStringLiteral("Blood glucose meter summary"))}},
                         {QStringLiteral("text"), QStringLiteral("Blood glucose meter summary")}}},
            {QStringLiteral("subject"), reference(patientUrl)},
            {QStringLiteral("effectivePeriod"), QJsonObject{{QStringLiteral("start"), from}, {QStringLiteral("end"), to}}},
            {QStringLiteral("result"), results},
            {QStringLiteral("conclusion"), conclusionText(in.readings, *first, *last)},
            {QStringLiteral("presentedForm"),
             QJsonArray{QJsonObject{{QStringLiteral("contentType"), QStringLiteral("application/pdf")},
                                    {QStringLiteral("data"), QString::fromLatin1(in.report->pdf.toBase64())},
                                    {QStringLiteral("title"), in.report->title}}}},
        };
        // The id rests on patient and period alone: another export with the same first and last
        // moments gets the same report id, even if readings in between differ.
        entries.append(entry(urnOf(QStringLiteral("DiagnosticReport|%1|%2|%3").arg(patientKey, from, to)), report));
    } else {
        // In FHIR a Bundle has no extension element of its own, so without a report its meta
        // carries the counts.
        bundle.insert(QStringLiteral("meta"), QJsonObject{{QStringLiteral("extension"), leftOut}});
    }
    // Inserting copies the array's present value, so this must come after the last append.
    bundle.insert(QStringLiteral("entry"), entries);
    return QJsonDocument(bundle).toJson(QJsonDocument::Indented);
}

void saveFhirBundle(const FhirBundleInput &input, const QString &path)
{
    // The JSON is complete before saving starts. If building it throws, the file at the path is
    // not touched.
    saveFileAtomically(path, fhirBundleJson(input));
}

QString fhirBundleFileName(const QString &patientId, const QString &name, DateTime first, DateTime last)
{
    // Cutting four characters relies on the CSV name ending in a four-character extension such as
    // ".csv".
    return readingsCsvFileName(patientId, name, first, last).chopped(4) + QStringLiteral(".json");
}

} // namespace glucalog
