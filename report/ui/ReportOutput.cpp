#include "report/ui/ReportOutput.h"

#include "report/ReportFiles.h"
#include "store/Errors.h"
#include "store/SafeSave.h"
#include "ui/JpegCodec.h"

#include <QDir>
#include <QMap>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QThread>
#include <QBuffer>
#include <QDateTime>
#include <QHashSeed>

#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace glucalog {

namespace {

QString shown(const QString &fileName)
{
    return QDir::toNativeSeparators(fileName);
}

// Every page starts from the same painter state, whatever the last one left.
void drawPage(QPainter &painter, QSize surface, const ReportJob &job, int page)
{
    painter.save();
    ReportPainter(painter, surface, job.input).drawPage(job.pages.at(page), page + 1, int(job.pages.size()), job.charts);
    painter.restore();
}

// The chart pictures of every page, made before a job starts (the slow part);
// the result hands them out again. Nothing when the progress cancelled.
std::optional<ChartSource> prepareCharts(const ReportJob &job, const ReportProgress &progress)
{
    auto pictures = std::make_shared<QMap<std::pair<ReportChart, int>, ChartPicture>>();
    const int total = int(job.pages.size());
    for (int page = 0; page < total; ++page) {
        if (progress && !progress(page, total))
            return std::nullopt;
        for (const ChartBlock &block : job.pages.at(page).blocks)
            pictures->insert({block.chart, block.view}, job.charts ? job.charts(block.chart, block.view) : ChartPicture());
    }
    return ChartSource([pictures](ReportChart chart, int view) { return pictures->value({chart, view}); });
}

// Qt stamps a PDF with the moment it was written, as local time with its offset
// ("+01'00'") or in UTC ("Z"): the report's own day takes its place in the same
// form, so the same report is the same file.
void stampCreationDate(QByteArray &pdf, DateTime day)
{
    static const QByteArray kKey("/CreationDate (D:");
    constexpr int kDigits = 14;
    constexpr int kOffset = 7; // +hh'mm'
    const qsizetype at = pdf.indexOf(kKey);
    if (at < 0)
        return;
    const qsizetype digits = at + kKey.size();
    if (pdf.size() < digits + kDigits + kOffset)
        return;
    const DateTimeParts p = dt::decode(dt::wholeDays(day));
    const QDateTime midnight(QDate(p.year, p.month, p.day), QTime(0, 0));
    const QString pattern = QStringLiteral("yyyyMMddHHmmss");
    const char suffix = pdf.at(digits + kDigits);
    QByteArray stamp;
    if (suffix == 'Z') {
        stamp = midnight.toUTC().toString(pattern).toLatin1();
    } else if (suffix == '+' || suffix == '-') {
        const int minutes = midnight.offsetFromUtc() / 60;
        stamp = (midnight.toString(pattern)
                 + QStringLiteral("%1%2'%3'")
                       .arg(minutes < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                       .arg(std::abs(minutes) / 60, 2, 10, QLatin1Char('0'))
                       .arg(std::abs(minutes) % 60, 2, 10, QLatin1Char('0')))
                    .toLatin1();
    }
    if (stamp.size() == kDigits || stamp.size() == kDigits + kOffset)
        pdf.replace(digits, stamp.size(), stamp);
}

// Qt writes a PDF's fonts in the order of a hash table: with a fixed seed while
// the writer fills it, that order is the same in every run.
class FixedHashSeed
{
public:
    FixedHashSeed() { QHashSeed::setDeterministicGlobalSeed(); }
    ~FixedHashSeed() { QHashSeed::resetRandomGlobalSeed(); }
    FixedHashSeed(const FixedHashSeed &) = delete;
    FixedHashSeed &operator=(const FixedHashSeed &) = delete;
};

} // namespace

void checkReportHasPages(const ReportJob &job)
{
    const int readings = int(job.input.shown().size());
    if (const std::optional<int> line = reportRefusalLine(readings, int(job.pages.size())))
        throw GlucalogError(job.input.text(*line));
}

std::unique_ptr<QPrinter> reportPrinter(int printerIndex, const QString &documentName)
{
    const QString name = chooseReportPrinter(QPrinterInfo::availablePrinterNames(),
                                             QPrinterInfo::defaultPrinterName(), printerIndex);
    auto printer = std::make_unique<QPrinter>(QPrinterInfo::printerInfo(name), QPrinter::HighResolution);
    if (printer->outputFormat() != QPrinter::NativeFormat || printer->printerName() != name)
        throw GlucalogError(QStringLiteral("The printer \"%1\" cannot be used.").arg(name));
    printer->setDocName(documentName);
    return printer;
}

bool printReport(QPrinter &printer, const ReportJob &job, const ReportProgress &progress)
{
    checkReportHasPages(job);
    const int total = int(job.pages.size());
    // Qt's CUPS engine sends whatever was drawn once the painter ends, even after
    // abort(): so the slow and fallible part runs before the job exists.
    const std::optional<ChartSource> charts = prepareCharts(job, progress);
    if (!charts)
        return false;
    ReportJob prepared = job;
    prepared.charts = *charts;

    QPainter painter;
    if (!painter.begin(&printer))
        throw GlucalogError(QStringLiteral("The print job on \"%1\" could not be started.").arg(printer.printerName()));
    // The page in device pixels, as this job's printer and paper give it.
    const QSize surface(printer.width(), printer.height());
    for (int page = 0; page < total; ++page) {
        if (page > 0 && !printer.newPage())
            throw GlucalogError(QStringLiteral("The printer \"%1\" refused a new sheet.").arg(printer.printerName()));
        drawPage(painter, surface, prepared, page);
    }
    if (!painter.end() || printer.printerState() == QPrinter::Error)
        throw GlucalogError(QStringLiteral("The print job on \"%1\" failed.").arg(printer.printerName()));
    if (progress)
        progress(total, total);
    return true;
}

void renderReportPicture(const ReportJob &job, int page, QImage &picture)
{
    if (picture.size() != kReportPictureSize) {
        picture = QImage(kReportPictureSize, QImage::Format_RGB32);
        // Fonts in points of an A4 sheet of that many pixels, so a picture
        // printed on A4 reads like the PDF; the JPEG records the same density.
        picture.setDotsPerMeterX(kReportPictureDotsPerMeterX);
        picture.setDotsPerMeterY(kReportPictureDotsPerMeterY);
    }
    picture.fill(Qt::white);
    QPainter painter(&picture);
    drawPage(painter, kReportPictureSize, job, page);
}

namespace {

// An encoded page into its file, whole or not at all.
void saveReportJpeg(const QString &fileName, const QByteArray &jpeg)
{
    if (jpeg.isEmpty())
        throw GlucalogError(QStringLiteral("Could not write \"%1\": the picture could not be encoded.").arg(shown(fileName)));
    saveFileAtomically(fileName, jpeg);
}

// A worker's part of the export: one page drawn into its picture and encoded.
QByteArray encodedReportPage(const ReportJob &job, int page, QImage &picture)
{
    renderReportPicture(job, page, picture);
    return encodeJpeg(picture, kReportJpegQuality);
}

// Threads that draw and encode the pages in turn, each taking the next page not
// yet taken. A thread lives for the whole export, so its painter's font and
// glyph caches, which Qt keeps per thread, stay warm from page to page. Each
// draws from a copy of the job of its own (the readings a snapshot no one
// changes) and makes its pages' chart pictures itself. The destructor lets
// every thread finish its page and joins it, so none outlives the job when a
// page fails or the export is cancelled.
class PageEncoders
{
public:
    PageEncoders(const ReportJob &job, int workers)
        : m_pages(job.pages.size())
    {
        m_results.reserve(m_pages.size());
        for (std::promise<QByteArray> &page : m_pages)
            m_results.push_back(page.get_future());
        try {
            for (int i = 0; i < workers; ++i)
                m_threads.emplace_back([this, own = job] { work(own); });
        } catch (...) { // no thread to be had: those started end first
            stop();
            throw;
        }
    }
    ~PageEncoders() { stop(); }
    PageEncoders(const PageEncoders &) = delete;
    PageEncoders &operator=(const PageEncoders &) = delete;

    // The page's JPEG, once a thread has made it; a page that failed throws here.
    QByteArray take(int page) { return m_results[size_t(page)].get(); }

private:
    void stop()
    {
        m_stop = true;
        for (std::thread &thread : m_threads)
            thread.join();
    }

    void work(const ReportJob &job)
    {
        // One page in flight per thread: its picture is reused page after page.
        QImage picture;
        for (int page = m_next++; page < int(m_pages.size()) && !m_stop; page = m_next++) {
            try {
                m_pages[size_t(page)].set_value(encodedReportPage(job, page, picture));
            } catch (...) {
                m_pages[size_t(page)].set_exception(std::current_exception());
            }
        }
    }

    std::vector<std::promise<QByteArray>> m_pages;
    std::vector<std::future<QByteArray>> m_results;
    std::atomic<int> m_next{0};
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

} // namespace

int reportExportWorkers(int asked, int pages)
{
    if (asked <= 0)
        asked = std::max(1, QThread::idealThreadCount());
    return std::max(1, std::min({asked, kReportPagesInFlight, pages}));
}

void SaveAsJpeg(const QString &fileName, const QImage &bitmap)
{
    saveReportJpeg(fileName, encodeJpeg(bitmap, kReportJpegQuality));
}

QStringList writeReportPictures(const ReportJob &job, const QString &baseName, const ReportProgress &progress,
                                int workers)
{
    checkReportHasPages(job);
    const int total = int(job.pages.size());
    workers = reportExportWorkers(workers, total);
    // The workers draw and encode the pages while this thread writes the files in
    // page order.
    PageEncoders encoders(job, workers);
    QStringList written;
    for (int page = 0; page < total; ++page) {
        if (progress && !progress(page, total))
            break;
        const QByteArray jpeg = encoders.take(page);
        const QString file = reportPictureName(baseName, page + 1);
        saveReportJpeg(file, jpeg);
        written << file;
    }
    return written;
}

QByteArray reportPdf(const ReportJob &job, const QString &title)
{
    checkReportHasPages(job);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        const FixedHashSeed seed;
        QPdfWriter pdf(&buffer);
        pdf.setResolution(300);
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        pdf.setTitle(title);
        pdf.setCreator(QStringLiteral("Orvex VEV"));
        QPainter painter;
        if (!painter.begin(&pdf))
            throw GlucalogError(QStringLiteral("The report PDF could not be made."));
        const QSize surface(pdf.width(), pdf.height());
        for (int page = 0; page < job.pages.size(); ++page) {
            if (page > 0)
                pdf.newPage();
            drawPage(painter, surface, job, page);
        }
        painter.end();
    }
    QByteArray bytes = buffer.data();
    stampCreationDate(bytes, job.input.today);
    return bytes;
}

void writeReportPdf(const ReportJob &job, const QString &fileName, const QString &title)
{
    // Made in memory and saved in one step, like every other file.
    saveFileAtomically(fileName, reportPdf(job, title));
}

} // namespace glucalog
