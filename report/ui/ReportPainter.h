#pragma once

#include "charts/HistoryPeriod.h"
#include "report/ReportPages.h"
#include "report/ui/PageCanvas.h"
#include "store/Patient.h"
#include "store/ReadingSet.h"

#include <QImage>
#include <QPicture>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

class QPainter;

namespace glucalog {

// A chart view as a block shows it: the chart's vector picture at its on-screen
// size (for the pie, the 832 x 437 pie area) and the text of that view's notes.
struct ChartPicture
{
    QPicture picture;
    QSize size;
    QString note;
};

// Makes the picture of one chart view from values (ReportCharts); tests give their own.
using ChartSource = std::function<ChartPicture(ReportChart chart, int view)>;

// Everything a page shows, as values. Nothing here reads a widget.
struct ReportInput
{
    std::shared_ptr<const ReadingSet> readings; // a snapshot, never the live set
    // A history's period in place of the reading set.
    std::optional<HistoryPeriod> history;
    UserRecord patient;            // limits already in the display unit
    QString patientId;             // as the main window shows it
    int displayUnit = 0;           // 0 mg/dL, otherwise mmol/L
    QString datePattern;           // the current date and time display formats
    QString timePattern;
    QStringList texts;             // the text table's lines
    std::array<QImage, 7> badges;  // the report's image list, in its order
    QImage logHeader;              // the logbook header bar
    DateTime today = 0.0;          // the date the footer prints

    QString text(int line) const;
    // The readings the pages show: the history's period, else the set's.
    Readings shown() const;
    // The days the pages name: the history's period, else the set's first and
    // last date-time; nothing without dated readings.
    std::optional<ChartWindow> shownPeriod() const;
};

// Draws the report's pages on any paint device: the preview box, a printer, a
// picture or a PDF. W x H is the surface's size in device pixels; fonts are in
// points of the device's resolution.
class ReportPainter : private PageCanvas
{
public:
    ReportPainter(QPainter &painter, QSize surface, const ReportInput &input);

    void DrawPageHeader();
    void DrawPageFooter();
    void DrawPatientBlock();
    void DrawChartBlock(const ChartBlock &block, const ChartPicture &picture);
    void DrawLogbookTable(int firstReading, int top);
    // The statistics page's body: band bar, figure table and 24-hour plot, over
    // the whole reading set.
    void DrawStatistics();

    // The whole page: header, footer, the patient block where the page has one,
    // and its body (chart blocks from `charts`, or the logbook table). The band
    // names the patient and the page: number of count, from 1.
    void drawPage(const ReportPage &page, int number, int count, const ChartSource &charts);

    using PageCanvas::setTextProbe;

private:
    // The header and footer band's patient, page number and, on chart pages,
    // period; drawn by DrawPageHeader and DrawPageFooter.
    struct Band
    {
        int number = 0;
        int count = 0;
        bool period = false;
    };
    void drawBadgeCaption(const ChartBlock &block, int b);

    Band m_band;
};

} // namespace glucalog
