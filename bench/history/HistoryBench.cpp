// A patient's history against the floor: a bare parse of the same reading files
// into reading sets. The history reads every file of the folder, merges them
// (each reading once), and computes what the statistics page shows of it: the
// last three months beside the three before, and every month.
//
//   history [--keep DIR] [YEARS [ROUNDS]]     (10 5)
//
// --keep builds the folder in DIR once and reuses it on later runs (for
// profiling); without it a temporary folder is built and removed.

#include "charts/MonthlyStats.h"
#include "charts/PeriodComparison.h"
#include "store/InputFile.h"
#include "store/ReadingFile.h"
#include "store/ReadingHistory.h"
#include "support/MeterDownloads.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace glucalog;

namespace {

constexpr double kGoalSeconds = 0.3;

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

// Every file read and parsed as the logbook opens one; the readings counted so
// the work cannot be left out.
int bareParse(const QString &folder)
{
    int readings = 0;
    auto set = std::make_unique<ReadingSet>();
    for (const QString &name : QDir(folder).entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name)) {
        const QString path = joinPath(folder, name);
        readReadingBytes(*set, readInputFile(path, kReadingFileCap, QString()), path);
        readings += set->count;
    }
    return readings;
}

struct HistoryRun
{
    size_t readings = 0;
    size_t files = 0;
    int compared = 0;
    size_t months = 0;
};

HistoryRun openHistory(const QString &folder)
{
    const ReadingHistory history = readReadingHistory(folder);
    const Readings dated = history.dated();
    HistoryRun run{history.readings.size(), history.files.size(), 0, 0};
    if (dated.empty())
        return run;
    const ChartWindow window = historyWindow(std::nullopt, dated.back().takenAt, dated.back().takenAt);
    const PeriodComparison c = comparePeriods(dated, window, ChartThresholds{}, mealMinutes(TimeRecord{}));
    run.compared = c.compared ? c.current.stats->n : -1;
    run.months = monthlyFigures(dated, ChartThresholds{}).size();
    return run;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString keep;
    if (const qsizetype k = args.indexOf(QStringLiteral("--keep")); k >= 0 && k + 1 < args.size()) {
        keep = args.at(k + 1);
        args.remove(k, 2);
    }
    const int years = args.size() > 0 ? args.at(0).toInt() : 10;
    const int rounds = args.size() > 1 ? args.at(1).toInt() : 5;
    if (years < 1 || rounds < 1) {
        std::fprintf(stderr, "usage: history [--keep DIR] [YEARS [ROUNDS]]\n");
        return 2;
    }

    QTemporaryDir temporary;
    const QString folder = keep.isEmpty() ? temporary.path() : keep;
    if (!QDir().mkpath(folder))
        return 1;
    if (QDir(folder).entryList({QStringLiteral("*.csv")}, QDir::Files).isEmpty()) {
        // 8 readings a day, a download every 30 days of the 500 the meter keeps.
        const int days = years * 365 + years / 4;
        test::writeDownloads(test::meterDownloads(*dt::encode(2016, 1, 1), days, 8, 30), folder);
    }

    std::vector<double> bare;
    std::vector<double> full;
    HistoryRun run;
    int lines = 0;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        lines = bareParse(folder);
        bare.push_back(timer.nsecsElapsed() / 1e9);
        timer.restart();
        run = openHistory(folder);
        full.push_back(timer.nsecsElapsed() / 1e9);
    }
    const double floor = median(bare);
    const double history = median(full);
    out() << "files " << run.files << ", lines " << lines << ", readings after the merge " << run.readings
          << ", months " << run.months << ", readings in the last three months " << run.compared << '\n'
          << QStringLiteral("bare parse of the files   %1 s (median of %2)\n").arg(floor, 0, 'f', 4).arg(rounds)
          << QStringLiteral("history and its figures   %1 s, %2 times the bare parse\n")
                 .arg(history, 0, 'f', 4)
                 .arg(history / floor, 0, 'f', 2)
          << QStringLiteral("goal: under %1 s: %2\n").arg(kGoalSeconds).arg(history < kGoalSeconds ? "met" : "NOT met");
    out().flush();
    return 0;
}
