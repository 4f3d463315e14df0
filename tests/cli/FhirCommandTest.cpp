/*
 * Runs the fhir command in a temporary home folder and checks the JSON bundle it writes, its
 * messages and its exit codes. The fixture prepares settings, one stored patient, a file of known
 * readings and an empty file, and the tests pass these to the program by path. Results are read
 * back from disk or standard output and compared with the fixture's expected observations, and the
 * files written are also put through a FHIR validator. The time zone is set for the whole process
 * before each test and must be put back afterwards, or later tests would run in it.
 */
#include "cli/CliRunner.h"
#include "store/Patient.h"
#include "store/ReadingFile.h"
#include "support/FhirSupport.h"
#include "support/FileBytes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using glucalog::test::CliResult;
using glucalog::test::runCli;
using glucalog::test::writeFile;

namespace {

// Used both as the stored patient's identifier and as the argument of --patient, so the two always
// agree.
const QString kPatient = QStringLiteral("1234-5678-9012-3456");

class FhirCommand : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The meter's clock ran on Berlin time; the program reads the zone as any program does.
        savedTz = qgetenv("TZ");
        // qgetenv gives an empty value for a variable that is unset as well as for one that is
        // empty, so this flag is needed to restore the right state.
        hadTz = qEnvironmentVariableIsSet("TZ");
        qputenv("TZ", "Europe/Berlin");

        for (const char *name : {"English.lng", "resKR.rcc", "default.Ini"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(GLUCALOG_DIST_DIR "/") + name, home.filePath(name))) << name;
        // Points the program at the data folder below home, the same one the patient is written to
        // further down. The report settings count for report and for fhir --with-report alike, as
        // both run with this home.
        writeFile(home.filePath("Orvex VEV.INI"),
                  "[System]\r\nSave Folder=" + home.filePath("data").toUtf8()
                      + "\r\n[Print]\r\nPage=0\r\n[Report]\r\nDeviation=1\r\nPie=0\r\nAverage=0\r\nLogBook=1\r\n"
                        "[FHIR]\r\nIdentifier System=https://clinic.example/mrn\r\n");
        // Creates data and UserList in one step; it comes before the patient is written there.
        ASSERT_TRUE(QDir().mkpath(home.filePath("data/UserList")));
        glucalog::UserRecord patient;
        patient.id = kPatient;
        patient.name = QStringLiteral("Ann Lee");
        patient.birth = *glucalog::dt::encode(1961, 7, 4);
        patient.gender = false;
        ASSERT_TRUE(glucalog::writePatient(patient, glucalog::patientFilePath(home.filePath("data"), kPatient), false));
        // The readings come from the shared fixture, whose expected observations the first test
        // compares with.
        writeFile(file("r.csv"), glucalog::formatReadingFile(*glucalog::test::fhirFixture()));
        writeFile(file("empty.csv"), "");
    }

    // gtest calls this even when a check in SetUp or in the test has failed, so the zone is put
    // back in those cases too.
    void TearDown() override
    {
        if (hadTz)
            qputenv("TZ", savedTz);
        else
            qunsetenv("TZ");
    }

    QString file(const char *name) const { return home.filePath(QLatin1String(name)); }

    QTemporaryDir home;
    QByteArray savedTz;
    bool hadTz = false;
};

TEST_F(FhirCommand, BundleOfAReadingFileWithTheReportPdfThatReportWrites)
{
    // The report's footer prints the day: two runs that straddle midnight are made again.
    for (QDate day; day != QDate::currentDate();) {
        // The day is noted before the two commands and compared after them. It starts as an
        // invalid date, which equals no real day, so the commands run at least once.
        day = QDate::currentDate();
        const CliResult pdf =
            runCli(home.path(), {"report", file("r.csv"), "--patient", kPatient, "--pdf", file("r.pdf")});
        ASSERT_EQ(pdf.exitCode, 0) << pdf.err.toStdString();
        const CliResult fhir = runCli(home.path(), {"fhir", file("r.csv"), "--patient", kPatient, "--with-report",
                                                    "--out", file("r.json")});
        ASSERT_EQ(fhir.exitCode, 0) << fhir.err.toStdString();
        // With --out the bundle goes to the file alone.
        EXPECT_TRUE(fhir.out.isEmpty());
    }

    const QJsonObject bundle = glucalog::test::jsonObject(glucalog::test::fileBytes(file("r.json")));
    const auto observations = glucalog::test::resourcesOf(bundle, "Observation");
    const auto &expected = glucalog::test::fhirFixtureObservations();
    // Has to stop the test on a mismatch, because the loop reads both lists by the same index.
    ASSERT_EQ(observations.size(), expected.size());
    // The expected times are fixed texts, and a reading file carries the meter's local time, which
    // is why the zone is set in SetUp.
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(observations[i]["effectiveDateTime"].toString(), QLatin1String(expected[i].effective)) << i;
    const QJsonObject patient = glucalog::test::resourcesOf(bundle, "Patient").at(0);
    // The system comes from the settings file and the value is the patient's identifier; comparing
    // the whole object also rules out further fields.
    EXPECT_EQ(patient["identifier"][0].toObject(),
              QJsonObject({{"system", "https://clinic.example/mrn"}, {"value", kPatient}}));
    EXPECT_EQ(patient["name"][0]["text"].toString(), "Ann Lee");
    EXPECT_EQ(patient["birthDate"].toString(), "1961-07-04");

    const auto reports = glucalog::test::resourcesOf(bundle, "DiagnosticReport");
    ASSERT_EQ(reports.size(), 1u);
    const QJsonObject form = reports[0]["presentedForm"][0].toObject();
    EXPECT_EQ(form["title"].toString(), "BLOOD GLUCOSE REPORT");
    // The PDF is carried in the JSON as Base64 text, so it is decoded before it is compared.
    const QByteArray embedded = QByteArray::fromBase64(form["data"].toString().toLatin1());
    EXPECT_TRUE(embedded.startsWith("%PDF-"));
    // Compares byte by byte. EXPECT_TRUE is used so that a difference does not print two whole
    // PDFs into the log.
    EXPECT_TRUE(embedded == glucalog::test::fileBytes(file("r.pdf"))) << "the PDF differs from report --pdf";

    const glucalog::test::Validation valid = glucalog::test::validateFhir({file("r.json")});
    EXPECT_EQ(valid.exitCode, 0) << valid.output.toStdString();

    // Without --out on standard output, without --with-report no report.
    const CliResult out = runCli(home.path(), {"fhir", file("r.csv"), "--patient", kPatient});
    ASSERT_EQ(out.exitCode, 0) << out.err.toStdString();
    const QJsonObject plain = glucalog::test::jsonObject(out.out.toUtf8());
    EXPECT_EQ(glucalog::test::resourcesOf(plain, "Observation").size(), expected.size());
    EXPECT_TRUE(glucalog::test::resourcesOf(plain, "DiagnosticReport").empty());
}

// Each case must fail with its own message, print nothing on standard output and leave no file.
TEST_F(FhirCommand, NoReadingsNoPatientOrAWrongLineWritesNothing)
{
    struct Case
    {
        QStringList args;
        // 1 when the line is understood but the readings or the patient are missing, 2 when the
        // command line itself is wrong.
        int exitCode;
        const char *error;
    };
    // Shared by all cases. No case may create it, so a file found after a run was written by that
    // run or an earlier failing one.
    const QString out = file("out.json");
    const Case cases[] = {
        {{"fhir", file("empty.csv"), "--patient", kPatient, "--out", out}, 1, "holds no glucose readings"},
        {{"fhir", file("empty.csv"), "--patient", kPatient, "--with-report", "--out", out}, 1, "holds no glucose readings"},
        {{"fhir", file("r.csv"), "--out", out}, 1, "no patient for"},
        {{"fhir", file("r.csv"), "--patient", "NOBODY", "--out", out}, 1, "NOBODY"},
        {{"fhir", file("r.csv"), "--patient", kPatient, "--json", "--out", out}, 2, "--json does not apply"},
        {{"fhir", "--patient", kPatient, "--out", out}, 2, "give exactly one reading file"},
    };
    for (const Case &c : cases) {
        const CliResult r = runCli(home.path(), c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.error))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        EXPECT_FALSE(QFile::exists(out)) << c.args.join(' ').toStdString();
    }
}

// A patient stored without a name, and a settings file whose identifier system is
// no URI: the bundle still passes the schema, and the command says what it changed.
TEST_F(FhirCommand, ANamelessPatientAndAnIdentifierSystemThatIsNoUriStillGiveAValidBundle)
{
    // Replaces the settings from SetUp but keeps the same save folder, so that the patient stored
    // below is found.
    writeFile(home.filePath("Orvex VEV.INI"),
              "[System]\r\nSave Folder=" + home.filePath("data").toUtf8() + "\r\n[FHIR]\r\nIdentifier System=Clinic MRN\r\n");
    glucalog::UserRecord nameless;
    nameless.id = QStringLiteral("9999-0000-0000-0001");
    // Two blanks, which must be treated like no name at all.
    nameless.name = QStringLiteral("  ");
    ASSERT_TRUE(glucalog::writePatient(nameless, glucalog::patientFilePath(home.filePath("data"), nameless.id), false));

    const CliResult r = runCli(home.path(), {"fhir", file("r.csv"), "--patient", nameless.id, "--out", file("n.json")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Exactly one warning, the one about the identifier system: the missing name is left out
    // without a word.
    EXPECT_EQ(r.err.count("warning: "), 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("The FHIR identifier system \"Clinic MRN\" in the settings file is not a URI: "
                               "\"urn:glucalog:patient-id\" is used instead."))
        << r.err.toStdString();
    const QJsonObject patient =
        glucalog::test::resourcesOf(glucalog::test::jsonObject(glucalog::test::fileBytes(file("n.json"))), "Patient").at(0);
    // The field must be absent, not present with an empty text.
    EXPECT_FALSE(patient.contains("name"));
    EXPECT_EQ(patient["identifier"][0].toObject(),
              QJsonObject({{"system", "urn:glucalog:patient-id"}, {"value", nameless.id}}));
    const glucalog::test::Validation valid = glucalog::test::validateFhir({file("n.json")});
    EXPECT_EQ(valid.exitCode, 0) << valid.output.toStdString();
}

} // namespace
