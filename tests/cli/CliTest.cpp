/*
 * Runs the built command-line program as a separate process on a temporary home folder and checks
 * its exit code, standard output and standard error. Each test first writes the reading and
 * settings files it needs into that folder. A settings file changed between two runs takes effect
 * because every run is a new process that reads it again. Results are compared as tab-separated
 * text or as parsed JSON.
 */
#include "cli/CliRunner.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using glucalog::test::CliResult;
using glucalog::test::runCli;
using glucalog::test::writeFile;

namespace {

// Each test gets a fresh home folder with the English texts and one reading file. There is no
// settings file until a test writes one, so the program then runs on its defaults.
class Cli : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFile::copy(QStringLiteral(GLUCALOG_SOURCE_DIR "/resources/lang/English.lng"),
                                home.filePath("English.lng")));
        // The later reading comes first, so the tests can tell file order from time order. The
        // second row has a value of 9 and two marks, for the special texts.
        writeFile(home.filePath("r.csv"),
                  "2009-03-15 13:05,   123,  AFTER,                   \r\n"
                  "2009-03-01 08:00,     9, Eating,            Expired\r\n");
    }
    QTemporaryDir home;
};

} // namespace

TEST_F(Cli, ReadingsShowLogbookTextsInTheCurrentFormats)
{
    CliResult r = runCli(home.path(), {"readings", home.filePath("r.csv")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Rows keep the file's order. The value 9 is shown as a dash, and the last column stays empty
    // but keeps its tab.
    EXPECT_EQ(r.out, "001\t2009-03-15\tPM 01:05\t123\tAfter meal\t\n"
                     "002\t2009-03-01\tAM 08:00\t-\tMeal\tExpired strip\n");

    writeFile(home.filePath("Orvex VEV.INI"),
              "[DateFormat]\r\nGraph=3\r\n[TimeFormat]\r\nGraph=1\r\n[System]\r\nDefUnit=1\r\n");
    r = runCli(home.path(), {"readings", home.filePath("r.csv")});
    // With unit 1 the value 123 is divided by 18.01, which gives 6.83 and is shown as 6.8. The
    // date and time patterns change with their own settings.
    EXPECT_EQ(r.out.section('\n', 0, 0), "001\t15-03-2009\t13:05\t6.8\tAfter meal\t");
}

TEST_F(Cli, ReadingsJsonKeepsMgdlAndTheLoadedRange)
{
    const CliResult r = runCli(home.path(), {"readings", home.filePath("r.csv"), "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject doc = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(doc["count"].toInt(), 2);
    // The range goes by time and not by position in the file, whose first row is the later
    // reading.
    EXPECT_EQ(doc["first"].toString(), "2009-03-01 08:00");
    EXPECT_EQ(doc["last"].toString(), "2009-03-15 13:05");
    const QJsonArray readings = doc["readings"].toArray();
    ASSERT_EQ(readings.size(), 2);
    EXPECT_EQ(readings[0].toObject()["taken_at"].toString(), "2009-03-15 13:05");
    EXPECT_EQ(readings[0].toObject()["value"].toInt(), 123);
    EXPECT_TRUE(readings[0].toObject()["after_meal"].toBool());
    EXPECT_TRUE(readings[1].toObject()["eating"].toBool());
    EXPECT_TRUE(readings[1].toObject()["expired"].toBool());
    EXPECT_FALSE(readings[1].toObject()["control_solution"].toBool());
}

TEST_F(Cli, AReadingWithoutAValidDateIsListedButNeverCounted)
{
    // The meter sent an impossible date: the reading is filed at 1899-12-30.
    writeFile(home.filePath("u.csv"), "1899-12-30 00:00,   601,       ,                   \r\n"
                                      "2009-03-15 13:05,   123,  AFTER,                   \r\n"
                                      "2009-03-16 08:00,   140,       ,                   \r\n");
    CliResult r = runCli(home.path(), {"readings", home.filePath("u.csv")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The row is still listed, with a text in place of the date and an empty time. Its value 601
    // is shown as Hi.
    EXPECT_EQ(r.out.section('\n', 0, 0), "001\tno valid date\t\tHi\t\t");

    r = runCli(home.path(), {"readings", home.filePath("u.csv"), "--json"});
    const QJsonObject doc = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_TRUE(doc["readings"].toArray()[0].toObject()["taken_at"].isNull());
    // The undated reading is left out of the range, which would otherwise begin in 1899.
    EXPECT_EQ(doc["first"].toString(), "2009-03-15 13:05");

    r = runCli(home.path(), {"stats", home.filePath("u.csv"), "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject stats = QJsonDocument::fromJson(r.out.toUtf8()).object();
    // Two of the three readings count, 123 and 140, so the maximum below is 140 and not 601.
    EXPECT_EQ(stats["n"].toInt(), 2);
    EXPECT_EQ(stats["first"].toString(), "2009-03-15");
    EXPECT_EQ(stats["max"].toObject()["held"].toInt(), 140);
}

TEST_F(Cli, ErrorsGoToStderrWithAnExitCode)
{
    // The first line is valid and only the second is not, yet nothing may reach standard output: a
    // file is taken whole or refused. The message names the file and the line.
    writeFile(home.filePath("bad.csv"), "2009-03-15 13:05,   123,       ,                   \r\nnot a reading\r\n");
    CliResult r = runCli(home.path(), {"readings", home.filePath("bad.csv")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.contains("bad.csv") && r.err.contains("line 2")) << r.err.toStdString();

    r = runCli(home.path(), {"readings", home.filePath("missing.csv")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("missing.csv"));

    // Exit code 2 stands for a wrong command line, here an unknown command and a missing file
    // argument, while 1 is for files that cannot be read.
    EXPECT_EQ(runCli(home.path(), {"frobnicate"}).exitCode, 2);
    EXPECT_EQ(runCli(home.path(), {"readings"}).exitCode, 2);
    r = runCli(home.path(), {"--help"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.contains("readings") && r.out.contains("settings"));
}

TEST_F(Cli, SettingsJsonHasEveryFieldAndNeverThePassword)
{
    // The section name is in lower case here and capitalised in other tests; it must be found
    // either way.
    writeFile(home.filePath("Orvex VEV.INI"),
              "[system]\r\nHID=AB1\r\nDefUnit=1\r\nSave Folder=/data/glucose files\r\n"
              "[Internet]\r\nFTP PW=s3cret-pass\r\n[DateFormat]\r\nGraph=7\r\n");
    writeFile(home.filePath("default.Ini"), "[Patient Info]\r\nHypoLimit=60\r\n");
    // The file's bytes are kept from before the runs, to compare with at the end.
    const QByteArray before = [&] {
        QFile f(home.filePath("Orvex VEV.INI"));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();

    for (const bool json : {true, false}) {
        const CliResult r = runCli(home.path(), json ? QStringList{"settings", "--json"} : QStringList{"settings"});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        // Checked for both the plain and the JSON output, before the plain run skips the rest.
        EXPECT_FALSE(r.out.contains("s3cret")) << r.out.toStdString();
        if (!json)
            continue;
        const QJsonObject doc = QJsonDocument::fromJson(r.out.toUtf8()).object();
        for (const char *key :
             {"hypo_limit", "hyper_limit", "upper_target", "lower_target", "default_graph", "default_time",
              "default_day", "graph_hypo", "graph_hyper", "graph_max", "graph_min", "graph_target",
              "graph_deviation", "trend_print_day", "trend_print_week", "trend_print_period", "dot_print_day",
              "dot_print_week", "dot_print_period", "pie_print_all", "pie_print_working",
              "pie_print_non_working", "page_layout", "printer_index", "auto_print", "date_format", "user_type",
              "language", "time_format", "display_unit", "auto_save", "save_folder", "identify_code",
              "transfer_kind", "ftp_host", "ftp_user", "mail_from", "mail_to", "mail_subject", "mail_message",
              "transfer_folder", "fhir_identifier_system", "date_pattern", "time_pattern", "ftp_password_stored"})
            EXPECT_TRUE(doc.contains(key)) << key;
        // The list above has 45 names, so this also rules out any further key. A new field has to
        // be added to the list and counted here.
        EXPECT_EQ(doc.size(), 45);
        EXPECT_EQ(doc["identify_code"].toString(), "AB1");
        EXPECT_EQ(doc["display_unit"].toInt(), 1);
        // The limit is stored as 60 but reported in the display unit, which is 1 here: 60 / 18.01
        // is about 3.33.
        EXPECT_NEAR(doc["hypo_limit"].toDouble(), 60 / 18.01, 1e-6);
        EXPECT_EQ(doc["save_folder"].toString(), "/data/glucose files");
        // Graph=7 selects the same pattern that the readings command uses without a settings file.
        EXPECT_EQ(doc["date_pattern"].toString(), "yyyy-MM-dd");
        EXPECT_TRUE(doc["ftp_password_stored"].toBool());
    }
    // Reading changes nothing on disk.
    QFile f(home.filePath("Orvex VEV.INI"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

// A relative --home is taken from the working folder once, for the program's
// default folders and for relative folders in its settings alike.
TEST_F(Cli, ARelativeHomeIsTheFolderItNamesFromWhereTheCommandRuns)
{
    ASSERT_TRUE(QDir(home.path()).mkpath("h"));
    const QString h = home.filePath("h");
    const struct
    {
        const char *settings;
        QString saveFolder;
        QString transferFolder;
    } cases[] = {
        {"", h + "/Data Files", h + "/User Files"},
        {"[System]\r\nSave Folder=data\r\n[Internet]\r\nFile Path=out\r\n", h + "/data", h + "/out"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.settings);
        writeFile(h + "/Orvex VEV.INI", c.settings);
        // The process is started directly because runCli does not set a working folder, and the
        // relative name h only has a meaning from there.
        QProcess process;
        process.setWorkingDirectory(home.path());
        process.start(QStringLiteral(GLUCALOG_DIST_DIR "/glucalog-cli"), {"--home", "h", "settings", "--json"});
        ASSERT_TRUE(process.waitForFinished(20000));
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        const QJsonObject doc = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
        EXPECT_EQ(doc["save_folder"].toString(), c.saveFolder);
        EXPECT_EQ(doc["transfer_folder"].toString(), c.transferFolder);
    }
}
