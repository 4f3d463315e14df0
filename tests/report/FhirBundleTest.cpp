/*
 * Checks the FHIR bundle built from a set of meter readings and the patient's details, mostly by
 * turning the JSON back into objects and comparing fields with literal text. A fixture holds the
 * readings and makes the input from them. Tests that need other readings replace the set first and
 * ask for the input afterwards. Two tests also write bundles to a temporary directory and pass the
 * files to a schema validator. Much of the rest turns on clock time: Berlin's changes in spring
 * and autumn decide which UTC offset a reading must carry.
 */
#include "report/FhirBundle.h"

#include "store/Settings.h"

#include "support/FhirSupport.h"
#include "support/ReportSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

namespace glucalog {
namespace {

using test::jsonObject;
using test::resolve;
using test::resourcesOf;

// Bytes base64 must carry as they are: a NUL and bytes above 127.
const char kPdf[] = "%PDF-1.4\n\x01\x00\xff binary\n%%EOF\n";

// googletest builds a fresh fixture for each test, so a test may replace the readings or write
// files without affecting the next one.
class FhirBundle : public ::testing::Test
{
protected:
    // Reads the set as it is at the moment of the call, so a test that swaps the set must do so
    // before calling this. A returned input does not follow a later swap of the pointer by itself.
    FhirBundleInput input(bool withReport = false) const
    {
        FhirBundleInput in;
        in.readings = readingsOf(*set);
        in.patient.id = QStringLiteral("1234-5678-9012-3456");
        in.patient.name = QStringLiteral("Ann Lee");
        // The patient test expects this false to come out as "female".
        in.patient.gender = false;
        in.patient.birth = *dt::encode(1961, 7, 4);
        in.identifierSystem = QStringLiteral("https://clinic.example/mrn");
        in.zone = QTimeZone("Europe/Berlin");
        // Berlin is on summer time on 2 April, so this timestamp must be written with +02:00, not
        // +01:00.
        in.timestamp = QDateTime(QDate(2026, 4, 2), QTime(9, 15, 30), QTimeZone("Europe/Berlin"));
        // The length is given because the bytes hold a NUL: a length found by searching for the
        // terminator would cut the PDF short there. The minus one drops the NUL the compiler
        // appends to the literal.
        if (withReport)
            in.report = FhirReportForm{QByteArray(kPdf, sizeof kPdf - 1), QStringLiteral("REPORT")};
        return in;
    }

    // The file is closed when f goes out of scope, so the content is on disk before the caller
    // hands the path to the validator. EXPECT is used because googletest's ASSERT macros need a
    // function returning void.
    QString write(const QString &name, const QByteArray &json) const
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(json);
        return path;
    }

    // Starts as the shared fixture that the expected observations belong to. Tests with their own
    // readings assign a new set here.
    std::unique_ptr<ReadingSet> set = test::fhirFixture();
    QTemporaryDir dir;
};

TEST_F(FhirBundle, OneObservationPerGlucoseReadingWithExactCodesUnitsComparatorsAndOffsets)
{
    const QJsonObject bundle = jsonObject(fhirBundleJson(input()));
    EXPECT_EQ(bundle["resourceType"].toString(), "Bundle");
    EXPECT_EQ(bundle["type"].toString(), "collection");
    EXPECT_EQ(bundle["timestamp"].toString(), "2026-04-02T09:15:30+02:00");

    const auto observations = resourcesOf(bundle, "Observation");
    const auto &expected = test::fhirFixtureObservations();
    EXPECT_EQ(fhirObservationCount(*set), 6);
    // The loop indexes both lists with the same i, so a difference in size has to end the test
    // here. Matching by index also makes the order of the observations part of the check.
    ASSERT_EQ(observations.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const QJsonObject &o = observations[i];
        EXPECT_EQ(o["status"].toString(), "final");
        // Qt's JSON lookups give an undefined value for a missing member or index, and its text is
        // empty. A missing level therefore shows up as a failed comparison, not as a crash.
        const QJsonObject category = o["category"][0]["coding"][0].toObject();
        EXPECT_EQ(category["system"].toString(), "http://terminology.hl7.org/CodeSystem/observation-category");
        EXPECT_EQ(category["code"].toString(), "laboratory");
        const QJsonObject code = o["code"]["coding"][0].toObject();
        EXPECT_EQ(code["system"].toString(), "http://loinc.org");
        EXPECT_EQ(code["code"].toString(), "41653-7");
        EXPECT_EQ(code["display"].toString(), "Glucose [Mass/volume] in Capillary blood by Glucometer");
        const QJsonObject quantity = o["valueQuantity"].toObject();
        EXPECT_EQ(quantity["unit"].toString(), "mg/dL");
        EXPECT_EQ(quantity["system"].toString(), "http://unitsofmeasure.org");
        EXPECT_EQ(quantity["code"].toString(), "mg/dL");
        EXPECT_EQ(quantity["value"].toVariant(), QVariant(expected[i].value));
        // A missing comparator also reads as empty text, so this comparison does not tell an
        // absent element from an empty one.
        EXPECT_EQ(quantity["comparator"].toString(), QLatin1String(expected[i].comparator));
        EXPECT_EQ(o["effectiveDateTime"].toString(), QLatin1String(expected[i].effective));
        EXPECT_EQ(o["note"][0]["text"].toString(), QLatin1String(expected[i].note));
        const QString context = o["component"][0]["valueCodeableConcept"]["coding"][0]["code"].toString();
        // The first letter of the expected note picks the expected context code: 'b' gives 8417868
        // and 'a' gives 8417872. The note is dereferenced, so an entry in the expected table must
        // not have a null one.
        EXPECT_EQ(context, *expected[i].note == 'b' ? "8417868" : *expected[i].note == 'a' ? "8417872" : "");
        // Follows the reference inside the same bundle, so a reference that leads to no Patient
        // entry fails here.
        EXPECT_EQ(resolve(bundle, o["subject"])["resourceType"].toString(), "Patient");
        EXPECT_EQ(resolve(bundle, o["device"])["resourceType"].toString(), "Device");
    }

    const auto patients = resourcesOf(bundle, "Patient");
    ASSERT_EQ(patients.size(), 1u);
    // The whole object is compared, so an additional member fails as well as a wrong one.
    EXPECT_EQ(patients[0]["identifier"][0].toObject(),
              QJsonObject({{"system", "https://clinic.example/mrn"}, {"value", "1234-5678-9012-3456"}}));
    EXPECT_EQ(patients[0]["name"][0]["text"].toString(), "Ann Lee");
    EXPECT_EQ(patients[0]["gender"].toString(), "female");
    EXPECT_EQ(patients[0]["birthDate"].toString(), "1961-07-04");
    const auto devices = resourcesOf(bundle, "Device");
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0]["type"]["coding"][0].toObject(),
              QJsonObject({{"system", "http://snomed.info/sct"}, {"code", "337414009"}, {"display", "Blood glucose meter"}}));
    EXPECT_TRUE(resourcesOf(bundle, "DiagnosticReport").empty());

    // Eating, control solution and expired: one each, in the bundle's meta.
    QStringList leftOut;
    // Joins each url and count into one string, so a single list comparison covers the names, the
    // numbers and their order.
    for (const QJsonValue &e : bundle["meta"]["extension"].toArray())
        leftOut << e["url"].toString() + '=' + QString::number(e["valueInteger"].toInt());
    EXPECT_EQ(leftOut, QStringList({"urn:glucalog:fhir:left-out-eating=1", "urn:glucalog:fhir:left-out-control-solution=1",
                                    "urn:glucalog:fhir:left-out-expired=1"}));
}

// Builds the same input twice with timestamps three days apart. An id that depended on the time of
// export, or on chance, would make the two bundles differ.
TEST_F(FhirBundle, IdsAreUniqueAndStableAndOnlyTheTimestampChanges)
{
    FhirBundleInput later = input(true);
    later.timestamp = later.timestamp.addDays(3);
    QJsonObject first = jsonObject(fhirBundleJson(input(true)));
    QJsonObject second = jsonObject(fhirBundleJson(later));
    EXPECT_NE(first["timestamp"], second["timestamp"]);
    // The timestamps were just shown to differ. Once they are taken out, everything else, ids and
    // references included, must be equal.
    first.remove("timestamp");
    second.remove("timestamp");
    EXPECT_EQ(first, second);

    QSet<QString> urls;
    for (const QJsonValue &entry : first["entry"].toArray()) {
        const QString url = entry["fullUrl"].toString();
        EXPECT_TRUE(url.startsWith("urn:uuid:")) << url.toStdString();
        // "urn:uuid:" has nine characters, so mid(9) leaves the bare id, which must equal the id
        // inside the resource.
        EXPECT_EQ(url.mid(9), entry["resource"]["id"].toString());
        urls.insert(url);
    }
    // The set keeps equal urls once, so a smaller size than the number of entries means two
    // resources share an id.
    EXPECT_EQ(urls.size(), first["entry"].toArray().size()); // the twin readings too

    // Another patient's same readings are other resources.
    FhirBundleInput other = input(true);
    // Only the patient's id differs here, and no url at all may recur, so the id has to enter into
    // the url of every entry, not just the Patient's.
    other.patient.id = QStringLiteral("9999-0000-0000-0001");
    const QJsonObject third = jsonObject(fhirBundleJson(other));
    for (const QJsonValue &entry : third["entry"].toArray())
        EXPECT_FALSE(urls.contains(entry["fullUrl"].toString()));
}

TEST_F(FhirBundle, ReportCarriesThePdfTheResultsThePeriodAndTheFigures)
{
    const FhirBundleInput in = input(true);
    const QJsonObject bundle = jsonObject(fhirBundleJson(in));
    const auto reports = resourcesOf(bundle, "DiagnosticReport");
    ASSERT_EQ(reports.size(), 1u);
    const QJsonObject &report = reports[0];
    EXPECT_EQ(report["status"].toString(), "final");
    EXPECT_FALSE(report["code"]["coding"][0]["code"].toString().isEmpty());
    EXPECT_EQ(resolve(bundle, report["subject"])["resourceType"].toString(), "Patient");
    // The offsets differ because the clocks went forward on 29 March between the two readings. The
    // period is thus 47 hours long, though the clock times suggest 48.
    EXPECT_EQ(report["effectivePeriod"].toObject(),
              QJsonObject({{"start", "2026-03-28T08:00:00+01:00"}, {"end", "2026-03-30T08:00:00+02:00"}}));

    const QJsonArray results = report["result"].toArray();
    ASSERT_EQ(results.size(), 6);
    const auto observations = resourcesOf(bundle, "Observation");
    // The results must point to the observations in the order in which the bundle lists them.
    for (int i = 0; i < results.size(); ++i)
        EXPECT_EQ(resolve(bundle, results[i]), observations[size_t(i)]);

    const QJsonObject form = report["presentedForm"][0].toObject();
    EXPECT_EQ(form["contentType"].toString(), "application/pdf");
    EXPECT_EQ(form["title"].toString(), "REPORT");
    // Decoding and comparing with the input bytes shows that the NUL and the bytes above 127
    // survive the way through JSON text.
    EXPECT_EQ(QByteArray::fromBase64(form["data"].toString().toLatin1()), in.report->pdf);

    // 120, Hi as 600, Lo as 20, 95, 140, 140: mean 185.8; 4 of 6 in 70-180.
    const QString conclusion = report["conclusion"].toString();
    // The SD is the sample form, dividing by n - 1: the squared deviations from 185.83 add up to
    // about 215821, divided by 5 that is 43164, and the root is 207.8. Dividing by 6 would give
    // 189.7. The CV is 207.8 / 185.8, or 111.8 %, and 4 of 6 rounds to 67 %.
    for (const char *line :
         {"Readings (n): 6", "Mean: 185.8 mg/dL", "SD: 207.8 mg/dL", "CV: 111.8 %", "Time in 70-180 mg/dL: 67 %"})
        EXPECT_TRUE(conclusion.contains(QLatin1String(line))) << line << " in " << conclusion.toStdString();
    // With a report the counts of what was left out go there.
    EXPECT_FALSE(bundle.contains("meta"));
    EXPECT_EQ(report["extension"].toArray().size(), 3);
}

TEST_F(FhirBundle, ATimeTheClockChangeSkippedKeepsTheWinterOffsetAndUnknownDetailsAreLeftOut)
{
    // On 29 March Berlin's clocks jump from 02:00 to 03:00, so 02:30 does not exist. It must still
    // be written as the meter showed it, with the offset in force before the jump, and not moved
    // to 03:30.
    set = testing::readingSet({{"2026-03-29 02:30", 110}, {"2026-10-25 02:30", 111}});
    FhirBundleInput in = input();
    // A birth of 0.0 means the date is unknown, so the element must be absent and not show the day
    // that zero would encode.
    in.patient.birth = 0.0;
    const QJsonObject bundle = jsonObject(fhirBundleJson(in));
    const auto observations = resourcesOf(bundle, "Observation");
    ASSERT_EQ(observations.size(), 2u);
    EXPECT_EQ(observations[0]["effectiveDateTime"].toString(), "2026-03-29T02:30:00+01:00");
    // Twice that night; the first, in summer time.
    EXPECT_EQ(observations[1]["effectiveDateTime"].toString(), "2026-10-25T02:30:00+02:00");
    EXPECT_FALSE(resourcesOf(bundle, "Patient")[0].contains("birthDate"));
}

// Covers a set with no readings and a set in which none qualifies. Both must fail with the same
// message.
TEST_F(FhirBundle, NoGlucoseReadingNoBundle)
{
    const QString path = dir.filePath("out.json");
    set = testing::readingSet({});
    EXPECT_EQ(test::failureOf([&] { saveFhirBundle(input(), path); }), "There are no glucose readings to export.");
    // Each of the three is left out for a different reason: an eating mark, a control solution
    // test and an unusable date.
    set = testing::readingSet({{"2026-03-29 07:00", 9, testing::Eating}, {"2026-03-29 09:00", 100, testing::Control},
                               {"1899-12-30 00:00", 120}}); // a date the meter could not give
    EXPECT_EQ(fhirObservationCount(*set), 0);
    EXPECT_EQ(test::failureOf([&] { saveFhirBundle(input(), path); }), "There are no glucose readings to export.");
    // Checked once after both attempts, so neither may leave a file behind, not even an empty one.
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(FhirBundle, ValidAgainstTheOfficialR4SchemaAndBrokenBundlesAreNot)
{
    const QByteArray plain = fhirBundleJson(input());
    const QByteArray withReport = fhirBundleJson(input(true));
    const test::Validation good = test::validateFhir({write("plain.json", plain), write("report.json", withReport)});
    EXPECT_EQ(good.exitCode, 0) << good.output.toStdString();

    // The check can fail: an Observation without status, an unknown resource type,
    // a comparator FHIR does not know.
    const auto broken = [&](const char *name, const std::function<void(QJsonObject &)> &breakIt) {
        // Parsed anew on each call, so every broken file has exactly one fault and the faults do
        // not add up.
        QJsonObject bundle = jsonObject(withReport);
        QJsonArray entries = bundle["entry"].toArray();
        QJsonObject entry = entries[2].toObject();
        QJsonObject resource = entry["resource"].toObject();
        // The third entry is picked by position. If the order of entries changed, the fault would
        // land in another resource, and this check would tell.
        EXPECT_EQ(resource["resourceType"].toString(), "Observation");
        breakIt(resource);
        // Qt's JSON objects and arrays are values, so the change was made to a copy. It has to be
        // put back level by level: resource into entry, entry into entries, entries into bundle.
        entry["resource"] = resource;
        entries[2] = entry;
        bundle["entry"] = entries;
        return write(QLatin1String(name), QJsonDocument(bundle).toJson());
    };
    for (const QString &file :
         {broken("no-status.json", [](QJsonObject &o) { o.remove("status"); }),
          broken("unknown-type.json", [](QJsonObject &o) { o["resourceType"] = "GlucoseReading"; }),
          broken("bad-comparator.json", [](QJsonObject &o) {
              QJsonObject q = o["valueQuantity"].toObject();
              q["comparator"] = "=>";
              o["valueQuantity"] = q;
          })}) {
        // One file per run, so each fault must be found by itself and cannot hide behind another.
        const test::Validation bad = test::validateFhir({file});
        // The exact code together with the word INVALID below ties the result to a verdict on the
        // content; some other failure of the run should not count as a rejection.
        EXPECT_EQ(bad.exitCode, 1) << file.toStdString() << '\n' << bad.output.toStdString();
        EXPECT_TRUE(bad.output.startsWith("INVALID")) << bad.output.toStdString();
    }
}

// A strict record system refuses a bundle whose patient has an empty name.
TEST_F(FhirBundle, APatientWithoutANameHasNoNameAndTheBundleStaysValid)
{
    struct Case
    {
        const char *name;
        const char *shown; // nullptr: no name element
    };
    // A name of spaces only gives no name element, while outer spaces are dropped and the inner
    // one stays. %1 and %2 must come through unchanged: they would be replaced if the name became
    // part of a pattern for QString::arg.
    const Case cases[] = {{"", nullptr}, {"   ", nullptr}, {" Ann Lee ", "Ann Lee"}, {"A%1B%2", "A%1B%2"}};
    QStringList files;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FhirBundleInput in = input(true);
        in.patient.name = QLatin1String(c.name);
        const QByteArray json = fhirBundleJson(in);
        const QJsonObject patient = resourcesOf(jsonObject(json), "Patient").at(0);
        if (c.shown)
            EXPECT_EQ(patient["name"].toArray(), (QJsonArray{QJsonObject{{"text", QLatin1String(c.shown)}}}));
        else
            EXPECT_FALSE(patient.contains("name"));
        // Without a name the patient must still be identifiable by number.
        EXPECT_EQ(patient["identifier"][0]["value"].toString(), "1234-5678-9012-3456");
        // The number of files so far makes each name different, name-0.json onwards, so no case
        // overwrites an earlier one before the validator runs.
        files << write(QStringLiteral("name-%1.json").arg(files.size()), json);
    }
    const test::Validation valid = test::validateFhir(files);
    EXPECT_EQ(valid.exitCode, 0) << valid.output.toStdString();
}

TEST_F(FhirBundle, AnIdentifierSystemThatIsNoUriIsReplacedByTheDefaultWithAWarning)
{
    // The warning is compared with its English wording below, so the English texts have to be
    // loaded first.
    TextTable texts;
    texts.loadFile(QStringLiteral(GLUCALOG_DIST_DIR "/English.lng"));
    struct Case
    {
        const char *configured;
        bool kept;
    };
    // A URI needs a scheme, and a scheme begins with a letter: "mrn" has none and "1234:5678"
    // starts with a digit. Spaces and backslashes are not URI characters, which rules out "a b"
    // and the Windows path. The third entry is the one the warning names as the replacement, so
    // the default passes its own test.
    const Case cases[] = {
        {"https://clinic.example/mrn", true}, {"urn:oid:1.2.36.146.595.217.0.1", true},
        {"urn:glucalog:patient-id", true},    {"Clinic MRN", false},
        {"mrn", false},                        {"1234:5678", false},
        {"https://clinic.example/a b", false}, {"C:\\records", false},
        {"", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.configured);
        // Declared inside the loop, so a warning from one case cannot be mistaken for one from the
        // next.
        QString warning;
        const QString used = fhirIdentifierSystem(QLatin1String(c.configured), texts, &warning);
        if (c.kept) {
            EXPECT_EQ(used, QLatin1String(c.configured));
            EXPECT_TRUE(warning.isEmpty()) << warning.toStdString();
        } else {
            EXPECT_EQ(used, SettingManager::defaultFhirIdentifierSystem());
            EXPECT_EQ(warning, QStringLiteral("The FHIR identifier system \"%1\" in the settings file is not a URI: "
                                              "\"urn:glucalog:patient-id\" is used instead.")
                                   .arg(QLatin1String(c.configured)));
        }
    }
}

// The clocks go back at 03:00 summer time: 02:00 to 03:00 comes twice. The meter
// writes its readings in the order taken, so a time earlier than the one before
// it is the repeat of that hour.
TEST_F(FhirBundle, ReadingsOfTheRepeatedHourKeepTheirOrder)
{
    struct Case
    {
        const char *name;
        std::vector<std::pair<const char *, const char *>> readings; // clock time, written time
    };
    // In BackAndOn, 02:10 follows 02:50, so it is the second 02:10, at +01:00. In UTC that is
    // 01:10 after 00:50, and the order holds. The following 02:40 is later than 02:10 and stays in
    // the repeat. InOrderOnce never steps back, so both readings keep summer time even though they
    // could belong to either hour.
    const Case cases[] = {
        {"BackAndOn",
         {{"2026-10-25 01:50", "2026-10-25T01:50:00+02:00"},
          {"2026-10-25 02:20", "2026-10-25T02:20:00+02:00"},
          {"2026-10-25 02:50", "2026-10-25T02:50:00+02:00"},
          {"2026-10-25 02:10", "2026-10-25T02:10:00+01:00"},
          {"2026-10-25 02:40", "2026-10-25T02:40:00+01:00"},
          {"2026-10-25 03:10", "2026-10-25T03:10:00+01:00"}}},
        {"OnlyTheRepeat", {{"2026-10-25 02:50", "2026-10-25T02:50:00+02:00"}, {"2026-10-25 02:10", "2026-10-25T02:10:00+01:00"}}},
        {"InOrderOnce", {{"2026-10-25 02:10", "2026-10-25T02:10:00+02:00"}, {"2026-10-25 02:50", "2026-10-25T02:50:00+02:00"}}},
        // An hour apart in file order: no repeat can explain it, the first meaning stays.
        {"OtherDays", {{"2026-10-26 02:50", "2026-10-26T02:50:00+01:00"}, {"2026-10-25 02:10", "2026-10-25T02:10:00+02:00"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        set = std::make_unique<ReadingSet>();
        for (const auto &[clock, written] : c.readings) {
            // Fills the next record and raises the count in one step. The records are written in
            // the order of the case, since the step back in clock time is what the test is about.
            ReadingRecord &r = set->records[size_t(set->count++)];
            r.takenAt = testing::at(clock);
            r.value = 120;
        }
        const QJsonObject bundle = jsonObject(fhirBundleJson(input(true)));
        const auto observations = resourcesOf(bundle, "Observation");
        ASSERT_EQ(observations.size(), c.readings.size());
        std::vector<QDateTime> instants;
        for (size_t i = 0; i < observations.size(); ++i) {
            const QString written = observations[i]["effectiveDateTime"].toString();
            EXPECT_EQ(written, QLatin1String(c.readings[i].second)) << i;
            // Parsed with its offset, the text becomes a moment that can be compared. As plain
            // text, 02:10+01:00 would sort before 02:50+02:00, although it comes 20 minutes later.
            instants.push_back(QDateTime::fromString(written, Qt::ISODate));
        }
        // The report's period runs from the earliest instant to the latest.
        const QJsonObject period = resourcesOf(bundle, "DiagnosticReport").at(0)["effectivePeriod"].toObject();
        // The first and last readings would not do: in OtherDays the first one listed is the
        // latest.
        const auto [earliest, latest] = std::minmax_element(instants.begin(), instants.end());
        // QDateTime compares moments, so the period's offsets as such are not checked here.
        EXPECT_EQ(QDateTime::fromString(period["start"].toString(), Qt::ISODate), *earliest);
        EXPECT_EQ(QDateTime::fromString(period["end"].toString(), Qt::ISODate), *latest);
    }
}

} // namespace
} // namespace glucalog
