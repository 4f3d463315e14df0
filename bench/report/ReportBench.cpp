// The report's picture export against its floor: a 500-reading report (22
// pages, single-block layout, everything ticked) written as JPEG pictures by
// the report screen, against drawing the 22 pages and a bare single-threaded
// libjpeg encode of the same finished bitmaps. The export draws and encodes on
// its workers (at most 4 pages in flight), so the floor is 1.15 x (draw +
// encode) / workers and the goal is the export at or under it. A second floor
// encodes and writes each page durably (write, flush to disk, rename), one by
// one. The PDF export of the same report is shown beside it.
//
//   report [ROUNDS]     (5; the best round of each counts)

#include "context/TMainDM.h"
#include "report/ui/ReportOutput.h"
#include "report/ui/ReportSources.h"
#include "report/ui/TfrmReport.h"
#include "shell/ui/AppShell.h"
#include "shell/ui/TfrmMain.h"
#include "ui/JpegCodec.h"
#include "views/ui/TfrmDataList.h"
#include "views/ui/TfrmNewUser.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <unistd.h>
#include <vector>

using namespace glucalog;

namespace {

constexpr int kReadings = 500;
constexpr int kPages = 22;
constexpr double kFloorShare = 1.15;

[[noreturn]] void fail(const QString &message)
{
    std::fprintf(stderr, "report bench: %s\n", qPrintable(message));
    std::exit(1);
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        fail(QStringLiteral("cannot write %1").arg(path));
}

// The file whole on disk before it takes its name.
void writeDurably(const QString &path, const QByteArray &bytes)
{
    const QByteArray temporary = QFile::encodeName(path + QStringLiteral(".tmp"));
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const bool written = fd >= 0 && ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size()
                         && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!written || ::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0)
        fail(QStringLiteral("cannot write %1").arg(path));
}

// The best of the rounds, in milliseconds.
double best(int rounds, const std::function<void()> &run)
{
    double fastest = std::numeric_limits<double>::max();
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        fastest = std::min(fastest, timer.nsecsElapsed() / 1e6);
    }
    return fastest;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    QTemporaryDir home;
    for (const char *name : {"English.lng", "resKR.rcc", "default.Ini"})
        if (!QFile::copy(QStringLiteral(GLUCALOG_DIST_DIR "/") + name, home.filePath(name)))
            fail(QStringLiteral("cannot copy %1").arg(name));
    const QString transfer = home.filePath("pictures");
    QDir().mkpath(transfer);
    write(home.filePath("Orvex VEV.INI"),
          "[System]\r\nSave Folder=" + home.filePath("data").toUtf8() + "\r\n[Print]\r\nPage=1\r\n[Internet]\r\nFile Path="
              + transfer.toUtf8() + "\r\n[Report]\r\nDeviation=1\r\nPie=1\r\nAverage=1\r\nLogBook=1\r\n");

    AppShell ctx(AppPaths{home.path(), AppPaths::mainProgramName()}, nullptr, [](const QString &) {});
    ctx.texts().loadLanguage(ctx.paths(), 0);
    ReadingSet &set = *ctx.mainDM->readingSet;
    for (int i = 0; i < kReadings; ++i) {
        set.records[size_t(i)].takenAt = *dt::encode(2009, 1, 1) + i * 0.3;
        set.records[size_t(i)].value = std::int16_t(60 + (i * 37) % 280);
        set.records[size_t(i)].afterMeal = i % 2;
    }
    set.count = kReadings;
    set.firstDateTime = set.records[0].takenAt;
    set.lastDateTime = set.records[kReadings - 1].takenAt;
    ctx.mainDM->takeDisplayPatterns();
    ctx.mainDM->session.refreshLogbook();
    ctx.mainDM->session.record().id = QStringLiteral("1234-5678-9012-3456");
    ctx.setPatient(QStringLiteral("1234-5678-9012-3456"), QStringLiteral("Noname"));
    TfrmReport &report = *ctx.screen<TfrmReport>();
    report.FormShow();
    if (report.pageCount() != kPages)
        fail(QStringLiteral("the report has %1 pages, not %2").arg(report.pageCount()).arg(kPages));

    // The same finished bitmaps the export encodes.
    const ReportJob job = programReportJob(ctx, report.reportChoices(), PageLayout::Single);
    std::vector<QImage> bitmaps(kPages);
    for (int page = 0; page < kPages; ++page)
        renderReportPicture(job, page, bitmaps[size_t(page)]);

    qint64 bytes = 0;
    const double encode = best(rounds, [&] {
        bytes = 0;
        for (const QImage &bitmap : bitmaps)
            bytes += encodeJpeg(bitmap, kReportJpegQuality).size();
    });
    const QString floorDir = home.filePath("floor");
    QDir().mkpath(floorDir);
    const double durable = best(rounds, [&] {
        for (int page = 0; page < kPages; ++page)
            writeDurably(QDir(floorDir).filePath(QStringLiteral("page_%1.jpg").arg(page + 1)),
                         encodeJpeg(bitmaps[size_t(page)], kReportJpegQuality));
    });
    // Drawing alone, charts included, to tell the export's parts apart.
    const double drawing = best(rounds, [&] {
        const ReportJob fresh = programReportJob(ctx, report.reportChoices(), PageLayout::Single);
        QImage bitmap;
        for (int page = 0; page < kPages; ++page)
            renderReportPicture(fresh, page, bitmap);
    });
    const double pictures = best(rounds, [&] { report.btn2Click(); });
    if (report.pictureCount() != kPages)
        fail(QStringLiteral("the export wrote %1 pictures").arg(report.pictureCount()));
    const double pdf = best(rounds, [&] { report.btnPdfClick(); });

    const int workers = reportExportWorkers(0, kPages);
    const double floor = kFloorShare * (drawing + encode) / workers;
    const double ratio = pictures / floor;
    std::printf("report bench: %d readings, %d pages, best of %d rounds\n", kReadings, kPages, rounds);
    std::printf("  bare libjpeg encode of the 22 bitmaps  %8.1f ms  (%.1f ms a page, %lld kB in all)\n", encode,
                encode / kPages, bytes / 1024);
    std::printf("  the same, each page written durably    %8.1f ms  (%.2f x the encode)\n", durable, durable / encode);
    std::printf("  drawing the 22 pages alone             %8.1f ms  (%.2f x the encode)\n", drawing, drawing / encode);
    std::printf("  floor 1.15 x (draw + encode) / %d       %8.1f ms\n", workers, floor);
    std::printf("  picture export (draw, encode, write)   %8.1f ms  (%.1f ms a page on %d workers; %.2f x the encode)\n",
                pictures, pictures / kPages, workers, pictures / encode);
    std::printf("  PDF export                             %8.1f ms  (%.2f x the picture export)\n", pdf, pdf / pictures);
    std::printf("  ratio export / floor                   %8.2f    (goal <= 1.0: %s)\n", ratio,
                ratio <= 1.0 ? "met" : "missed");
    return 0;
}
