#include "report/ui/ReportPainter.h"

#include "store/DateTime.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>

#include <algorithm>

namespace glucalog {

namespace {

const QColor kHeaderText(128, 130, 133);
const QColor kPanel(238, 243, 250);
const QColor kTitleBar(29, 158, 208);
const QColor kSeparator(184, 185, 187);
const QColor kFrame(200, 200, 200);
const QColor kRowRule(128, 128, 128);

// A rectangle as fractions: left and right of W, top and bottom of H below the
// block's top.
struct Frac
{
    double left, top, right, bottom;
};

// The block forms' geometry; a kind or view that differs has its own entry.
struct BlockGeometry
{
    Frac viewBadge;
    Frac pieViewBadge;
    Frac chart;
    Frac pieChart;
    Frac noteBadge;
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
    {0.1, 0.44, 0.927, 0.7},
};

constexpr BlockGeometry kCompact = {
    {0.075, 0.003, 0.135, 0.034},
    {0.075, 0.003, 0.135, 0.034},
    {0.14, 0.003, 0.64, 0.214},
    {0.14, 0.003, 0.64, 0.214},
    {0.64, 0.025, 0.7, 0.056},
    {0.64, 0.025, 0.678, 0.044},
    {0.63, 0.056, 0.927, 0.217},
};

constexpr Frac kFullPageNotePanel = {0.071990321, 0.432, 0.926799758, 0.632};
constexpr double kFullPageRule = 0.3895;

constexpr int kNoteBadge = 3;
// Badge of each view: trend and dot chart 24 hour, week, period; pie working,
// non-working, all days.
constexpr int kViewBadges[kReportViewCount] = {0, 1, 2};
constexpr int kPieViewBadges[kReportViewCount] = {5, 4, 6};

constexpr double kCellWidths[6] = {0.11857, 0.1107, 0.10949, 0.14942, 0.17483, 0.19358};
constexpr double kTableLeft = 0.071385;

QFont arial(qreal points)
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(points);
    return font;
}

QString withLineBreaks(QString text)
{
    // The comment's breaks are CR LF; the painter breaks on LF alone.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}

} // namespace

QString ReportInput::text(int line) const
{
    return texts.value(line);
}

ReportPainter::ReportPainter(QPainter &painter, QSize surface, const ReportInput &input)
    : m_painter(painter), m_w(surface.width()), m_h(surface.height()), m_input(input)
{
}

int ReportPainter::x(double fraction) const
{
    return static_cast<int>(fraction * m_w);
}

int ReportPainter::y(double fraction, int base) const
{
    return static_cast<int>(base + fraction * m_h);
}

QRect ReportPainter::rect(double left, double top, double right, double bottom, int base) const
{
    return QRect(QPoint(x(left), y(top, base)), QPoint(x(right), y(bottom, base))).adjusted(0, 0, -1, -1);
}

void ReportPainter::textOut(int left, int top, const QString &text)
{
    m_painter.drawText(QPoint(left, top + m_painter.fontMetrics().ascent()), text);
}

void ReportPainter::rule(int top)
{
    m_painter.setPen(QPen(Qt::black, 1));
    m_painter.drawLine(x(0.072), top, x(0.927), top);
}

void ReportPainter::DrawPageHeader()
{
    rule(y(0.078));
    rule(y(0.08));

    QFont font; // the default face
    font.setPointSizeF(13);
    m_painter.setFont(font);
    m_painter.setPen(kHeaderText);
    const QFontMetrics metrics = m_painter.fontMetrics();
    const QString title = m_input.text(20);
    textOut((m_w / 10) * 9 - metrics.horizontalAdvance(title),
            static_cast<int>((m_h / 10) * 0.75 - metrics.height() - 2), title);
}

void ReportPainter::DrawPageFooter()
{
    const QFont font = m_painter.font();
    rule(y(0.98));
    m_painter.setFont(font);
    m_painter.setPen(kHeaderText);
    textOut(m_w / 10, static_cast<int>(0.98 * m_h + 5), dt::format(m_input.today, m_input.datePattern));
}

void ReportPainter::DrawPatientBlock()
{
    m_painter.fillRect(rect(0.071990321, 0.151785714, 0.926799758, 0.297619048), kPanel);
    m_painter.fillRect(rect(0.071990321, 0.093962585, 0.926799758, 0.151785714), kTitleBar);

    m_painter.setBackgroundMode(Qt::TransparentMode);
    m_painter.setBrush(Qt::NoBrush);
    m_painter.setFont(arial(17));
    m_painter.setPen(Qt::white);
    textOut(x(0.1004), y(0.1224), m_input.text(21));

    m_painter.setFont(arial(8));
    m_painter.setPen(Qt::black);
    const QVector<PatientBlockItem> items = patientBlockItems(m_input.patient, m_input.patientId, m_input.displayUnit,
                                                              m_input.datePattern, m_input.texts);
    for (const PatientBlockItem &item : items)
        textOut(x(item.left), y(item.top), item.text);
    m_painter.drawText(rect(0.2008, 0.2581, 0.5547, 0.2963),
                       Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextDontClip,
                       withLineBreaks(decodeComment(m_input.patient.comment)));

    m_painter.setPen(QPen(kSeparator, 1));
    m_painter.drawLine(x(0.5711), y(0.1633), x(0.5711), y(0.2849));
    rule(y(0.3185));
    m_painter.setPen(Qt::black);
}

void ReportPainter::stretch(const QImage &image, const QRect &target)
{
    if (!image.isNull())
        m_painter.drawImage(target, image);
}

void ReportPainter::DrawChartBlock(const ChartBlock &block, const ChartPicture &picture)
{
    const bool fullPage = block.form == BlockForm::FullPage;
    const bool pie = block.chart == ReportChart::Pie;
    const BlockGeometry &g = fullPage ? kFullPage : kCompact;
    const int b = blockTop(block.topFactor, m_h);
    const auto place = [this, b](const Frac &f) { return rect(f.left, f.top, f.right, f.bottom, b); };
    const int view = std::clamp(block.view, 0, kReportViewCount - 1);

    m_painter.setPen(QPen(kFrame, 1));
    if (fullPage) {
        const int top = y(0.0442, b);
        const int bottom = y(0.3724, b);
        m_painter.drawPolyline(QPolygon({QPoint(x(0.072), top), QPoint(x(0.927), top), QPoint(x(0.927), bottom),
                                         QPoint(x(0.072), bottom), QPoint(x(0.072), top)}));
    } else {
        const QPolygon frame({QPoint(x(0.072), b), QPoint(x(0.927), b), QPoint(x(0.927), y(0.217, b)),
                              QPoint(x(0.072), y(0.217, b)), QPoint(x(0.072), b - 2)});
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

    const QString note = withLineBreaks(picture.note);
    const int textFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextDontClip;
    if (fullPage) {
        stretch(m_input.badges[kNoteBadge], place(noteBadge));
        rule(y(kFullPageRule, b));
        m_painter.fillRect(place(kFullPageNotePanel), kPanel);
        m_painter.setBrush(kPanel);
        // The note is written on the panel colour, also where it runs below the panel.
        m_painter.setPen(Qt::black);
        m_painter.setBackgroundMode(Qt::OpaqueMode);
        m_painter.setBackground(kPanel);
        m_painter.drawText(place(g.noteText), textFlags, note);
        m_painter.setBackgroundMode(Qt::TransparentMode);
    } else {
        m_painter.drawText(place(g.noteText), textFlags, note);
    }
}

void ReportPainter::DrawLogbookTable(int firstReading, int top)
{
    const int rows = firstReading == 0 ? 30 : 40;
    stretch(m_input.logHeader, rect(0.07138536, 0, 0.924984876, 0.022534014, top));

    m_painter.setBrush(Qt::NoBrush);
    m_painter.setBackgroundMode(Qt::TransparentMode);
    m_painter.setFont(arial(10));

    int edges[7];
    double edge = kTableLeft * m_w;
    edges[0] = static_cast<int>(edge);
    for (int c = 0; c < 6; ++c) {
        edge += kCellWidths[c] * m_w;
        edges[c + 1] = static_cast<int>(edge);
    }

    const int y0 = y(0.022534, top);
    const double rowHeight = 0.85 * 0.025 * m_h;
    const QFontMetrics metrics = m_painter.fontMetrics();
    const int count = m_input.readings ? m_input.readings->count : 0;
    for (int i = 0; i < rows && firstReading + i < count; ++i) {
        const int p = firstReading + i;
        const int rowTop = static_cast<int>(y0 + i * rowHeight);
        const int rowBottom = static_cast<int>(y0 + (i + 1) * rowHeight);
        const std::array<QString, 6> cells =
            logbookTableCells(m_input.readings->records[size_t(p)], p, m_input.datePattern, m_input.timePattern,
                              m_input.displayUnit, m_input.texts);
        m_painter.setPen(Qt::black);
        for (int c = 0; c < 6; ++c) {
            const int width = metrics.horizontalAdvance(cells[size_t(c)]);
            textOut(edges[c] + (edges[c + 1] - edges[c] - width) / 2, rowTop, cells[size_t(c)]);
        }
        m_painter.setPen(QPen(kRowRule, 1));
        m_painter.drawLine(edges[0], rowBottom, edges[6], rowBottom);
    }
}

void ReportPainter::drawPage(const ReportPage &page, const ChartSource &charts)
{
    DrawPageHeader();
    DrawPageFooter();
    if (page.patientBlock) {
        DrawPatientBlock();
    } else {
        m_painter.setFont(arial(8));
        m_painter.setPen(Qt::black);
        m_painter.setBackgroundMode(Qt::TransparentMode);
    }
    if (page.kind == ReportPage::Kind::Logbook) {
        DrawLogbookTable(page.firstReading, blockTop(page.topFactor, m_h));
        return;
    }
    for (const ChartBlock &block : page.blocks)
        DrawChartBlock(block, charts ? charts(block.chart, block.view) : ChartPicture());
}

} // namespace glucalog
