/*
 * Checks the patients command over three patients whose dates place them in a known order. The
 * fixture fills a save folder through the shared patient list fixture and points the program
 * folder's settings at it; a test may then rewrite those settings before it runs the command. The
 * tests read the same list as tab-separated text and as JSON, in full and narrowed by a search.
 * The last one covers a save folder that does not exist and wrong options.
 */
#include "cli/CliRunner.h"

#include "views/PatientListFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

using namespace glucalog;

using glucalog::test::CliResult;
using glucalog::test::runCli;
using glucalog::test::writeFile;

namespace {

const QString kAnna = QStringLiteral("1111-1111-1111-1111");
const QString kBert = QStringLiteral("2222-2222-2222-2222");
// The letters in this identifier serve the search test, which looks for them in upper and in lower
// case.
const QString kCarl = QStringLiteral("3333-3333-AB12-3333");

// Bert's one file is the newest; Anna has three (the newest from May);
// Carl has none, so his patient file's time places him.
class PatientsCommand : public ::testing::Test, public test::PatientListFixture
{
protected:
    void SetUp() override
    {
        // The program folder lies one level below the temporary one, and QFile::copy makes no
        // folders, so it has to exist first.
        ASSERT_TRUE(QDir().mkpath(home()));
        ASSERT_TRUE(QFile::copy(QStringLiteral(GLUCALOG_SOURCE_DIR "/resources/lang/English.lng"),
                                home() + "/English.lng"));
        settings("");
        addPatient(kAnna, "Anna", false);
        addReadingFile(kAnna, "Anna", QDate(2009, 3, 1), QDate(2009, 3, 15), at(2009, 3, 20));
        // Added between the two older files, so that taking the first or the last file added would
        // give the wrong answer.
        annaMay = addReadingFile(kAnna, "Anna", QDate(2009, 5, 1), QDate(2009, 5, 15), at(2009, 5, 20, 9));
        addReadingFile(kAnna, "Anna", QDate(2009, 4, 1), QDate(2009, 4, 15), at(2009, 4, 20));
        addPatient(kBert, "Bert");
        bertFile = addReadingFile(kBert, "Bert", QDate(2009, 12, 1), QDate(2009, 12, 31), at(2010, 1, 10, 15));
        addPatient(kCarl, "Carl", true, at(2009, 4, 1, 8));
    }

    QString home() const { return dir.filePath(QStringLiteral("program")); }

    // The extra text follows directly after the save folder, so it must open a section of its own
    // for keys outside [System].
    void settings(const QByteArray &extra)
    {
        writeFile(home() + "/Orvex VEV.INI",
                  "[System]\r\nSave Folder=" + saveFolder().toUtf8() + "\r\n" + extra);
    }

    QString annaMay, bertFile;
};

} // namespace

TEST_F(PatientsCommand, PrintsTheListAsTheScreenShowsItInTheSettingsFormats)
{
    CliResult r = runCli(home(), {"patients"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    // The rows run from the newest time to the oldest: January 2010, May 2009, April 2009. Bert's
    // 15:00 is written PM 03:00. Carl has no readings to give a range, so his last column says "No
    // data", while his time is still filled.
    EXPECT_EQ(r.out,
              "1\t" + kBert + "\tBert\tMale\t2010-01-10 PM 03:00\t2009-12-01 ~ 2009-12-31\n"
              "2\t" + kAnna + "\tAnna\tFemale\t2009-05-20 AM 09:00\t2009-05-01 ~ 2009-05-15\n"
              "3\t" + kCarl + "\tCarl\tMale\t2009-04-01 AM 08:00\tNo data\n");

    // Here 3 puts the day first and 1 selects the 24-hour clock: 2010-01-10 PM 03:00 becomes
    // 10-01-2010 15:00. The date format applies to the range of readings as well.
    settings("[DateFormat]\r\nGraph=3\r\n[TimeFormat]\r\nGraph=1\r\n");
    r = runCli(home(), {"patients"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.section('\n', 0, 0),
              "1\t" + kBert + "\tBert\tMale\t10-01-2010 15:00\t01-12-2009 ~ 31-12-2009");
}

TEST_F(PatientsCommand, SearchMatchesIdentifierOrNameWithCaseAndRenumbers)
{
    const struct
    {
        const char *search;
        QStringList ids;
    } cases[] = {
        {"r", {kBert, kCarl}},          // in two names
        {"1111-", {kAnna}},             // part of an identifier
        {"AB12", {kCarl}},              // letters in an identifier
        {"ab12", {}},                   // not the same letters in lower case
        {"anna", {}},
        {"", {kBert, kAnna, kCarl}},    // an empty search shows everyone
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.search);
        const CliResult r = runCli(home(), {"patients", "--search", c.search, "--json"});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QJsonArray rows = QJsonDocument::fromJson(r.out.toUtf8()).array();
        QStringList ids;
        for (int i = 0; i < rows.size(); ++i) {
            ids << rows[i].toObject()["id"].toString();
            // Numbers count the rows shown, not the places in the full list: Carl is 3 among
            // everyone but 2 in a search for "r".
            EXPECT_EQ(rows[i].toObject()["number"].toInt(), i + 1);
        }
        EXPECT_EQ(ids, c.ids);
        const CliResult plain = runCli(home(), {"patients", "--search", c.search});
        // The plain list has one line for each patient and no heading, so a search without a match
        // prints nothing.
        EXPECT_EQ(plain.out.count('\n'), c.ids.size());
    }
}

TEST_F(PatientsCommand, JsonGivesEachPatientsNewestFileAndNullsWhereThereIsNone)
{
    const CliResult r = runCli(home(), {"patients", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QJsonParseError error;
    const QJsonArray rows = QJsonDocument::fromJson(r.out.toUtf8(), &error).array();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << r.out.toStdString();
    ASSERT_EQ(rows.size(), 3);

    const QJsonObject anna = rows[1].toObject();
    EXPECT_EQ(anna["number"].toInt(), 2);
    EXPECT_EQ(anna["id"].toString(), kAnna);
    EXPECT_EQ(anna["name"].toString(), "Anna");
    EXPECT_EQ(anna["gender"].toString(), "female");
    // JSON keeps one fixed form for reading by programs: a 24-hour time and a lower-case gender,
    // where the plain list has AM 09:00 and Female.
    EXPECT_EQ(anna["date"].toString(), "2009-05-20 09:00");
    EXPECT_EQ(anna["first"].toString(), "2009-05-01");
    EXPECT_EQ(anna["last"].toString(), "2009-05-15");
    EXPECT_EQ(anna["reading_file"].toString(), annaMay);
    EXPECT_EQ(anna["file_count"].toInt(), 3);
    EXPECT_EQ(rows[0].toObject()["reading_file"].toString(), bertFile);
    EXPECT_EQ(rows[0].toObject()["gender"].toString(), "male");

    const QJsonObject carl = rows[2].toObject();
    EXPECT_EQ(carl["date"].toString(), "2009-04-01 08:00");
    // A missing key would be an undefined value, for which isNull is false. The keys must
    // therefore be present and hold null.
    for (const char *key : {"first", "last", "reading_file"})
        EXPECT_TRUE(carl[key].isNull()) << key;
    EXPECT_EQ(carl["file_count"].toInt(), 0);
}

TEST_F(PatientsCommand, AMissingSaveFolderListsNobodyAndBadOptionsAreUsageErrors)
{
    // Written by hand because settings() names the existing save folder. This one is not made, and
    // it counts as a list with nobody in it: exit code 0, with the folder named on the error
    // stream.
    writeFile(home() + "/Orvex VEV.INI", "[System]\r\nSave Folder=" + dir.filePath("nowhere").toUtf8() + "\r\n");
    CliResult r = runCli(home(), {"patients"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains(dir.filePath("nowhere"))) << r.err.toStdString();
    r = runCli(home(), {"patients", "--json"});
    // An empty array and not empty output, so that what is printed still parses as JSON.
    EXPECT_EQ(r.out.trimmed(), "[]");

    // An option without its value, an unknown option and a stray argument.
    for (const QStringList &args : {QStringList{"patients", "--search"}, QStringList{"patients", "--frob"},
                                    QStringList{"patients", "Anna"}}) {
        r = runCli(home(), args);
        EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_TRUE(r.err.contains("Usage:")) << r.err.toStdString();
    }
}
