#pragma once

#include "report/ReportPages.h"
#include "report/ui/ReportPainter.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

class QPrinter;

namespace glucalog {

// One print or export: the values read once, the page sequence and the charts.
struct ReportJob
{
    ReportInput input;
    QVector<ReportPage> pages;
    ChartSource charts;
};

// Told before each page how many are done of how many; false cancels the job.
using ReportProgress = std::function<bool(int done, int total)>;

inline constexpr QSize kReportPictureSize(1588, 2300);
// The picture is an A4 page: 1588 pixels across its 210 mm (about 192 dpi) and
// 2300 down its 297 mm (about 197 dpi).
inline constexpr int kReportPictureDotsPerMeterX = 1588 * 1000 / 210;
inline constexpr int kReportPictureDotsPerMeterY = 2300 * 1000 / 297;
// High enough that the table's small print stays crisp; the files stay small
// because a page is mostly white.
inline constexpr int kReportJpegQuality = 90;

// Throws GlucalogError with the text table's line when the job has no readings
// or no page: nothing is printed or written then. Every output below checks it
// first.
void checkReportHasPages(const ReportJob &job);

// The settings' printer (index into the printer list, -1 the default), ready for
// a job. Throws GlucalogError when there is no such printer: Qt would otherwise
// quietly print into a PDF file.
std::unique_ptr<QPrinter> reportPrinter(int printerIndex, const QString &documentName);

// Prints every page, a new sheet before each but the first, on the printer's page
// in device pixels. The charts are prepared first: false when the progress
// cancelled that, and no job was started; a chart that fails throws before any
// job, too.
bool printReport(QPrinter &printer, const ReportJob &job, const ReportProgress &progress = {});

// The page as a white 1588 x 2300 picture, drawn into `picture`, which is
// reused from page to page.
void renderReportPicture(const ReportJob &job, int page, QImage &picture);

// The bitmap as a JPEG file, replacing it whole or not at all. Throws
// GlucalogError naming the file.
void SaveAsJpeg(const QString &fileName, const QImage &bitmap);

// Each page drawn takes a picture of about 15 MB: no more of them at once.
inline constexpr int kReportPagesInFlight = 4;
// The threads an export of `pages` pages draws on when `asked` for (0: one per
// core): never more than the pages in flight allow, nor than there are pages.
int reportExportWorkers(int asked, int pages);

// Pictures "<base>_1.jpg" ... one per page; returns the files written. A
// failure stops at that page and throws; the pictures before it stay. Pages are
// drawn and encoded on reportExportWorkers(workers) threads and written in order.
QStringList writeReportPictures(const ReportJob &job, const QString &baseName, const ReportProgress &progress = {},
                                int workers = 0);

// The whole report as one A4 PDF of vector pages at 300 dpi.
QByteArray reportPdf(const ReportJob &job, const QString &title);
// reportPdf written whole or not at all.
void writeReportPdf(const ReportJob &job, const QString &fileName, const QString &title);

} // namespace glucalog
