// glucalog-cli given hostile inputs and outputs: a clear error and a non-zero
// exit, never an abort, a hang, a replaced device or a destroyed input.

#include "cli/CliRunner.h"
#include "support/FileBytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <sys/sysmacros.h>

using glucalog::test::CliResult;
using glucalog::test::fileBytes;
using glucalog::test::readingLines;
using glucalog::test::runCli;
using glucalog::test::writeFile;

namespace {

// Each test gets a fresh home with readable settings, the patient P1 and a good reading file, so
// that a refusal can be put down to the one thing the test changes.
class HostileCli : public ::testing::Test
{
protected:
    void SetUp() override
    {
        writeFile(home.filePath("Orvex VEV.INI"), "[system]\r\nSave Folder=" + home.filePath("data").toUtf8() + "\r\n");
        // The patient whose report the report and send commands make.
        ASSERT_TRUE(QDir(home.path()).mkpath("data/UserList"));
        writeFile(home.filePath("data/UserList/P1.Inf"), "[Patient Info]\r\nID=P1\r\nName=Ann\r\n");
        writeFile(readings(), readingLines(6));
    }
    QString readings() const { return home.filePath("s.csv"); }
    QString path(const char *name) const { return home.filePath(QLatin1String(name)); }
    QTemporaryDir home;
};

// Uses lstat, which does not follow links, so a link put in place of a file or device shows as a
// link. If the call fails, the zeroed struct makes the result 0.
mode_t fileType(const QString &path)
{
    struct stat st = {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_mode & S_IFMT;
}

void expectRefused(const CliResult &r, const QString &named, const char *reason)
{
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_NE(r.err.indexOf(named), -1) << r.err.toStdString();
    EXPECT_NE(r.err.indexOf(QLatin1String(reason)), -1) << r.err.toStdString();
}

} // namespace

// Every command over a reading file refuses endless, huge, pipe and folder
// inputs at once: no abort, no wait for a writer.
TEST_F(HostileCli, InputsThatAreNoReadingFileAreRefused)
{
    // No process opens the other end: a command that simply opened the pipe for reading would wait
    // for a writer that never comes.
    const QString fifo = path("pipe.csv");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    // 3LL << 30 is 3 GiB; the LL matters, as the shift would overflow an int. resize writes no
    // data, so a file system with sparse files spends next to no space on it. The inner block
    // closes the file before a command runs.
    const QString sparse = path("huge.csv");
    {
        QFile f(sparse);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(3LL << 30));
    }
    const QString folder = path("data");
    const struct
    {
        QString input;
        const char *reason;
    } inputs[] = {{QStringLiteral("/dev/zero"), "not a regular file"},
                  {sparse, "larger than 1 MiB"},
                  {fifo, "not a regular file"},
                  {folder, "Is a directory"}};
    // Six commands over four inputs make 24 runs. Some get extra options to complete their command
    // line, so that the input is what they stop on.
    for (const char *command : {"stats", "export", "readings", "trend", "pie", "report"}) {
        for (const auto &input : inputs) {
            SCOPED_TRACE(std::string(command) + " " + input.input.toStdString());
            QStringList args{QLatin1String(command), input.input};
            if (args.first() == QLatin1String("trend"))
                args << "--scale" << "24h";
            else if (args.first() == QLatin1String("pie"))
                args << "--days" << "all";
            else if (args.first() == QLatin1String("report"))
                args << "--pages";
            expectRefused(runCli(home.path(), args), input.input, input.reason);
        }
    }
}

// An output that is the input, under its own name or another, is refused and the input stays.
TEST_F(HostileCli, OutputThatIsAnInputIsRefused)
{
    const QByteArray before = fileBytes(readings());
    ASSERT_TRUE(QFile::link(readings(), path("link.csv")));
    // A symbolic link can be resolved to the input's path, but a hard link is an equal name for
    // the same file. Only the identity of the file, not its path, gives hard.csv away.
    ASSERT_EQ(::link(QFile::encodeName(readings()).constData(), QFile::encodeName(path("hard.csv")).constData()), 0);
    // default.Ini counts as an input too, though no command line names it as one: an output with
    // its path is refused with the same message.
    writeFile(path("default.Ini"), "[Patient Info]\r\nHypoLimit=60\r\n");
    const QByteArray patientFile = fileBytes(path("default.Ini"));
    // The output path has to be the last argument of each entry, because the loop takes
    // args.last() as the path the error must name. For link.csv that is the name as given, not the
    // file it leads to.
    const QList<QStringList> commands{
        {"export", readings(), "--out", readings()},
        {"export", readings(), "--out", path("link.csv")},
        {"export", readings(), "--out", path("hard.csv")},
        {"export", readings(), "--out", path("default.Ini")},
        {"report", readings(), "--patient", "P1", "--pdf", readings()},
        {"report", readings(), "--patient", "P1", "--pdf", path("link.csv")},
        {"report", readings(), "--patient", "P1", "--pdf", path("default.Ini")},
        {"fhir", readings(), "--patient", "P1", "--out", path("hard.csv")},
    };
    for (const QStringList &args : commands) {
        SCOPED_TRACE(args.join(' ').toStdString());
        expectRefused(runCli(home.path(), args), args.last(), "it is the input");
        // Checked after every run, since a write through either link would change the readings
        // themselves.
        EXPECT_EQ(fileBytes(readings()), before);
        EXPECT_EQ(fileBytes(path("default.Ini")), patientFile);
    }
    // Another file is written as before.
    EXPECT_EQ(runCli(home.path(), {"export", readings(), "--out", path("out.csv")}).exitCode, 0);
    EXPECT_TRUE(QFileInfo(path("out.csv")).size() > 0);
}

// A pipe, a device or a folder given as the output is refused and left as it was.
TEST_F(HostileCli, OutputsThatAreNoRegularFileAreRefused)
{
    const QString fifo = path("pipe.csv");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    QStringList targets{fifo, path("data")};
    const QString device = path("null");
    // Creating a device node takes a privilege that ordinary users lack, so the device joins the
    // targets only where mknod succeeds.
    if (::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        targets << device;
    for (const QString &target : targets) {
        const mode_t type = fileType(target);
        for (const char *option : {"--out", "--pdf"}) {
            SCOPED_TRACE(target.toStdString() + " " + option);
            const QStringList args = QLatin1String(option) == QLatin1String("--out")
                                         ? QStringList{"export", readings(), option, target}
                                         : QStringList{"report", readings(), "--patient", "P1", option, target};
            const CliResult r = runCli(home.path(), args);
            EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
            EXPECT_NE(r.err.indexOf(target), -1) << r.err.toStdString();
            // A writer that makes a new file and renames it over the target would leave a regular
            // file here; comparing with the type from before the run shows that.
            EXPECT_EQ(fileType(target), type);
        }
    }
}

// A full disk or /dev/full under standard output is an error, for every command that prints.
TEST_F(HostileCli, AnOutputThatWasNotWrittenGivesANonZeroExit)
{
    // Writes to /dev/full fail as on a full disk. Short output may wait in a buffer until it is
    // flushed, so the error can first show at the very end of a run.
    ASSERT_TRUE(QFile::exists("/dev/full"));
    const QList<QStringList> commands{
        {"export", readings()},           {"stats", readings()},
        {"stats", readings(), "--json"},  {"readings", readings()},
        {"readings", readings(), "--json"}, {"patients"},
        {"settings"},                     {"settings", "--json"},
        {"report", readings(), "--pages"}, {"trend", readings(), "--scale", "week", "--json"},
        {"pie", readings(), "--days", "all"}, {"fhir", readings(), "--patient", "P1"},
        {"--help"},
    };
    for (const QStringList &args : commands) {
        SCOPED_TRACE(args.join(' ').toStdString());
        // Started directly rather than through runCli, because standard output has to go to the
        // device.
        QProcess process;
        process.setStandardOutputFile(QStringLiteral("/dev/full"));
        process.start(QStringLiteral(GLUCALOG_DIST_DIR "/glucalog-cli"), QStringList{"--home", home.path()} + args);
        // Gives false after 20 seconds, so a command that hangs fails the test. The exit code
        // below means something only after a normal exit, which is why the status is checked as
        // well.
        ASSERT_TRUE(process.waitForFinished(20000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 1);
        EXPECT_NE(process.readAllStandardError().indexOf("Could not write the output"), -1);
    }
}

// Relative folders in the settings are the program folder's, wherever the
// command is started; an unset transfer folder, or a file in its place, is said so.
TEST_F(HostileCli, TransferAndSaveFoldersAreTakenAsTheProgramTakesThem)
{
    ASSERT_TRUE(QFile::copy(QStringLiteral(GLUCALOG_SOURCE_DIR "/resources/lang/English.lng"),
                            home.filePath("English.lng")));
    // Rewrites the settings with the given File Path and then runs send, so the cases differ in
    // nothing but the transfer folder. Save Folder stays relative throughout.
    const auto sendWith = [&](const QByteArray &transferFolder) {
        writeFile(home.filePath("Orvex VEV.INI"), "[System]\r\nSave Folder=data\r\n[Internet]\r\nSave Type=2\r\nFile Path="
                                                      + transferFolder + "\r\n");
        return runCli(home.path(), {"send", readings(), "--patient", "P1"});
    };
    ASSERT_TRUE(QDir(home.path()).mkpath("pictures"));
    // The relative name must lead to the folder inside home: send has to leave something in it,
    // and the settings listing has to give Save Folder as a full path under home.
    const CliResult relative = sendWith("pictures");
    EXPECT_EQ(relative.exitCode, 0) << relative.err.toStdString();
    EXPECT_FALSE(QDir(home.filePath("pictures")).isEmpty()) << relative.out.toStdString();
    const CliResult settings = runCli(home.path(), {"settings"});
    EXPECT_NE(settings.out.indexOf("save_folder: \"" + home.filePath("data") + "\""), -1) << settings.out.toStdString();

    const CliResult unset = sendWith("");
    EXPECT_EQ(unset.exitCode, 1);
    EXPECT_NE(unset.err.indexOf("The transfer folder is not set."), -1) << unset.err.toStdString();

    writeFile(home.filePath("a file"), "x");
    const CliResult file = sendWith(home.filePath("a file").toUtf8());
    EXPECT_EQ(file.exitCode, 1);
    EXPECT_NE(file.err.indexOf("The transfer folder \"" + home.filePath("a file") + "\" is not a folder."), -1)
        << file.err.toStdString();
}

namespace {

// What may stand where the settings file should be, none of which can be read.
struct UnreadableSettingsKind
{
    // Becomes part of the test name, so it must be unique among the kinds and made of characters
    // gtest accepts there, such as letters and digits.
    const char *name;
    // Creates the thing at the path and returns whether that worked. Nothing may stand there yet.
    std::function<bool(const QString &path)> make;
    const char *reason;
};

// LinkLoop points at its own file name, so following it comes back to the same link until the
// system gives up.
const UnreadableSettingsKind kUnreadableSettings[] = {
    {"Fifo", [](const QString &p) { return ::mkfifo(QFile::encodeName(p).constData(), 0644) == 0; },
     "not a regular file"},
    {"Folder", [](const QString &p) { return QDir().mkdir(p); }, "Is a directory"},
    {"LinkLoop", [](const QString &p) { return QFile::link(QFileInfo(p).fileName(), p); }, "symbolic links"},
    {"LinkToDevZero", [](const QString &p) { return QFile::link("/dev/zero", p); }, "not a regular file"},
    {"RandomBytes", [](const QString &p) {
         // The text begins like real settings, so only the bytes after it give it away. The length
         // is passed because a zero byte would otherwise end the string: 10 + 9 characters of text
         // and 4 further bytes make 23.
         QFile f(p);
         return f.open(QIODevice::WriteOnly) && f.write(QByteArray("[System]\r\nHID=GLC\r\n\x01\x9f\x00\xfe", 23)) == 23;
     }, "not a text file"},
    {"ThreeGigabytes", [](const QString &p) { QFile f(p); return f.open(QIODevice::WriteOnly) && f.resize(3LL << 30); },
     "larger than 1 MiB"},
};

// gtest finds this by the parameter's type and prints the name instead of the raw bytes of the
// struct.
void PrintTo(const UnreadableSettingsKind &kind, std::ostream *os) { *os << kind.name; }

// WithParamInterface adds GetParam to a fixture that already derives from ::testing::Test;
// TestWithParam would bring in a second Test base.
class UnreadableSettingsCli : public HostileCli, public ::testing::WithParamInterface<UnreadableSettingsKind>
{
protected:
    void SetUp() override
    {
        HostileCli::SetUp();
        settings = home.filePath("Orvex VEV.INI");
        // The base SetUp has written readable settings, and mkfifo, mkdir and link all fail on a
        // name that is taken.
        ASSERT_TRUE(QFile::remove(settings));
        ASSERT_TRUE(GetParam().make(settings)) << "cannot make one here";
    }

    void expectWarnedOnce(const CliResult &r)
    {
        // Counting the whole phrase shows that the file is neither passed over in silence nor
        // reported a second time within one run.
        const QString named = "Could not read \"" + settings + "\": ";
        EXPECT_EQ(r.err.count(named), 1) << r.err.toStdString();
        EXPECT_NE(r.err.indexOf(QLatin1String(GetParam().reason)), -1) << r.err.toStdString();
    }

    // Nothing was filed in the default folders the defaults name.
    void expectNothingFiled()
    {
        EXPECT_FALSE(QFileInfo::exists(home.filePath("Data Files")));
        // The pattern matches folder names with an underscore, so the UserList folder from SetUp
        // does not count.
        EXPECT_TRUE(QDir(home.filePath("data")).entryList({"*_*"}, QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    }

    QString settings;
};

} // namespace

// Every command names the file once, with why it cannot be read; a download
// is refused before any port is opened, as nothing it brought could be filed
// under the patient and in the folder the settings name.
TEST_P(UnreadableSettingsCli, AreNamedOnceAndADownloadIsRefused)
{
    // The exit code is left open here: what is tested is the single warning, not how each command
    // goes on.
    for (const QStringList &command : {QStringList{"settings"}, QStringList{"patients"}, QStringList{"readings", readings()},
                                       QStringList{"report", readings(), "--patient", "P1", "--pdf", path("r.pdf")}}) {
        SCOPED_TRACE(command.join(' ').toStdString());
        expectWarnedOnce(runCli(home.path(), command));
    }

    // The port does not exist, so the message shows the order of the checks: had the port been
    // tried first, the error would be about the serial port.
    const CliResult download = runCli(home.path(), {"download", "--port", path("no-such-tty"), "--wait", "5"});
    EXPECT_EQ(download.exitCode, 1);
    expectWarnedOnce(download);
    EXPECT_NE(download.err.indexOf("No readings are saved while the settings cannot be read"), -1)
        << download.err.toStdString();
    EXPECT_EQ(download.err.indexOf("There is no serial port"), -1) << "the port came first";
    EXPECT_TRUE(download.out.isEmpty()) << download.out.toStdString();
    expectNothingFiled();
}

// Runs the test once for each kind and ends the test name with the kind's name, such as Fifo.
INSTANTIATE_TEST_SUITE_P(Kinds, UnreadableSettingsCli, ::testing::ValuesIn(kUnreadableSettings),
                         [](const auto &info) { return std::string(info.param.name); });

// As an ordinary user meets a settings file he may not read.
TEST_F(HostileCli, ASettingsFileWithoutReadPermissionIsNamedAndRefusesADownload)
{
    const QString settings = home.filePath("Orvex VEV.INI");
    ASSERT_TRUE(QFile::setPermissions(settings, {}));
    const CliResult listing = runCli(home.path(), {"settings"}, 20000, true);
    // Root, for one, reads a file whatever its mode. Without a warning the file was readable after
    // all, so the test is skipped instead of failing.
    if (listing.err.isEmpty())
        GTEST_SKIP() << "this system lets the command read past file modes";
    const QString named = "Could not read \"" + settings + "\": Permission denied";
    EXPECT_EQ(listing.err.count(named), 1) << listing.err.toStdString();
    const CliResult download = runCli(home.path(), {"download", "--port", path("no-such-tty")}, 20000, true);
    EXPECT_EQ(download.exitCode, 1);
    EXPECT_NE(download.err.indexOf("No readings are saved"), -1) << download.err.toStdString();
}

// A patient file that names no patient is never taken for one: the listing
// leaves it out and names it, a command for its identifier stops naming it.
TEST_F(HostileCli, APatientFileThatNamesNoPatientIsRefusedNamingIt)
{
    const struct
    {
        const char *id;
        // P2's content is built with an explicit length, as it has a zero byte that would end a
        // plain string. P3 is good text, but has a Name and no ID.
        QByteArray content;
        const char *reason;
    } cases[] = {
        {"P2", QByteArray("\x8f\x01\x00[Patient Info]\xff\x13ID=P2", 21), "it is not a text file"},
        {"P3", "[Patient Info]\r\nName=Bea\r\n", "is not a patient file"},
    };
    for (const auto &c : cases)
        writeFile(home.filePath(QStringLiteral("data/UserList/%1.Inf").arg(QLatin1String(c.id))), c.content);

    const CliResult listing = runCli(home.path(), {"patients", "--json"});
    // Files that cannot be used do not fail the listing: P1 is still printed and the exit code
    // stays 0.
    EXPECT_EQ(listing.exitCode, 0) << listing.err.toStdString();
    EXPECT_NE(listing.out.indexOf("\"P1\""), -1) << listing.out.toStdString();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        const QString file = home.filePath(QStringLiteral("data/UserList/%1.Inf").arg(QLatin1String(c.id)));
        EXPECT_EQ(listing.out.indexOf(QStringLiteral("\"%1\"").arg(QLatin1String(c.id))), -1) << listing.out.toStdString();
        EXPECT_NE(listing.err.indexOf(file), -1) << listing.err.toStdString();
        // Asking for the patient is stricter than listing: here the bad file ends the command with
        // exit code 1.
        const CliResult trend = runCli(home.path(), {"trend", readings(), "--scale", "24h", "--patient", c.id});
        expectRefused(trend, file, c.reason);
    }
}
