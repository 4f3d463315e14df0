// metersim: a blood-glucose meter on a pseudo-terminal, for tests and demos.
// Run `metersim --help` for the options.

#include "store/DateTime.h"
#include "store/Errors.h"
#include "tools/metersim/MeterSim.h"
#include "tools/metersim/PseudoTerminal.h"
#include "tools/metersim/Readings.h"
#include "tools/metersim/SimOptions.h"

#include <QStringList>

#include <csignal>
#include <cstdio>
#include <stdexcept>

using namespace glucalog;
using namespace glucalog::metersim;

namespace {

// sig_atomic_t is a type a handler may write while the main flow reads it. It is never set back to
// 0, and run() takes it by reference, so it sees the change.
volatile std::sig_atomic_t g_stop = 0;

void onStopSignal(int)
{
    g_stop = 1;
}

} // namespace

int main(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);

    SimOptions options;
    try {
        options = parseOptions(args);
    } catch (const std::invalid_argument &e) {
        std::fprintf(stderr, "metersim: %s\nTry metersim --help.\n", e.what());
        return 1;
    }
    if (options.help) {
        std::fputs(usageText(), stdout);
        return 0;
    }

    std::vector<ReadingRecord> readings;
    try {
        if (options.readingsFile.isEmpty()) {
            readings = generateReadings(options.generate, dt::now()); // ending today
        } else {
            int leftOut = 0;
            readings = loadReadings(options.readingsFile, leftOut);
            if (leftOut > 0)
                std::fprintf(stderr, "metersim: %d lines past the first 500 left out.\n", leftOut);
        }
    } catch (const GlucalogError &e) {
        std::fprintf(stderr, "metersim: %s\n", e.what());
        return 1;
    }

    std::FILE *log = nullptr;
    if (!options.logFile.isEmpty()) {
        // Mode "w" empties an existing file. The options and readings have been accepted by now,
        // so a mistake in them leaves an older log as it was.
        log = std::fopen(options.logFile.toLocal8Bit().constData(), "w");
        if (!log) {
            std::perror(("metersim: " + options.logFile.toStdString()).c_str());
            return 1;
        }
    }

    std::FILE *timing = nullptr;
    if (!options.timingFile.isEmpty()) {
        timing = std::fopen(options.timingFile.toLocal8Bit().constData(), "w");
        if (!timing) {
            std::perror(("metersim: " + options.timingFile.toStdString()).c_str());
            return 1;
        }
    }

    // The signals stay blocked except while waiting for the line, so a stop
    // never cuts a frame in half and is never missed between check and wait.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigset_t waitMask;
    sigprocmask(SIG_BLOCK, &stopSignals, &waitMask);
    // waitMask holds the mask from before the block. The parent may have started us with these
    // signals blocked, and then no wait would let a stop through, so both are taken out.
    sigdelset(&waitMask, SIGINT);
    sigdelset(&waitMask, SIGTERM);
    struct sigaction action{};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // A stop that came since the block is still pending and reaches this handler at the first
    // wait.
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    PseudoTerminal line;
    try {
        line = PseudoTerminal::open();
    } catch (const std::runtime_error &e) {
        std::fprintf(stderr, "metersim: no pseudo-terminal: %s\n", e.what());
        return 1;
    }
    std::printf("%s\n", line.slavePath.c_str());
    // Into a pipe stdout is fully buffered; without the flush a test reading the path would wait
    // while run() already plays.
    std::fflush(stdout);

    // The simulator keeps a reference to line and the bare file pointers, either of which may be
    // null. All three are therefore closed only after run() has returned.
    MeterSim sim(options, std::move(readings), line, log, timing);
    sim.run(g_stop, waitMask);

    // Does nothing if the pair is closed already, so it suits every way run() can end.
    line.close();
    if (log)
        std::fclose(log);
    if (timing)
        std::fclose(timing);
    return 0;
}
