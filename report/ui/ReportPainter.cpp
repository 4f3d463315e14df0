#include "report/ui/ReportPainter.h"

#include "report/ui/LogbookTable.h"
#include "report/ui/HistoryPages.h"
#include "report/ui/StatisticsPage.h"
#include "store/DateTime.h"
#include "store/TextTable.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>

#include <algorithm>

namespace glucalog {

namespace {

// A rectangle as fractions: left and right of W, top and bottom of H below the
// block's top.
struct Frac
{
    // Right and bottom are the first pixels outside: rect() takes one pixel off both, so two areas
    // that share a fraction touch without overlapping.
    double left, top, right, bottom;
};

// The chart blocks' frames, from the page's left to its right margin: the full
// page's above and below its chart, the compact one's from the block's top.
constexpr double kFullPageFrameTop = 0.0442;
constexpr double kFullPageFrameBottom = 0.3724;
constexpr double kCompactFrameBottom = 0.217;

// The block forms' geometry; a kind or view that differs has its own entry.
struct BlockGeometry
{
    Frac viewBadge;
    // The pie has its own view badge and chart areas because they differ from the other charts in
    // the full-page form; the compact form repeats the same values.
    Frac pieViewBadge;
    Frac chart;
    Frac pieChart;
    Frac noteBadge;
    // Used for the pie's view 0 alone. In the compact form it is smaller than noteBadge; in the
    // full-page form the two are equal.
    Frac workingPieNoteBadge;
    Frac noteText;
};

constexpr BlockGeometry kFullPage = {
    {0.86, 0.003, 0.92, 0.034},
    {0.86, 0.003, 0.937434966, 0.041265306},
    {0.074, 0.0444, 0.925, 0.3722},
    {0.074, 0.05, 0.925, 0.3722},
    {0.1, 0.4, 0.1580762245, 0.4286989795},
    {0.1, 0.4, 0.1580762245, 0.4286989795},
    {0.1, 0.44, PageGeometry::Right, 0.7},
};

constexpr BlockGeometry kCompact = {
    {0.075, 0.003, 0.135, 0.034},
    {0.075, 0.003, 0.135, 0.034},
    {0.14, 0.003, 0.64, 0.214},
    {0.14, 0.003, 0.64, 0.214},
    {0.64, 0.025, 0.7, 0.056},
    {0.64, 0.025, 0.678, 0.044},
    {0.63, 0.056, PageGeometry::Right, kCompactFrameBottom},
};

constexpr Frac kFullPageNotePanel = {PageGeometry::PanelLeft, 0.432, PageGeometry::PanelRight, 0.632};
// Lies between the bottom of the chart frame at 0.3724 and the note badge at 0.4, both counted
// from the block's top.
constexpr double kFullPageRule = 0.3895;

// The patient block: the title bar over the panel (pixels 221, 357 and 700 of
// 2352), its two columns parted by the separator.
constexpr double kTitleBarTop = 0.093962585;
constexpr double kPatientPanelTop = 0.151785714;
constexpr double kPatientPanelBottom = 0.297619048;
constexpr double kColumnSeparator = 0.5711;

// An index into the input's badges, like the two tables below: 0 to 2 are the view badges, 3 the
// note, 4 to 6 the pie's views.
constexpr int kNoteBadge = 3;
// Badge of each view: trend and dot chart 24 hour, week, period; pie working,
// non-working, all days.
constexpr int kViewBadges[kReportViewCount] = {0, 1, 2};
// View 0 takes badge 5 and view 1 takes badge 4, so this cannot be replaced by view + 4.
constexpr int kPieViewBadges[kReportViewCount] = {5, 4, 6};

// Words beside each view's badge, in view order.
constexpr int kViewCaptions[kReportViewCount] = {TextLine::View24Hours, TextLine::ViewWeek, TextLine::ViewPeriod};
constexpr int kPieViewCaptions[kReportViewCount] = {TextLine::ViewWorkingDays, TextLine::ViewNonWorkingDays,
                                                    TextLine::ViewAllDays};
// The smallest type a name is set in before it is cut short.
constexpr qreal kReadablePoints = 6.5;

QString withLineBreaks(QString text)
{
    // The comment's breaks are CR LF; the painter breaks on LF alone.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}

} // namespace

Readings ReportInput::shown() const
{
    if (history)
        return history->readings();
    return readings ? readingsOf(*readings) : Readings();
}

std::optional<ChartWindow> ReportInput::shownPeriod() const
{
    if (history)
        return history->window;
    if (!readings || !readings->hasPeriod())
        return std::nullopt;
    return ChartWindow{readings->firstDateTime, readings->lastDateTime};
}

QString ReportInput::text(int line) const
{
    return TextTable::text(texts, line);
}

ReportPainter::ReportPainter(QPainter &painter, QSize surface, const ReportInput &input)
    : PageCanvas(painter, surface, input)
{
}

void ReportPainter::DrawPageHeader()
{
    rule(y(PageGeometry::HeaderRule));
    rule(y(PageGeometry::HeaderSecondRule));

    // The band's face: 13 points where the footer's strip under its rule has
    // room, smaller on a surface too low for it (the preview).
    QFont font; // the default face
    font.setPointSizeF(13);
    m_painter.setFont(font);
    const int strip = m_h - y(PageGeometry::FooterRule) - 5;
    while (m_painter.fontMetrics().height() > strip && font.pointSizeF() > 6) {
        font.setPointSizeF(font.pointSizeF() - 0.5);
        m_painter.setFont(font);
    }
    m_painter.setPen(PageColour::HeaderText);
    const QFontMetrics metrics = m_painter.fontMetrics();
    const QString title = m_input.text(TextLine::MonitoringSystem);
    const int top = std::max(0, static_cast<int>((m_h / 10) * 0.75 - metrics.height() - 2));
    const int right = (m_w / 10) * 9;
    const QRect band(x(PageGeometry::Left), top, right - x(PageGeometry::Left), metrics.height());
    const QRect titleRect = textIn(band, Qt::AlignRight, title);

    // The patient left of the title where the whole of it fits there; else above
    // the title, across the band, on two lines or in smaller type if need be.
    if (m_band.count <= 0)
        return;
    const QString patient = m_input.text(TextLine::PatientOnPage) + QStringLiteral(" : ") + m_input.patientId
                            + QStringLiteral("  ") + m_input.patient.name;
    const int room = titleRect.left() - x(PageGeometry::Gap) * 3 - band.left();
    if (room >= metrics.horizontalAdvance(patient))
        textIn(QRect(band.left(), top, room, band.height()), Qt::AlignLeft, patient);
    else // two lines at most, clear of a printer's unprintable edge
        wholeText(QRect(QPoint(band.left(), std::max(0, top - 2 * metrics.lineSpacing())), QPoint(band.right(), top - 1)),
                  patient, QString(), font.pointSizeF(), std::min(font.pointSizeF(), kReadablePoints),
                  Qt::AlignLeft | Qt::AlignBottom);
    m_painter.setFont(font);
}

void ReportPainter::DrawPageFooter()
{
    const QFont font = m_painter.font();
    rule(y(PageGeometry::FooterRule));
    m_painter.setFont(font);
    m_painter.setPen(PageColour::HeaderText);
    const QFontMetrics metrics = m_painter.fontMetrics();
    const int top = static_cast<int>(PageGeometry::FooterRule * m_h + 5);
    const int right = (m_w / 10) * 9;
    const QRect band(m_w / 10, top, right - m_w / 10, metrics.height());
    const QRect date = textIn(band, Qt::AlignLeft, dt::format(m_input.today, m_input.datePattern));
    if (m_band.count <= 0)
        return;
    const QRect page = textIn(band, Qt::AlignRight, m_input.text(TextLine::PageOfPages).arg(m_band.number).arg(m_band.count));
    const std::optional<ChartWindow> period = m_input.shownPeriod();
    if (!m_band.period || !period)
        return;
    // The period between them, centred where the two leave room.
    const int gap = x(PageGeometry::Gap) * 3;
    const QRect middle(QPoint(date.right() + 1 + gap, top), QPoint(page.left() - 1 - gap, band.bottom()));
    textIn(middle, Qt::AlignHCenter,
           m_input.text(TextLine::Period) + QStringLiteral(" : ") + dt::format(period->first, m_input.datePattern)
               + QStringLiteral(" ~ ") + dt::format(period->last, m_input.datePattern));
}

void ReportPainter::DrawPatientBlock()
{
    const QRect titleBar = rect(PageGeometry::PanelLeft, kTitleBarTop, PageGeometry::PanelRight, kPatientPanelTop);
    m_painter.fillRect(rect(PageGeometry::PanelLeft, kPatientPanelTop, PageGeometry::PanelRight, kPatientPanelBottom), PageColour::Panel);
    m_painter.fillRect(titleBar, PageColour::TitleBar);

    m_painter.setBackgroundMode(Qt::TransparentMode);
    m_painter.setBrush(Qt::NoBrush);
    m_painter.setFont(pageFont(17));
    m_painter.setPen(Qt::white);
    textOut(x(0.1004), y(0.1224), m_input.text(TextLine::ReportTitle), titleBar);

    m_painter.setPen(Qt::black);
    const QVector<PatientBlockItem> items = patientBlockItems(m_input.patient, m_input.patientId, m_input.displayUnit,
                                                              m_input.datePattern, m_input.texts);
    // Each item stays in its column (left of the separator, or up to the panel's
    // edge) and above the next row: a long name takes two lines there, or smaller type.
    const int separator = x(kColumnSeparator);
    QRect label;
    for (const PatientBlockItem &item : items) {
        const int left = x(item.left);
        const int right = left < separator ? separator - x(PageGeometry::Gap) : x(PageGeometry::PanelRight) - x(PageGeometry::Gap);
        m_painter.setFont(pageFont(8));
        label = wholeText(QRect(QPoint(left, y(item.top)), QPoint(right, y(item.top + 0.0225) - 1)), item.text, item.tail,
                          8, kReadablePoints);
    }
    m_painter.setFont(pageFont(8));
    // The comment after its label (the last item), clipped to its rectangle.
    const QRect comment = rect(0.2008, 0.2581, 0.5547, 0.2963);
    const int commentLeft = std::max(comment.left(), label.right() + 1 + x(PageGeometry::Gap));
    wrapped(QRect(QPoint(commentLeft, comment.top()), comment.bottomRight()),
            withLineBreaks(decodeComment(m_input.patient.comment)));

    m_painter.setPen(QPen(PageColour::Separator, 1));
    m_painter.drawLine(separator, y(0.1633), separator, y(0.2849));
    rule(y(0.3185));
    m_painter.setPen(Qt::black);
}

void ReportPainter::DrawChartBlock(const ChartBlock &block, const ChartPicture &picture)
{
    const bool fullPage = block.form == BlockForm::FullPage;
    const bool pie = block.chart == ReportChart::Pie;
    const BlockGeometry &g = fullPage ? kFullPage : kCompact;
    const int b = blockTop(block.topFactor, m_h);
    const auto place = [this, b](const Frac &f) { return rect(f.left, f.top, f.right, f.bottom, b); };
    const int view = std::clamp(block.view, 0, kReportViewCount - 1);

    m_painter.setPen(QPen(PageColour::Frame, 1));
    const int left = x(PageGeometry::Left);
    const int right = x(PageGeometry::Right);
    if (fullPage) {
        const int top = y(kFullPageFrameTop, b);
        const int bottom = y(kFullPageFrameBottom, b);
        m_painter.drawPolyline(QPolygon({QPoint(left, top), QPoint(right, top), QPoint(right, bottom), QPoint(left, bottom),
                                         QPoint(left, top)}));
    } else {
        const int bottom = y(kCompactFrameBottom, b);
        const QPolygon frame({QPoint(left, b), QPoint(right, b), QPoint(right, bottom), QPoint(left, bottom),
                              QPoint(left, b - 2)});
        m_painter.drawPolyline(frame);
    }
    m_painter.setPen(Qt::black);

    stretch(m_input.badges[size_t(pie ? kPieViewBadges[view] : kViewBadges[view])],
            place(pie ? g.pieViewBadge : g.viewBadge));
    const Frac &noteBadge = pie && view == 0 ? g.workingPieNoteBadge : g.noteBadge;
    if (!fullPage)
        stretch(m_input.badges[kNoteBadge], place(noteBadge));

    if (!picture.picture.isNull() && !picture.size.isEmpty()) {
        const QRect target = place(pie ? g.pieChart : g.chart);
        m_painter.save();
        m_painter.translate(target.topLeft());
        // drawPicture enlarges by the device's resolution over the picture's
        // (a printer or PDF has 300 dpi and more): undo that, the target rectangle
        // alone sets the size.
        const QPaintDevice &device = *m_painter.device();
        const qreal dpiX = qreal(picture.picture.logicalDpiX()) / device.logicalDpiX();
        const qreal dpiY = qreal(picture.picture.logicalDpiY()) / device.logicalDpiY();
        m_painter.scale(dpiX * target.width() / picture.size.width(), dpiY * target.height() / picture.size.height());
        m_painter.drawPicture(0, 0, picture.picture);
        m_painter.restore();
    }

    drawBadgeCaption(block, b);

    const QString note = withLineBreaks(picture.note);
    if (fullPage) {
        stretch(m_input.badges[kNoteBadge], place(noteBadge));
        rule(y(kFullPageRule, b));
        m_painter.fillRect(place(kFullPageNotePanel), PageColour::Panel);
        m_painter.setBrush(PageColour::Panel);
        // The note is written on the panel colour, also where it runs below the panel.
        m_painter.setPen(Qt::black);
        m_painter.setBackgroundMode(Qt::OpaqueMode);
        m_painter.setBackground(PageColour::Panel);
        wrapped(place(g.noteText), note);
        m_painter.setBackgroundMode(Qt::TransparentMode);
    } else {
        wrapped(place(g.noteText), note);
    }
}

void ReportPainter::drawBadgeCaption(const ChartBlock &block, int b)
{
    const bool pie = block.chart == ReportChart::Pie;
    const int view = std::clamp(block.view, 0, kReportViewCount - 1);
    const QString caption = m_input.text(pie ? kPieViewCaptions[view] : kViewCaptions[view]);
    const QFont saved = m_painter.font();
    QFont font = pageFont(9);
    font.setBold(true);
    m_painter.setFont(font);
    m_painter.setPen(PageColour::TitleBar.darker(140));
    if (block.form == BlockForm::FullPage) {
        // Left of the badge at the upper right, above the chart's frame.
        const Frac &badge = pie ? kFullPage.pieViewBadge : kFullPage.viewBadge;
        textIn(QRect(QPoint(x(0.3), y(0.003, b)), QPoint(x(badge.left - PageGeometry::Gap), y(kFullPageFrameTop, b) - 2)),
               Qt::AlignRight | Qt::AlignVCenter, caption);
    } else {
        // Under the badge, in the column left of the chart.
        const Frac &badge = kCompact.viewBadge;
        wrapped(QRect(QPoint(x(0.073), y(badge.bottom + 0.004, b)), QPoint(x(kCompact.chart.left) - 2, y(kCompact.chart.bottom, b))),
                caption, Qt::AlignHCenter);
    }
    m_painter.setFont(saved);
    m_painter.setPen(Qt::black);
}

void ReportPainter::DrawLogbookTable(int firstReading, int top)
{
    LogbookTable(*this).draw(firstReading, top);
}

void ReportPainter::DrawStatistics()
{
    StatisticsPage(*this).draw();
}

void ReportPainter::drawPage(const ReportPage &page, int number, int count, const ChartSource &charts)
{
    m_band = {number, count, page.kind == ReportPage::Kind::Chart};
    DrawPageHeader();
    DrawPageFooter();
    if (page.patientBlock) {
        DrawPatientBlock();
    } else {
        m_painter.setFont(pageFont(8));
        m_painter.setPen(Qt::black);
        m_painter.setBackgroundMode(Qt::TransparentMode);
    }
    if (page.kind == ReportPage::Kind::Logbook) {
        DrawLogbookTable(page.firstReading, blockTop(page.topFactor, m_h));
        return;
    }
    if (page.kind == ReportPage::Kind::Statistics) {
        DrawStatistics();
        return;
    }
    if (page.kind == ReportPage::Kind::Comparison) {
        HistoryPages(*this).drawComparison();
        return;
    }
    if (page.kind == ReportPage::Kind::Months) {
        HistoryPages(*this).drawMonths(page.firstReading, page.rows);
        return;
    }
    for (const ChartBlock &block : page.blocks)
        DrawChartBlock(block, charts ? charts(block.chart, block.view) : ChartPicture());
}

} // namespace glucalog
