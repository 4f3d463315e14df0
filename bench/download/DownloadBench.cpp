// A download of 500 readings through glucalog-cli from metersim at the pace of
// the real line (38400 baud), against the floor: the wire time of the same
// bytes, both directions, 10 bits a byte. metersim measures on its side of the
// line: the download from the start reply to the end frame (the port search
// before it is not part of it), and each reply from the last byte of the
// meter's frame to the first byte of the answer.
//
// What the line and the program take is the wire time plus the replies; the
// rest of the measured time is the simulated meter's own (its turnaround and
// the lateness of its paced writes), shown but not counted. Each round also
// plays the same meter against a bare host that answers every frame at once
// and does nothing else: its replies show what the machine itself costs.
//
//   download [ROUNDS]     (3; the first round meets the patient for the first time)

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

// Plays the same simulated meter twice a round, first against the real program, then against a
// minimal responder inside this process, and turns the timing file each meter leaves into a Round.
// startMeter launches the simulator and reads its terminal's name, the host under test runs until
// the download is over, and stopMeter ends the simulator and parses the file, so these steps must
// keep that order. main pools the replies of the rounds for the medians and keeps the worst ratio
// of each host. A failed check ends the bench with exit code 1, while a missed goal is only
// printed.
constexpr int kReadings = 500;
constexpr double kBitsPerByte = 10;
constexpr double kBaud = 38400;
constexpr double kRatioGoal = 1.05;
// Milliseconds, while the measured replies are in microseconds: comparisons scale it to 2000. The
// bound is strict, so a reply of exactly 2000 us misses the goal.
constexpr double kReplyGoalMs = 2.0;

// One buffered stream shared by the printing code. Text can reach the terminal well after the
// round it describes, until the buffer is flushed.
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

[[noreturn]] void fail(const QString &message)
{
    std::fprintf(stderr, "download bench: %s\n", qPrintable(message));
    std::exit(1);
}

void copyInto(const QString &file, const QString &folder)
{
    // The macro must be a string literal, as it is joined with the slash at compile time.
    // QFile::copy refuses to overwrite, so the folder must not hold the file yet.
    if (!QFile::copy(QStringLiteral(GLUCALOG_DIST_DIR "/") + file, folder + QLatin1Char('/') + file))
        fail(QStringLiteral("cannot copy %1 into %2").arg(file, folder));
}

// A program folder of its own: the installation's files and its identify code.
void makeProgramFolder(const QString &home)
{
    copyInto(QStringLiteral("English.lng"), home);
    copyInto(QStringLiteral("default.Ini"), home);
    QDir(home).mkpath(QStringLiteral("Data Files"));
    QDir(home).mkpath(QStringLiteral("User Files"));
    // The same code is given to metersim as --code in startMeter; change both together.
    QFile ini(home + QStringLiteral("/Orvex VEV.INI"));
    if (!ini.open(QIODevice::WriteOnly) || ini.write("[system]\r\nHID=GLC\r\n") < 0)
        fail(QStringLiteral("cannot write the settings"));
}

// The figures of one download, filled by stopMeter. A default Round has a wire time of 0, by which
// ratio() divides, so ask for the ratio only after parsing.
struct Round
{
    double seconds = 0;
    long long meterBytes = 0;
    long long hostBytes = 0;
    std::vector<double> repliesUs; // the header's, then one per reading

    // 3840 bytes in both directions together are 38400 bits, which is 1 second on the line.
    double wireSeconds() const { return double(meterBytes + hostBytes) * kBitsPerByte / kBaud; }
    double replySeconds() const
    {
        double sum = 0;
        for (double us : repliesUs)
            sum += us / 1e6;
        return sum;
    }
    double hostSeconds() const { return wireSeconds() + replySeconds(); }
    // Equal to 1 plus replies over wire time: 10 s of wire and 0.5 s of replies give 1.05, just
    // within the goal.
    double ratio() const { return hostSeconds() / wireSeconds(); }
};

// Starts the meter; returns its terminal.
QString startMeter(QProcess &meter, const QString &timingPath)
{
    // The number of readings asked for here is what stopMeter checks the timing file against.
    meter.start(QStringLiteral(GLUCALOG_METERSIM),
                {QStringLiteral("--generate"), QString::number(kReadings), QStringLiteral("--pace"),
                 QStringLiteral("--code"), QStringLiteral("GLC"), QStringLiteral("--id"),
                 QStringLiteral("1234-5678-9012-3456"), QStringLiteral("--timing"), timingPath});
    if (!meter.waitForStarted(5000))
        fail(QStringLiteral("metersim did not start: ") + meter.errorString());
    QElapsedTimer waited;
    waited.start();
    // A chunk of output need not hold a whole line, so this waits in slices until one is complete,
    // the process ends or 5 seconds pass. Without a line the name below comes out empty and fails
    // the /dev/ check.
    while (!meter.canReadLine() && meter.state() == QProcess::Running && waited.elapsed() < 5000)
        meter.waitForReadyRead(100);
    const QString pty = QString::fromLocal8Bit(meter.readLine().trimmed());
    if (!pty.startsWith(QLatin1String("/dev/")))
        fail(QStringLiteral("metersim gave no terminal: ") + QString::fromLocal8Bit(meter.readAllStandardError()));
    return pty;
}

Round stopMeter(QProcess &meter, const QString &timingPath)
{
    // The meter gets up to 3 seconds to exit before its file is opened. A file that is still
    // incomplete is caught by the check after the loop.
    meter.terminate();
    meter.waitForFinished(3000);

    QFile timing(timingPath);
    if (!timing.open(QIODevice::ReadOnly))
        fail(QStringLiteral("metersim wrote no timing"));
    Round round;
    bool done = false;
    // "reply 850" adds a reply of 850 us; "download 41.2 12000 3507" gives the seconds, the
    // meter's bytes and the host's bytes. Other lines, such as the empty piece after the last
    // newline, are skipped. File order is kept, because printRound takes the first reply as the
    // header's.
    for (const QByteArray &line : timing.readAll().split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        if (f.size() == 2 && f[0] == "reply") {
            round.repliesUs.push_back(f[1].toDouble());
        } else if (f.size() == 4 && f[0] == "download") {
            round.seconds = f[1].toDouble();
            round.meterBytes = f[2].toLongLong();
            round.hostBytes = f[3].toLongLong();
            done = true;
        }
    }
    // 500 readings and the header make 501 replies. The check also guarantees the non-empty lists
    // that front(), median and worst need later.
    if (!done || round.repliesUs.size() != size_t(kReadings + 1))
        fail(QStringLiteral("metersim's timing holds %1 replies and %2 download line")
                 .arg(round.repliesUs.size())
                 .arg(done ? QStringLiteral("a") : QStringLiteral("no")));
    return round;
}

Round programDownload(const QString &home, const QString &timingPath)
{
    QProcess meter;
    const QString pty = startMeter(meter, timingPath);
    QProcess cli;
    cli.start(QStringLiteral(GLUCALOG_DIST_DIR "/glucalog-cli"),
              {QStringLiteral("--home"), home, QStringLiteral("download"), QStringLiteral("--port"), pty,
               QStringLiteral("--wait"), QStringLiteral("10")});
    // A program that could not be started makes waitForFinished return false as well, so that case
    // ends here too.
    if (!cli.waitForFinished(60000) || cli.exitCode() != 0)
        fail(QStringLiteral("the download failed:\n") + QString::fromUtf8(cli.readAllStandardOutput())
             + QString::fromUtf8(cli.readAllStandardError()));
    return stopMeter(meter, timingPath);
}

// Answers hello with the start reply and every other frame but the end frame
// with the acknowledge, straight from the received bytes.
Round bareHostDownload(const QString &timingPath)
{
    // Both answers are seven bytes long, which the single sizeof kAck in the write below relies
    // on.
    static const char kStart[] = {0x53, 0x10, 0x04, 0x10, 0x40, 0x50, char(0xAA)};
    static const char kAck[] = {0x53, 0x10, 0x04, 0x10, 0x60, 0x70, char(0xAA)};

    QProcess meter;
    const QString pty = startMeter(meter, timingPath);
    // O_NOCTTY keeps the meter's terminal from becoming the controlling terminal of the bench.
    const int fd = ::open(pty.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    if (fd < 0)
        fail(QStringLiteral("cannot open ") + pty);
    termios t{};
    tcgetattr(fd, &t);
    // Raw mode turns off echo, line buffering and character translation. Otherwise the meter would
    // get its own bytes back, and reads could wait for a newline.
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);

    // Bytes received but not yet used; a read can end in the middle of a frame.
    QByteArray pending;
    bool ended = false;
    while (!ended) {
        pollfd pfd{fd, POLLIN, 0};
        // The 5 seconds start anew with each wait, so they limit a silence and not the whole
        // download.
        if (::poll(&pfd, 1, 5000) <= 0)
            fail(QStringLiteral("the meter went quiet before its end frame"));
        char buffer[256];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            fail(QStringLiteral("the meter hung up"));
        pending.append(buffer, int(n));
        // One read can bring several frames. Each complete one is handled before the next poll,
        // which would otherwise wait while an answer is still owed.
        for (;;) {
            const qsizetype start = pending.indexOf("\x53\x20");
            if (start < 0) {
                // A last 0x53 may be the first half of a split frame start, so it is kept;
                // everything else without a start is dropped.
                pending = pending.endsWith('\x53') ? QByteArray("\x53") : QByteArray();
                break;
            }
            pending.remove(0, start);
            // The third byte counts what follows it: a 4 there means a frame of 7 bytes. Without
            // quint8 a length of 0x80 or more could turn negative. An incomplete frame stays in
            // pending for the next read.
            if (pending.size() < 3 || pending.size() < quint8(pending.at(2)) + 3)
                break;
            const QByteArray frame = pending.left(quint8(pending.at(2)) + 3);
            pending.remove(0, frame.size());
            // The end frame gets no answer, and bytes behind it are ignored.
            if (frame.at(3) == 0x10 && frame.at(4) == 0x70) {
                ended = true;
                break;
            }
            const bool hello = frame.at(3) == 0x10 && frame.at(4) == 0x30;
            if (::write(fd, hello ? kStart : kAck, sizeof kAck) != sizeof kAck)
                fail(QStringLiteral("cannot write to the meter"));
        }
    }
    ::close(fd);
    return stopMeter(meter, timingPath);
}

// Takes a copy because it sorts. An even count averages the middle two, so 1, 2, 3, 10 give 2.5;
// the list must not be empty.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double worst(const std::vector<double> &v)
{
    return *std::max_element(v.begin(), v.end());
}

// Uses >= where the verdict in main uses <, so the count is 0 exactly when the reply goal is met.
long overGoal(const std::vector<double> &repliesUs)
{
    return long(std::count_if(repliesUs.begin(), repliesUs.end(),
                              [](double us) { return us >= kReplyGoalMs * 1000; }));
}

QString ms(double us)
{
    return QString::number(us / 1000, 'f', 3) + QStringLiteral(" ms");
}

void printRound(const QString &who, const Round &r)
{
    // Leaves out the header's reply, so index 0 is reading 1, which is why the printed position
    // adds 1.
    const std::vector<double> readings(r.repliesUs.begin() + 1, r.repliesUs.end());
    const auto slowest = std::max_element(readings.begin(), readings.end());
    // The meter's own time is what remains of the measured time: 12.0 s measured with 10.5 s of
    // wire and replies leaves 1.5 s.
    out() << QStringLiteral("  %1 wire %2 s + replies %3 s = %4 s, ratio %5 (measured %6 s, the meter's own %7 s); "
                            "replies: header %8, readings median %9, worst %10 (reading %11)\n")
                 .arg(who, -10)
                 .arg(r.wireSeconds(), 0, 'f', 3)
                 .arg(r.replySeconds(), 0, 'f', 3)
                 .arg(r.hostSeconds(), 0, 'f', 3)
                 .arg(r.ratio(), 0, 'f', 3)
                 .arg(r.seconds, 0, 'f', 3)
                 .arg(r.seconds - r.hostSeconds(), 0, 'f', 3)
                 .arg(ms(r.repliesUs.front()), ms(median(readings)), ms(*slowest))
                 .arg(slowest - readings.begin() + 1);
}

const char *verdict(bool met)
{
    return met ? "goal met" : "goal missed";
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // atoi gives 0 for text that is no number, which then becomes 1 round, not the default 3.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;

    QTemporaryDir home;
    if (!home.isValid())
        fail(QStringLiteral("no temporary folder"));
    // Made once for all rounds: what the program stores in round 1 is still there in round 2, so
    // only the first round meets a new patient.
    makeProgramFolder(home.path());

    out() << "glucalog-cli download of " << kReadings << " readings from metersim --pace (38400 baud), "
          << "against a bare host on the same meter\n";
    std::vector<double> programReplies;
    std::vector<double> bareReplies;
    double worstRatio = 0;
    double bareWorstRatio = 0;
    for (int i = 1; i <= rounds; ++i) {
        // Each run has its own timing file, so a run that wrote none cannot be credited with an
        // earlier one's figures.
        const Round program = programDownload(home.path(), home.filePath(QStringLiteral("program-%1").arg(i)));
        const Round bare = bareHostDownload(home.filePath(QStringLiteral("bare-%1").arg(i)));
        out() << "round " << i << (i == 1 ? " (the patient is new)" : "") << ":\n";
        printRound(QStringLiteral("program:"), program);
        printRound(QStringLiteral("bare host:"), bare);
        programReplies.insert(programReplies.end(), program.repliesUs.begin(), program.repliesUs.end());
        bareReplies.insert(bareReplies.end(), bare.repliesUs.begin(), bare.repliesUs.end());
        // The worst round decides, so one slow download is not averaged away.
        worstRatio = std::max(worstRatio, program.ratio());
        bareWorstRatio = std::max(bareWorstRatio, bare.ratio());
    }

    out() << QStringLiteral("download against wire time: worst ratio %1 (goal <= %2; bare host %3): %4\n")
                 .arg(worstRatio, 0, 'f', 3)
                 .arg(kRatioGoal, 0, 'f', 2)
                 .arg(bareWorstRatio, 0, 'f', 3)
                 .arg(QLatin1String(verdict(worstRatio <= kRatioGoal)));
    // %5 stands in the text three times and is filled by a single argument. The bare host's
    // figures are for comparison only and do not affect the verdict.
    out() << QStringLiteral("reply time: median %1, worst %2, %3 of %4 at %5 ms or more (goal under %5 ms; "
                            "bare host: median %6, worst %7, %8 at %5 ms or more): %9\n")
                 .arg(ms(median(programReplies)), ms(worst(programReplies)))
                 .arg(overGoal(programReplies))
                 .arg(programReplies.size())
                 .arg(kReplyGoalMs, 0, 'f', 0)
                 .arg(ms(median(bareReplies)), ms(worst(bareReplies)))
                 .arg(overGoal(bareReplies))
                 .arg(QLatin1String(verdict(worst(programReplies) < kReplyGoalMs * 1000)));
    out().flush();
    return 0;
}
