// glucalog-cli download, send-id and send-clock against metersim on a
// pseudo-terminal: what lands on disk, what is printed, and what the program
// put on the line.

#include "meter/DownloadSession.h"
#include "meter/MeterTestSupport.h"
#include "store/DateTime.h"
#include "store/Patient.h"
#include "store/ReadingFile.h"
#include "store/TextTable.h"
#include "views/PatientEditor.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

// Readable failures: gtest finds these through the argument's namespace.
[[maybe_unused]] static void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

using namespace glucalog;
using glucalog::test::recordAt;
using glucalog::test::with;

namespace {

// What the program sends once it has heard the meter's hello. The three replies here are compared
// as whole lines of hex, written the way run takes them from the metersim log, so spacing and
// upper case matter.
const std::string kStartReply = "53 10 04 10 40 50 AA";
const std::string kAckReply = "53 10 04 10 60 70 AA";
// Asks the meter to send a frame again. Before the last start reply run counts it as part of the
// hello exchange, after that it stays in frames.
const std::string kRepeatReply = "53 10 04 10 50 40 AA";

// The identifier of the meter that most tests download from, and with it the name of the patient's
// file. kOurMeter spells out the same value as a metersim argument, so the two must change
// together.
const QString kMeterId = QStringLiteral("1234-5678-9012-3456");
const QString kUnknownFolder = QStringLiteral("0000-0000-0000-0000_New User");

// Loads the table on the first call and keeps it until the process ends; the pointer is never
// deleted, so nothing depends on the order of destruction at exit. The texts come from the source
// tree, while SetUp gives the program the copy from the dist folder, so both must hold the same
// wording for the message checks to pass.
const TextTable &englishTexts()
{
    static TextTable *texts = [] {
        auto *t = new TextTable;
        t->loadFile(QStringLiteral(GLUCALOG_SOURCE_DIR "/resources/lang/English.lng"));
        return t;
    }();
    return *texts;
}

QString text(int line) { return englishTexts().text(line); }

// count readings over a few months, with values across the range and every
// mark a reading file can hold.
std::vector<ReadingRecord> sampleReadings(int count)
{
    // The readings depend on the index alone, so a test can send them and later compare the file
    // with the same list. Marks may combine: reading 17 is after meal (17 % 5 = 2) and control
    // solution (17 % 7 = 3), with the value 10 + 629 % 591 = 48.
    std::vector<ReadingRecord> out;
    const DateTime start = *dt::encode(2009, 1, 1, 6, 0);
    for (int i = 0; i < count; ++i) {
        ReadingRecord r;
        // Times count in days, so 0.29 is 417.6 minutes and the second term adds 0 to 59 minutes.
        // Reading 1 falls 424.6 minutes after the start, at 13:04:36. The added minutes fall back
        // by at most 53 from one reading to the next, so the times always rise and no two are
        // equal.
        r.takenAt = start + i * 0.29 + (i * 7 % 60) / 1440.0;
        // Gives 10 to 600, the values that are filed unchanged. 37 and 591 share no factor, so a
        // value would come back only after 591 readings, more than the 500 asked for here.
        r.value = static_cast<std::int16_t>(10 + (i * 37) % 591);
        r.beforeMeal = i % 5 == 1;
        r.afterMeal = i % 5 == 2;
        r.controlSolution = i % 7 == 3;
        r.expired = i % 11 == 4;
        // Runs last because it overrides the value and the meal marks set above. Reading 6 would
        // be 232 before a meal; it becomes 9 with the eating mark and no meal mark. Control
        // solution and expired stay as they were.
        if (i % 13 == 6) {
            r = with(r, [](ReadingRecord &e) { e.eating = 1; e.value = 9; e.beforeMeal = e.afterMeal = 0; });
        }
        out.push_back(r);
    }
    return out;
}

// Expected lines come from the library's own formatter, so a test that compares with them checks
// what came through the meter and not the layout of a line.
std::vector<std::string> linesOf(const std::vector<ReadingRecord> &records)
{
    std::vector<std::string> out;
    for (const ReadingRecord &r : records)
        out.push_back(formatReadingLine(r).toStdString());
    return out;
}

// Uses EXPECT because gtest's ASSERT macros return without a value and do not compile in a
// function that returns one. A file that does not open is reported and then read as empty.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

// Replaces whatever the file held. A failed ASSERT leaves only this function, so the caller goes
// on after it.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// Every file below folder with the given suffix, relative to folder, sorted.
QStringList filesUnder(const QString &folder, const QString &suffix)
{
    // The suffix is compared without regard to case, so \".inf\" finds both pat.Inf and the .Inf
    // files in UserList. Sorting makes the list comparable, since the iterator promises no order;
    // digits come before letters, which puts a patient's folder ahead of UserList.
    QStringList out;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(suffix, Qt::CaseInsensitive))
            out << QDir(folder).relativeFilePath(path);
    }
    out.sort();
    return out;
}

// What one run left behind. runCli fills the exit code and the two outputs; run adds the frames
// from the meter's log and the reading file, which stay empty when the program is run without
// metersim.
struct DownloadResult
{
    // Stays -1 if the meter never started or the program crashed, so it matches neither the 0 nor
    // the 1 the tests expect.
    int exitCode = -1;
    QString out;
    QString err;
    // What the program sent, frame by frame, in hex. The meter says hello every
    // 500 ms until it reads the start reply, so a hello that crossed our start
    // reply on the line is answered too: the replies up to the last start reply
    // are the hello exchange, the rest is what the tests compare.
    std::vector<std::string> hostFrames;
    // Start replies in the hello exchange. Tests ask for at least one and not for an exact number,
    // because it depends on how many hellos crossed on the line.
    int helloStarts = 0;
    // Repeat replies sent before the last start reply, that is, answers to a hello with a wrong
    // check.
    int helloRepeats = 0;
    // The host frames after the last start reply. If there was no start reply at all, it holds all
    // of them.
    std::vector<std::string> frames;
    QString readingFile; // the file the command reported writing
    std::vector<std::string> readingLines;

    // Attached to the checks so that a failure shows the whole run: exit code, both outputs and
    // the full list of host frames, hello exchange included.
    std::string dump() const
    {
        std::string s = "exit " + std::to_string(exitCode) + "\nstdout:\n" + out.toStdString() + "stderr:\n"
            + err.toStdString() + "host frames:\n";
        for (const std::string &f : hostFrames)
            s += "  " + f + "\n";
        return s;
    }
    // Counts in frames, not in hostFrames, so a repeat reply to a bad hello does not add to the
    // number.
    int count(const std::string &frame) const { return int(std::count(frames.begin(), frames.end(), frame)); }
};

// A program folder of the test's own, with the meter on a pseudo-terminal.
class MeterDownload : public ::testing::Test
{
protected:
    // A failed ASSERT here makes gtest skip the test body. The language file and the default
    // patient file come from the dist folder; the two data folders and the settings file are made
    // fresh for each test.
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid() && meterFiles.isValid());
        ASSERT_TRUE(QFile::copy(QStringLiteral(GLUCALOG_DIST_DIR "/English.lng"), home.filePath("English.lng")));
        ASSERT_TRUE(QFile::copy(QStringLiteral(GLUCALOG_DIST_DIR "/default.Ini"), home.filePath("default.Ini")));
        ASSERT_TRUE(QDir(home.path()).mkpath("Data Files"));
        ASSERT_TRUE(QDir(home.path()).mkpath("User Files"));
        settings("GLC");
    }

    // Writes the whole settings file anew, so a test can call it again to replace the code from
    // SetUp. It has to be called before run, because the program is started there.
    void settings(const QByteArray &identifyCode)
    {
        writeFile(home.filePath("Orvex VEV.INI"), "[system]\r\nHID=" + identifyCode + "\r\n");
    }

    // No save folder is named in the settings written above; this is the folder under the
    // program's home where the tests look for files.
    QString saveFolder() const { return home.filePath("Data Files"); }

    // A reading file for metersim --readings.
    QString meterFile(const std::vector<ReadingRecord> &records)
    {
        // The loop checks no limit, so a caller must stay within what a ReadingSet holds. The
        // largest list passed here has 500 readings.
        auto set = std::make_unique<ReadingSet>();
        for (const ReadingRecord &r : records)
            set->records[size_t(set->count++)] = r;
        // Gives each file a numbered folder of its own, so that two calls in one test do not meet
        // over the same name. The counter is raised here and read again in the next line, so the
        // order of the two matters.
        QDir(meterFiles.path()).mkpath(QString::number(++m_meterFiles));
        return writeReadingFile(*set, meterFiles.filePath(QString::number(m_meterFiles) + "/x.csv"), dt::now());
    }

    // Starts metersim with meterArgs, then runs glucalog-cli with command on its
    // terminal and stops the meter once the command is done.
    DownloadResult run(const QStringList &meterArgs, const QStringList &command = {"download"}, int waitSeconds = 5)
    {
        // The order is fixed: the meter must have named its terminal before the program can be
        // given a port, and it must have stopped before its log is read.
        DownloadResult r;
        // A test may call run several times; the number keeps the frames of one run out of the
        // next one's log.
        const QString log = meterFiles.filePath(QStringLiteral("host-%1.log").arg(++m_runs));
        QProcess meter;
        meter.start(QStringLiteral(GLUCALOG_METERSIM), QStringList(meterArgs) << "--log" << log);
        if (!meter.waitForStarted(5000)) {
            ADD_FAILURE() << "metersim did not start: " << meter.errorString().toStdString();
            return r;
        }
        QElapsedTimer waited;
        waited.start();
        // Waits for one full line in steps of 100 ms, for 5 seconds at most, and gives up early if
        // metersim has ended, so a bad argument does not cost the whole wait.
        while (!meter.canReadLine() && meter.state() == QProcess::Running && waited.elapsed() < 5000)
            meter.waitForReadyRead(100);
        // The first line metersim prints is the path of its terminal. Anything else, an empty line
        // after the time ran out included, is reported below together with its error output.
        const QString pty = QString::fromLocal8Bit(meter.readLine().trimmed());
        if (!pty.startsWith("/dev/")) {
            ADD_FAILURE() << "metersim's first line: " << pty.toStdString() << "\n"
                          << meter.readAllStandardError().toStdString();
            return r;
        }

        // The port and the wait go after the command's own arguments, so a test passes only what
        // is special to it.
        r = runCli(QStringList(command) << "--port" << pty << "--wait" << QString::number(waitSeconds),
                   waitSeconds);
        // Asks metersim to end and kills it if it is still there after 3 seconds. That counts as a
        // failure, but the log is evaluated all the same.
        meter.terminate();
        if (!meter.waitForFinished(3000)) {
            meter.kill();
            meter.waitForFinished(3000);
            ADD_FAILURE() << "metersim did not stop";
        }

        for (const QByteArray &line : readAll(log).split('\n')) {
            // Drops the first field of a log line, up to the first space, and keeps the frame. A
            // line without a space is kept whole, since indexOf then gives -1 and mid starts at 0.
            if (!line.isEmpty())
                r.hostFrames.push_back(line.mid(line.indexOf(' ') + 1).toStdString());
        }
        // Searching backwards and taking base() gives the position just after the last start
        // reply. With start, start, ack, ack it points at the first ack: helloStarts becomes 2 and
        // frames holds two acks. With no start reply it is begin(), so both hello counters stay 0.
        const auto lastStart = std::find(r.hostFrames.rbegin(), r.hostFrames.rend(), kStartReply).base();
        for (auto f = r.hostFrames.begin(); f != lastStart; ++f) {
            r.helloStarts += *f == kStartReply;
            r.helloRepeats += *f == kRepeatReply;
        }
        r.frames.assign(lastStart, r.hostFrames.end());
        // The command prints the path of its file last. Trimming first is needed, or the final
        // line break would make the last section empty.
        const QString last = r.out.trimmed().section('\n', -1);
        // All three conditions must hold, so a failed run, a run without readings and a command
        // that files nothing leave readingFile and readingLines empty.
        if (r.exitCode == 0 && last.endsWith(".csv") && QFileInfo(last).isFile()) {
            r.readingFile = last;
            // Splits at the line feed and cuts a carriage return from the end, so the lines
            // compare equal to what linesOf builds. The empty piece after the last line break is
            // skipped.
            for (const QByteArray &line : readAll(last).split('\n')) {
                if (!line.isEmpty())
                    r.readingLines.push_back(line.chopped(line.endsWith('\r') ? 1 : 0).toStdString());
            }
        }
        return r;
    }

    // Runs the program alone, without a meter. Tests call it directly for commands that need no
    // port or when they bring their own. The home folder goes ahead of the command so that the
    // test's files are used.
    DownloadResult runCli(const QStringList &args, int waitSeconds)
    {
        QProcess cli;
        cli.start(QStringLiteral(GLUCALOG_DIST_DIR "/glucalog-cli"), QStringList{"--home", home.path()} + args);
        // The program gets 20 seconds beyond its own wait for the meter, so with a wait of 5 the
        // limit is 25. It should end by itself long before that.
        EXPECT_TRUE(cli.waitForFinished((waitSeconds + 20) * 1000)) << "glucalog-cli did not end";
        DownloadResult r;
        // A crash becomes -1, which keeps it apart from an error the program reports with exit
        // code 1.
        r.exitCode = cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
        r.out = QString::fromUtf8(cli.readAllStandardOutput());
        r.err = QString::fromUtf8(cli.readAllStandardError());
        return r;
    }

    // The patient folder the reading file went into.
    QString folderOf(const DownloadResult &r) const
    {
        // Takes the path twice, first to leave the file name and then to keep the last folder:
        // from Data Files/X_Noname/a.csv it gives X_Noname.
        return QFileInfo(QFileInfo(r.readingFile).path()).fileName();
    }

    // Reads the patient back from disk. A missing file gives a marker text instead of an error, so
    // the comparison in the test fails and shows what was missing.
    QString storedName(const QString &id) const
    {
        UserRecord record;
        if (!readPatient(record, patientFilePath(saveFolder(), id), false))
            return QStringLiteral("<no patient file>");
        return record.name;
    }

    // The program's home. Both folders are removed when the fixture is destroyed, so nothing
    // carries over between tests.
    QTemporaryDir home;
    // Holds the meter's input and its logs outside the program's home, so listings of the save
    // folder show no files of the test's own.
    QTemporaryDir meterFiles;

private:
    int m_runs = 0;
    int m_meterFiles = 0;
};

// ---- Readings ----------------------------------------------------------------

struct CountCase
{
    // Also becomes the end of the test's name, so it may hold only letters, digits and
    // underscores.
    const char *name;
    int count;
};

// Without it gtest would print the struct as raw bytes in its messages. It is found through the
// argument's namespace, so it must stand in the same one as the struct.
void PrintTo(const CountCase &c, std::ostream *os) { *os << c.name; }

class DownloadCounts : public MeterDownload, public ::testing::WithParamInterface<CountCase> {};

// Sends the same list through the meter that it later expects in the file. The code matches the
// one from SetUp and an identifier is given, so the readings belong to a known patient.
TEST_P(DownloadCounts, TheFileHoldsWhatTheMeterHolds)
{
    const std::vector<ReadingRecord> records = sampleReadings(GetParam().count);
    const DownloadResult r = run({"--readings", meterFile(records), "--code", "GLC", "--id", kMeterId});
    ASSERT_EQ(r.exitCode, 0) << r.dump();
    if (GetParam().count == 0) {
        // No file of no readings: it would have no period to be named by.
        EXPECT_TRUE(r.readingFile.isEmpty()) << r.dump();
        EXPECT_TRUE(r.out.contains("The meter holds no readings.")) << r.dump();
        // The patient is stored even though there is nothing to file.
        EXPECT_EQ(storedName(kMeterId), "Noname");
    } else {
        EXPECT_EQ(folderOf(r), kMeterId + "_Noname");
        EXPECT_EQ(r.readingLines, linesOf(records));
    }
    // The header and each reading are answered once, the end frame not at all.
    EXPECT_GE(r.helloStarts, 1) << r.dump();
    EXPECT_EQ(r.helloRepeats, 0) << r.dump();
    // Compares the whole list, so a missing, extra or different frame fails: 501 acks for 500
    // readings and a single one, for the header, when there are none.
    EXPECT_EQ(r.frames, std::vector<std::string>(size_t(GetParam().count) + 1, kAckReply)) << r.dump();
    EXPECT_FALSE(r.out.contains("not stored")) << r.dump();
}

INSTANTIATE_TEST_SUITE_P(Cli, DownloadCounts,
                         ::testing::Values(CountCase{"None", 0}, CountCase{"One", 1}, CountCase{"Thirty", 30},
                                           CountCase{"Full", 500}),
                         [](const auto &info) { return std::string(info.param.name); });

// Downloads 500 and then 501 readings and expects the same 500 in both files. Both runs share one
// save folder, but each result is read from the path its own output names.
TEST_F(MeterDownload, AReadingPastTheFirst500IsNotStoredAndTheUserIsTold)
{
    const DownloadResult full = run({"--generate", "500"});
    ASSERT_EQ(full.exitCode, 0) << full.dump();
    // Makes sure the basis of the comparison is complete; otherwise two files that are short in
    // the same way would pass.
    ASSERT_EQ(full.readingLines.size(), 500u);

    const DownloadResult over = run({"--generate", "501"});
    ASSERT_EQ(over.exitCode, 0) << over.dump();
    // The meter spreads its readings over the same four weeks whatever their
    // number, so only the times differ between the two.
    const auto withoutTimes = [](const std::vector<std::string> &lines) {
        // Cuts the first 16 characters, the room taken by a date and time to the minute such as
        // 2009-03-15 14:30, and keeps value and marks.
        std::vector<std::string> out;
        for (const std::string &line : lines)
            out.push_back(line.substr(16));
        return out;
    };
    EXPECT_EQ(withoutTimes(over.readingLines), withoutTimes(full.readingLines));
    EXPECT_TRUE(over.out.contains(readingsNotStoredMessage(1))) << over.dump();
    // The meter still got its answer to reading 501 and went on to its end frame.
    EXPECT_EQ(over.count(kAckReply), 502) << over.dump();
}

// Sends all cases in one download and compares line by line. The cases are not in order of time
// (14:30 comes before 07:00), so the check also shows that the file keeps the order of the meter.
TEST_F(MeterDownload, EveryMarkAndTheValueLimitsComeThroughTheMeter)
{
    const struct
    {
        const char *name;
        // What the meter is given, next to what the file must hold. They differ only outside 10 to
        // 600: 0 and 5 are filed as 9, and 999 as 601.
        ReadingRecord sent;
        ReadingRecord filed;
    } cases[] = {
        {"plain", recordAt("2009-03-15 14:30", 123), recordAt("2009-03-15 14:30", 123)},
        {"before meal", with(recordAt("2009-03-15 07:00", 95), [](auto &r) { r.beforeMeal = 1; }),
         with(recordAt("2009-03-15 07:00", 95), [](auto &r) { r.beforeMeal = 1; })},
        {"after meal", with(recordAt("2009-03-15 09:00", 180), [](auto &r) { r.afterMeal = 1; }),
         with(recordAt("2009-03-15 09:00", 180), [](auto &r) { r.afterMeal = 1; })},
        {"control solution", with(recordAt("2009-03-15 10:00", 110), [](auto &r) { r.controlSolution = 1; }),
         with(recordAt("2009-03-15 10:00", 110), [](auto &r) { r.controlSolution = 1; })},
        {"expired", with(recordAt("2009-03-15 11:00", 140), [](auto &r) { r.expired = 1; }),
         with(recordAt("2009-03-15 11:00", 140), [](auto &r) { r.expired = 1; })},
        {"eating", with(recordAt("2009-03-15 12:00", 9), [](auto &r) { r.eating = 1; }),
         with(recordAt("2009-03-15 12:00", 9), [](auto &r) { r.eating = 1; })},
        {"Lo", recordAt("2009-03-15 13:00", 5), recordAt("2009-03-15 13:00", 9)},
        {"zero", recordAt("2009-03-15 13:10", 0), recordAt("2009-03-15 13:10", 9)},
        {"lowest value", recordAt("2009-03-15 13:20", 10), recordAt("2009-03-15 13:20", 10)},
        {"highest value", recordAt("2009-03-15 13:30", 600), recordAt("2009-03-15 13:30", 600)},
        {"Hi", recordAt("2009-03-15 13:40", 601), recordAt("2009-03-15 13:40", 601)},
        {"above Hi", recordAt("2009-03-15 13:50", 999), recordAt("2009-03-15 13:50", 601)},
        {"before meal, expired", with(recordAt("2031-12-31 23:59", 77), [](auto &r) { r.beforeMeal = r.expired = 1; }),
         with(recordAt("2031-12-31 23:59", 77), [](auto &r) { r.beforeMeal = r.expired = 1; })},
    };
    std::vector<ReadingRecord> sent;
    std::vector<ReadingRecord> filed;
    for (const auto &c : cases) {
        sent.push_back(c.sent);
        filed.push_back(c.filed);
    }

    const DownloadResult r = run({"--readings", meterFile(sent)});
    ASSERT_EQ(r.exitCode, 0) << r.dump();
    // Must stop the test if the number is wrong, because the loop below reads readingLines by the
    // index of the case.
    ASSERT_EQ(r.readingLines.size(), std::size(cases)) << r.dump();
    const std::vector<std::string> expected = linesOf(filed);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(r.readingLines[i], expected[i]) << cases[i].name;
}

// ---- Line faults ---------------------------------------------------------------

struct LineFaultCase
{
    const char *name;
    QStringList meterArgs;
    // Whether the hello itself comes with a wrong check. It has a field of its own because those
    // repeat replies land in helloRepeats, and their number is not fixed.
    bool helloWrong;
    int repeatReplies; // one for each later frame that came with a wrong check
};

void PrintTo(const LineFaultCase &c, std::ostream *os) { *os << c.name; }

class LineFaults : public MeterDownload, public ::testing::WithParamInterface<LineFaultCase> {};

// The file must come out the same whatever happened on the line. The 13 acks are the header and 12
// readings, so a frame that was repeated or cut is still acknowledged just once.
TEST_P(LineFaults, GiveTheSameFileAsACleanLine)
{
    const std::vector<ReadingRecord> records = sampleReadings(12);
    const DownloadResult r = run(QStringList{"--readings", meterFile(records)} + GetParam().meterArgs);
    ASSERT_EQ(r.exitCode, 0) << r.dump();
    EXPECT_EQ(r.readingLines, linesOf(records));
    EXPECT_GE(r.helloStarts, 1) << r.dump();
    // Holds in both directions: a bad hello must be answered with a repeat reply, and a good one
    // must not.
    EXPECT_EQ(r.helloRepeats > 0, GetParam().helloWrong) << r.dump();
    EXPECT_EQ(r.count(kRepeatReply), GetParam().repeatReplies) << r.dump();
    EXPECT_EQ(r.count(kAckReply), 13) << r.dump();
    // Acks and repeat replies together account for all frames, so nothing else was sent.
    // WrongChecks gives 13 + 5 = 18.
    EXPECT_EQ(r.frames.size(), size_t(13 + GetParam().repeatReplies)) << r.dump();
}

// The expected repeats follow from the arguments. WrongChecks names six frames, but the hello
// counts separately, which leaves header, 1, 7, 12 and end: 5. AllTogether names header and 5, so
// 2. Split frames and garbage alone must cause no repeat reply.
INSTANTIATE_TEST_SUITE_P(
    Cli, LineFaults,
    ::testing::Values(LineFaultCase{"WrongChecks", {"--bad-check", "hello,header,1,7,12,end"}, true, 5},
                      LineFaultCase{"SplitFrames", {"--split", "3:2"}, false, 0},
                      LineFaultCase{"Garbage", {"--garbage"}, false, 0},
                      // The host drops each half frame; the meter's timeout sends it again, the end frame too.
                      LineFaultCase{"CutFrames", {"--cut", "header,4,end"}, false, 0},
                      LineFaultCase{"AllTogether", {"--bad-check", "header,5", "--split", "4:1", "--garbage"}, false,
                                    2}),
    [](const auto &info) { return std::string(info.param.name); });

// Eight readings and the header make 9 acks, so the pause must lead to neither a lost nor a
// doubled answer.
TEST_F(MeterDownload, APauseMidTransferThatEndsGivesTheWholeFile)
{
    const std::vector<ReadingRecord> records = sampleReadings(8);
    const DownloadResult r = run({"--readings", meterFile(records), "--pause-after", "4:0.8"});
    ASSERT_EQ(r.exitCode, 0) << r.dump();
    EXPECT_EQ(r.readingLines, linesOf(records));
    EXPECT_EQ(r.count(kAckReply), 9) << r.dump();
    // The silence watch went off meanwhile and the port was found ready again.
    EXPECT_GT(r.out.lastIndexOf(text(TextLine::Ready)), r.out.indexOf(text(TextLine::Connecting))) << r.dump();
}

// The meter holds 10 readings and hangs up after 3. The part that arrived must not be filed, since
// a short file would look like a whole download.
TEST_F(MeterDownload, AHangUpMidTransferSavesNothing)
{
    const DownloadResult r = run({"--generate", "10", "--hangup-after", "3"});
    EXPECT_EQ(r.exitCode, 1) << r.dump();
    EXPECT_TRUE(r.err.contains("nothing was saved")) << r.dump();
    EXPECT_EQ(filesUnder(saveFolder(), ".csv"), QStringList()) << r.dump();
}

// Three ways to get no meter, each with its own message and all with exit code 1. No metersim runs
// here, so runCli is called directly.
TEST_F(MeterDownload, NoMeterWithinTheWaitIsAnError)
{
    // A terminal nobody speaks on.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    // The terminal can be opened by the program only after grantpt and unlockpt. The master stays
    // open until the end of the test, because its path stops working once it is closed.
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const QString silent = QString::fromLocal8Bit(ptsname(master));

    const struct
    {
        QString port;
        QString told;
    } cases[] = {
        {silent, "No meter answered on " + silent},
        {home.filePath("no-such-port"), "There is no serial port"},
        // A port that exists but does not open says why, rather than blaming the meter.
        {home.filePath("English.lng"), home.filePath("English.lng") + " could not be opened: "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.port.toStdString());
        // The wait is given twice: as an argument for the program, and as a number from which
        // runCli works out its own time limit.
        const DownloadResult r = runCli({"download", "--port", c.port, "--wait", "1"}, 1);
        EXPECT_EQ(r.exitCode, 1) << r.dump();
        EXPECT_TRUE(r.err.contains(c.told)) << r.dump();
    }
    EXPECT_EQ(filesUnder(saveFolder(), ".csv"), QStringList());
    ::close(master);
}

// ---- Patient match -------------------------------------------------------------

struct PatientCase
{
    const char *name;
    // Written to the settings file as it stands; it may be empty.
    QByteArray identifyCodeSetting;
    QStringList meterArgs;
    // The expected folder name. The test also reads from its beginning whether the patient counts
    // as known.
    QString folder;
    bool unitMessage;
    bool codeMessage;
};

void PrintTo(const PatientCase &c, std::ostream *os) { *os << c.name; }

class PatientMatch : public MeterDownload, public ::testing::WithParamInterface<PatientCase> {};

// One body serves known and unknown patients. The readings are filed in both cases with exit code
// 0; a mismatch changes the folder and the messages, never whether they are kept.
TEST_P(PatientMatch, FilesTheReadingsUnderTheRightPatient)
{
    const PatientCase &c = GetParam();
    settings(c.identifyCodeSetting);
    const DownloadResult r = run(QStringList{"--generate", "3"} + c.meterArgs);
    ASSERT_EQ(r.exitCode, 0) << r.dump();
    EXPECT_EQ(folderOf(r), c.folder) << r.dump();
    EXPECT_EQ(r.readingLines.size(), 3u);
    EXPECT_EQ(r.out.contains(text(TextLine::UnitMismatch)), c.unitMessage) << r.dump();
    EXPECT_EQ(r.out.contains(text(TextLine::IdentifyCodeMismatch)), c.codeMessage) << r.dump();

    // Only a meter the installation knows brings its patient along, and only
    // that patient is stored; the unknown patient never is.
    const bool known = c.folder.startsWith(kMeterId);
    const QStringList patientFiles = filesUnder(saveFolder(), ".inf");
    if (known) {
        // A known patient is stored in two places, in the folder with the readings and under its
        // identifier in UserList.
        EXPECT_EQ(patientFiles, (QStringList{c.folder + "/pat.Inf", "UserList/" + kMeterId + ".Inf"}));
        EXPECT_EQ(storedName(kMeterId), "Noname");
    } else {
        EXPECT_EQ(patientFiles, QStringList());
    }
}

// A meter the installation knows: its code is the one SetUp writes and its identifier equals
// kMeterId.
const QStringList kOurMeter{"--code", "GLC", "--id", "1234-5678-9012-3456"};

// The patient is known only when the codes agree and the meter has an identifier. An empty setting
// matches no code, not even as a wildcard, and is reported as a mismatch. A missing identifier
// leads to the unknown folder without a message. The unit affects its own message and not the
// folder.
INSTANTIATE_TEST_SUITE_P(
    Cli, PatientMatch,
    ::testing::Values(
        PatientCase{"SameCodeAndIdentifier", "GLC", kOurMeter, "1234-5678-9012-3456_Noname", false, false},
        PatientCase{"OtherCode", "GLC", {"--code", "XYZ", "--id", "1234-5678-9012-3456"}, kUnknownFolder, false, true},
        PatientCase{"EmptyCodeSetting", "", kOurMeter, kUnknownFolder, false, true},
        PatientCase{"IdentifierUnset", "GLC", {"--code", "GLC"}, kUnknownFolder, false, false},
        PatientCase{"MmolMeter", "GLC", kOurMeter + QStringList{"--unit", "mmol"}, "1234-5678-9012-3456_Noname", true,
                    false},
        PatientCase{"MmolMeterOfOtherCode", "GLC", {"--code", "XYZ", "--id", "1234-5678-9012-3456", "--unit", "mmol"},
                    kUnknownFolder, true, true}),
    [](const auto &info) { return std::string(info.param.name); });

// Downloads, renames the patient as the editor does, and downloads again. The identifier alone
// must lead to the patient, since the meter knows nothing of the new name.
TEST_F(MeterDownload, TheNextDownloadFindsThePatientUnderTheNameItWasGiven)
{
    const DownloadResult first = run(QStringList{"--generate", "3"} + kOurMeter);
    ASSERT_EQ(first.exitCode, 0) << first.dump();
    ASSERT_EQ(folderOf(first), kMeterId + "_Noname");
    EXPECT_TRUE(first.out.contains("New patient stored")) << first.dump();

    // Renamed in the editor: the folder follows the name.
    UserRecord record;
    ASSERT_TRUE(readPatient(record, patientFilePath(saveFolder(), kMeterId), false));
    record.name = QStringLiteral("Anna");
    PatientPlaces places;
    places.saveFolder = saveFolder();
    places.defaultPatientFile = home.filePath("default.Ini");
    // Takes the identity from before the change, as the folder on disk still carries the old name.
    savePatientFiles(record, places, PatientIdentity{kMeterId, QStringLiteral("Noname")});

    const DownloadResult second = run(QStringList{"--generate", "6"} + kOurMeter);
    ASSERT_EQ(second.exitCode, 0) << second.dump();
    EXPECT_EQ(folderOf(second), kMeterId + "_Anna");
    EXPECT_FALSE(second.out.contains("New patient stored")) << second.dump();
    EXPECT_EQ(storedName(kMeterId), "Anna");
    // Only the file name can be used from here on: the path from the first run leads to a folder
    // that has been renamed.
    const QString firstFile = QFileInfo(first.readingFile).fileName();
    EXPECT_EQ(filesUnder(saveFolder(), ".csv"),
              (QStringList{kMeterId + "_Anna/" + firstFile,
                           kMeterId + "_Anna/" + QFileInfo(second.readingFile).fileName()}));
}

// Two meters of one patient over the same days, or one meter after a reading was
// deleted on it: a later download never replaces readings it does not hold.
TEST_F(MeterDownload, ALaterDownloadOfOtherReadingsOfThePeriodGoesToASecondFile)
{
    // Both lists begin on 1 March and end on 7 March but share no reading. The name is built from
    // the first and last day, so both downloads ask for the same file.
    const std::vector<ReadingRecord> firstMeter{recordAt("2009-03-01 08:00", 100), recordAt("2009-03-04 12:00", 140),
                                                recordAt("2009-03-07 20:00", 180)};
    const std::vector<ReadingRecord> secondMeter{recordAt("2009-03-01 09:00", 95), recordAt("2009-03-07 21:00", 210)};
    // Written once and used for two runs, so the third download brings exactly the readings of the
    // first.
    const QString firstMeterFile = meterFile(firstMeter);
    const QString name = "20090301_20090307";
    const QString folder = kMeterId + "_Noname/";

    const DownloadResult first = run(QStringList{"--readings", firstMeterFile} + kOurMeter);
    ASSERT_EQ(first.exitCode, 0) << first.dump();
    EXPECT_EQ(QFileInfo(first.readingFile).fileName(), name + ".csv");
    // Taken before the second download, to show afterwards that the first file was not touched.
    const QByteArray firstFile = readAll(first.readingFile);

    const DownloadResult second = run(QStringList{"--readings", meterFile(secondMeter)} + kOurMeter);
    ASSERT_EQ(second.exitCode, 0) << second.dump();
    EXPECT_EQ(QFileInfo(second.readingFile).fileName(), name + "_2.csv");
    EXPECT_EQ(second.readingLines, linesOf(secondMeter));
    EXPECT_TRUE(second.out.contains(text(TextLine::SecondReadingFile).arg(name + "_2.csv"))) << second.dump();
    EXPECT_EQ(filesUnder(saveFolder(), ".csv"), (QStringList{folder + name + ".csv", folder + name + "_2.csv"}));
    EXPECT_EQ(readAll(first.readingFile), firstFile);

    // The first meter again holds every reading of its file: the file is replaced, nothing is said.
    const DownloadResult again = run(QStringList{"--readings", firstMeterFile} + kOurMeter);
    ASSERT_EQ(again.exitCode, 0) << again.dump();
    // The path is the first file's again and the number of files stays at two, so no third file
    // was made.
    EXPECT_EQ(again.readingFile, first.readingFile);
    EXPECT_FALSE(again.out.contains(text(TextLine::SecondReadingFile).arg(QString()))) << again.dump();
    EXPECT_EQ(filesUnder(saveFolder(), ".csv").size(), 2);

    // The patient list counts both files, and the CLI reads the second one.
    const DownloadResult patients = runCli({"patients", "--json"}, 5);
    EXPECT_TRUE(patients.out.contains("\"file_count\":2")) << patients.out.toStdString();
    const DownloadResult readings = runCli({"readings", second.readingFile}, 5);
    EXPECT_EQ(readings.exitCode, 0) << readings.dump();
    // 210 occurs in the second meter's readings and not in the first's, so it shows which file was
    // read.
    EXPECT_TRUE(readings.out.contains("210")) << readings.dump();
}

// ---- Meter commands ------------------------------------------------------------

TEST_F(MeterDownload, SendIdStoresThePatientThenWritesTheIdentifierIntoTheMeter)
{
    // The meter starts with another identifier, so the one being sent is a real change.
    const DownloadResult r = run({"--code", "GLC", "--id", "1111222233334444"},
                                 {"send-id", "--patient", kMeterId, "--name", "Anna"});
    ASSERT_EQ(r.exitCode, 0) << r.dump();
    EXPECT_GE(r.helloStarts, 1) << r.dump();
    EXPECT_EQ(r.frames, (std::vector<std::string>{
                            "53 10 16 40 47 4C 43 31 32 33 34 35 36 37 38 39 30 31 32 33 34 35 36 0E AA",
                            kAckReply}))
        << r.dump();
    // The places of the two messages in the output show the order: the patient is on disk before
    // the meter confirms. A message that is missing gives -1 and fails one of the checks.
    const qsizetype stored = r.out.indexOf("Patient stored: " + kMeterId + " Anna");
    const qsizetype confirmed = r.out.indexOf(text(TextLine::IdUpdateComplete));
    EXPECT_GE(stored, 0) << r.dump();
    EXPECT_GT(confirmed, stored) << r.dump();
    EXPECT_EQ(storedName(kMeterId), "Anna");
    EXPECT_TRUE(QFileInfo::exists(saveFolder() + "/" + kMeterId + "_Anna/pat.Inf"));
}

// Works in three steps on the same patient: stored as Anna while no meter answers, refused as
// Bert, then sent without a name. The later steps need the patient from the first.
TEST_F(MeterDownload, SendIdRefusesANameOtherThanTheStoredPatients)
{
    // The patient is stored before the meter is waited for, even when none comes.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const DownloadResult waited =
        runCli({"send-id", "--patient", kMeterId, "--name", "Anna", "--port", ptsname(master), "--wait", "1"}, 1);
    ::close(master);
    // The command fails for want of a meter, yet the patient remains stored.
    EXPECT_EQ(waited.exitCode, 1) << waited.dump();
    EXPECT_EQ(storedName(kMeterId), "Anna");

    const DownloadResult r = run({"--code", "GLC"}, {"send-id", "--patient", kMeterId, "--name", "Bert"});
    EXPECT_EQ(r.exitCode, 1) << r.dump();
    EXPECT_TRUE(r.err.contains(text(TextLine::IdentifierTaken))) << r.dump();
    // Looks at hostFrames and not at frames, so it also rules out a start reply: the name is
    // refused before anything goes to the meter.
    EXPECT_EQ(r.hostFrames, std::vector<std::string>()) << r.dump();
    EXPECT_EQ(storedName(kMeterId), "Anna");
    EXPECT_FALSE(QFileInfo::exists(saveFolder() + "/" + kMeterId + "_Bert"));

    // Without --name the stored patient is the one sent.
    const DownloadResult again = run({"--code", "GLC"}, {"send-id", "--patient", kMeterId});
    EXPECT_EQ(again.exitCode, 0) << again.dump();
    // One ack shows that the exchange with the meter was carried through this time.
    EXPECT_EQ(again.count(kAckReply), 1) << again.dump();
    EXPECT_EQ(storedName(kMeterId), "Anna");
}

// A fixed time is given with --at, so the expected frame is the same on every run and does not
// depend on the clock of the machine.
TEST_F(MeterDownload, SendClockWritesTheGivenMinuteIntoTheMeter)
{
    const DownloadResult r = run({"--generate", "4"}, {"send-clock", "--at", "2009-03-15 14:30:45"});
    ASSERT_EQ(r.exitCode, 0) << r.dump();
    EXPECT_GE(r.helloStarts, 1) << r.dump();
    EXPECT_EQ(r.frames,
              (std::vector<std::string>{"53 10 13 41 44 41 54 45 32 30 30 39 30 33 31 35 31 34 33 30 5F AA",
                                        kAckReply}))
        << r.dump();
    EXPECT_TRUE(r.out.contains(text(TextLine::ClockSet))) << r.dump();
    // A command run files no readings.
    EXPECT_EQ(filesUnder(saveFolder(), ".csv"), QStringList());
}

} // namespace
