#include "report/ui/ReportPainter.h"

#include "charts/GlucoseStats.h"
#include "store/DateTime.h"
#include "store/GlucoseUnit.h"
#include "store/TextTable.h"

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
// The logbook's column headings: NO., DATE, TIME, GLUCOSE, Before/After, Note.
// Words beside each view's badge, in view order.
constexpr int kViewCaptions[kReportViewCount] = {TextLine::View24Hours, TextLine::ViewWeek, TextLine::ViewPeriod};
constexpr int kPieViewCaptions[kReportViewCount] = {TextLine::ViewWorkingDays, TextLine::ViewNonWorkingDays,
                                                    TextLine::ViewAllDays};
// Room between neighbouring texts, as a fraction of W.
constexpr double kGap = 0.006;
// The smallest type a name is set in before it is cut short.
constexpr qreal kReadablePoints = 6.5;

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
    return TextTable::text(texts, line);
}

ReportPainter::ReportPainter(QPainter &painter, QSize surface, const ReportInput &input)
    : PageText(painter), m_w(surface.width()), m_h(surface.height()), m_input(input)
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

void ReportPainter::rule(int top)
{
    m_painter.setPen(QPen(Qt::black, 1));
    m_painter.drawLine(x(0.072), top, x(0.927), top);
}

void ReportPainter::DrawPageHeader()
{
    rule(y(0.078));
    rule(y(0.08));

    // The band's face: 13 points where the footer's strip under its rule has
    // room, smaller on a surface too low for it (the preview).
    QFont font; // the default face
    font.setPointSizeF(13);
    m_painter.setFont(font);
    const int strip = m_h - y(0.98) - 5;
    while (m_painter.fontMetrics().height() > strip && font.pointSizeF() > 6) {
        font.setPointSizeF(font.pointSizeF() - 0.5);
        m_painter.setFont(font);
    }
    m_painter.setPen(kHeaderText);
    const QFontMetrics metrics = m_painter.fontMetrics();
    const QString title = m_input.text(TextLine::MonitoringSystem);
    const int top = std::max(0, static_cast<int>((m_h / 10) * 0.75 - metrics.height() - 2));
    const int right = (m_w / 10) * 9;
    const QRect band(x(0.072), top, right - x(0.072), metrics.height());
    const QRect titleRect = textIn(band, Qt::AlignRight, title);

    // The patient left of the title where the whole of it fits there; else above
    // the title, across the band, on two lines or in smaller type if need be.
    if (m_band.count <= 0)
        return;
    const QString patient = m_input.text(TextLine::PatientOnPage) + QStringLiteral(" : ") + m_input.patientId
                            + QStringLiteral("  ") + m_input.patient.name;
    const int room = titleRect.left() - x(kGap) * 3 - band.left();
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
    rule(y(0.98));
    m_painter.setFont(font);
    m_painter.setPen(kHeaderText);
    const QFontMetrics metrics = m_painter.fontMetrics();
    const int top = static_cast<int>(0.98 * m_h + 5);
    const int right = (m_w / 10) * 9;
    const QRect band(m_w / 10, top, right - m_w / 10, metrics.height());
    const QRect date = textIn(band, Qt::AlignLeft, dt::format(m_input.today, m_input.datePattern));
    if (m_band.count <= 0)
        return;
    const QRect page = textIn(band, Qt::AlignRight, m_input.text(TextLine::PageOfPages).arg(m_band.number).arg(m_band.count));
    if (!m_band.period || !m_input.readings || !m_input.readings->hasPeriod())
        return;
    // The period between them, centred where the two leave room.
    const int gap = x(kGap) * 3;
    const QRect middle(QPoint(date.right() + 1 + gap, top), QPoint(page.left() - 1 - gap, band.bottom()));
    textIn(middle, Qt::AlignHCenter,
           m_input.text(TextLine::Period) + QStringLiteral(" : ") + dt::format(m_input.readings->firstDateTime, m_input.datePattern)
               + QStringLiteral(" ~ ") + dt::format(m_input.readings->lastDateTime, m_input.datePattern));
}

void ReportPainter::DrawPatientBlock()
{
    m_painter.fillRect(rect(0.071990321, 0.151785714, 0.926799758, 0.297619048), kPanel);
    m_painter.fillRect(rect(0.071990321, 0.093962585, 0.926799758, 0.151785714), kTitleBar);

    m_painter.setBackgroundMode(Qt::TransparentMode);
    m_painter.setBrush(Qt::NoBrush);
    m_painter.setFont(arial(17));
    m_painter.setPen(Qt::white);
    textOut(x(0.1004), y(0.1224), m_input.text(TextLine::ReportTitle), rect(0.071990321, 0.093962585, 0.926799758, 0.151785714));

    m_painter.setPen(Qt::black);
    const QVector<PatientBlockItem> items = patientBlockItems(m_input.patient, m_input.patientId, m_input.displayUnit,
                                                              m_input.datePattern, m_input.texts);
    // Each item stays in its column (left of the separator, or up to the panel's
    // edge) and above the next row: a long name takes two lines there, or smaller type.
    const int separator = x(0.5711);
    QRect label;
    for (const PatientBlockItem &item : items) {
        const int left = x(item.left);
        const int right = left < separator ? separator - x(kGap) : x(0.926799758) - x(kGap);
        m_painter.setFont(arial(8));
        label = wholeText(QRect(QPoint(left, y(item.top)), QPoint(right, y(item.top + 0.0225) - 1)), item.text, item.tail,
                          8, kReadablePoints);
    }
    m_painter.setFont(arial(8));
    // The comment after its label (the last item), clipped to its rectangle.
    const QRect comment = rect(0.2008, 0.2581, 0.5547, 0.2963);
    const int commentLeft = std::max(comment.left(), label.right() + 1 + x(kGap));
    wrapped(QRect(QPoint(commentLeft, comment.top()), comment.bottomRight()),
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

    drawBadgeCaption(block, b);

    const QString note = withLineBreaks(picture.note);
    if (fullPage) {
        stretch(m_input.badges[kNoteBadge], place(noteBadge));
        rule(y(kFullPageRule, b));
        m_painter.fillRect(place(kFullPageNotePanel), kPanel);
        m_painter.setBrush(kPanel);
        // The note is written on the panel colour, also where it runs below the panel.
        m_painter.setPen(Qt::black);
        m_painter.setBackgroundMode(Qt::OpaqueMode);
        m_painter.setBackground(kPanel);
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
    QFont font = arial(9);
    font.setBold(true);
    m_painter.setFont(font);
    m_painter.setPen(kTitleBar.darker(140));
    if (block.form == BlockForm::FullPage) {
        // Left of the badge at the upper right, above the chart's frame.
        const Frac &badge = pie ? kFullPage.pieViewBadge : kFullPage.viewBadge;
        textIn(QRect(QPoint(x(0.3), y(0.003, b)), QPoint(x(badge.left - kGap), y(0.0442, b) - 2)),
               Qt::AlignRight | Qt::AlignVCenter, caption);
    } else {
        // Under the badge, in the column left of the chart.
        const Frac &badge = kCompact.viewBadge;
        wrapped(QRect(QPoint(x(0.073), y(badge.bottom + 0.004, b)), QPoint(x(kCompact.chart.left) - 2, y(0.214, b))),
                caption, Qt::AlignHCenter);
    }
    m_painter.setFont(saved);
    m_painter.setPen(Qt::black);
}

void ReportPainter::DrawLogbookTable(int firstReading, int top)
{
    const int rows = firstReading == 0 ? 30 : 40;
    stretch(m_input.logHeader, rect(0.07138536, 0, 0.924984876, 0.022534014, top));

    m_painter.setBrush(Qt::NoBrush);
    m_painter.setBackgroundMode(Qt::TransparentMode);

    int edges[7];
    double edge = kTableLeft * m_w;
    edges[0] = static_cast<int>(edge);
    for (int c = 0; c < 6; ++c) {
        edge += kCellWidths[c] * m_w;
        edges[c + 1] = static_cast<int>(edge);
    }

    // The column headings on the bar, each in its cell: smaller where a language's
    // word is long, then on two lines.
    const QRect bar = rect(0.07138536, 0, 0.924984876, 0.022534014, top);
    m_painter.setPen(QColor(0x4a, 0x4f, 0x57));
    for (int c = 0; c < 6; ++c) {
        // The glucose heading states the unit its cells are in.
        const QString heading = c == 3 ? m_input.text(TextLine::LogbookHeadings[c]) + QLatin1Char(' ') + unitText()
                                       : m_input.text(TextLine::LogbookHeadings[c]);
        const QRect cell(QPoint(edges[c] + 2, bar.top()), QPoint(std::min(edges[c + 1], bar.right()) - 2, bar.bottom()));
        QFont font = arial(10);
        font.setBold(true);
        m_painter.setFont(font);
        fitFont(heading, cell.width(), 10, 7);
        const QFontMetrics metrics = m_painter.fontMetrics();
        if (metrics.horizontalAdvance(heading) <= cell.width() || metrics.lineSpacing() * 2 > cell.height()) {
            textIn(cell, Qt::AlignCenter, heading);
        } else {
            const int lines = std::min<int>(2, int(wrapLines(heading, cell.width()).size()));
            const int height = metrics.lineSpacing() * (lines - 1) + metrics.height();
            wrapped(QRect(cell.left(), cell.top() + (cell.height() - height) / 2, cell.width(), height), heading,
                    Qt::AlignHCenter);
        }
    }
    m_painter.setFont(arial(10));

    const int y0 = y(0.022534, top);
    const double rowHeight = 0.85 * 0.025 * m_h;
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
            // A date cell beside an empty time ("no valid date") takes both cells.
            const int right = c == 1 && cells[2].isEmpty() ? edges[3] : edges[c + 1];
            textIn(QRect(QPoint(edges[c] + 2, rowTop), QPoint(right - 2, rowBottom - 1)), Qt::AlignHCenter,
                   cells[size_t(c)]);
        }
        m_painter.setPen(QPen(kRowRule, 1));
        m_painter.drawLine(edges[0], rowBottom, edges[6], rowBottom);
    }
}

QString ReportPainter::glucose(double mgdl) const
{
    return formatReportNumber(toUnitDividing(mgdl, glucoseUnit(m_input.displayUnit)), m_input.displayUnit);
}

QString ReportPainter::unitText() const
{
    return glucalog::unitText(glucoseUnit(m_input.displayUnit));
}

void ReportPainter::DrawStatistics()
{
    m_painter.setBackgroundMode(Qt::TransparentMode);
    m_painter.setBrush(Qt::NoBrush);
    const ReadingSet empty;
    const ReadingSet &set = m_input.readings ? *m_input.readings : empty;
    const ChartWindow window{set.firstDateTime, set.lastDateTime};
    const std::optional<GlucoseStats> stats =
        glucoseStats(set, window, chartThresholds(m_input.patient, m_input.displayUnit != 0));

    // Everything flows down the body by measured heights: a language with long
    // words takes more lines, never another text's place.
    const QRect body(QPoint(x(0.072), y(0.326)), QPoint(x(0.927), y(0.975)));
    int top = body.top();
    const auto below = [this, &top](int bottom, double gap) { top = bottom + y(gap); };
    QFont heading = arial(11);
    heading.setBold(true);
    m_painter.setFont(heading);
    m_painter.setPen(kTitleBar.darker(140));
    const QString period = set.hasPeriod() ? QStringLiteral("   ") + dt::format(window.first, m_input.datePattern)
                                                 + QStringLiteral(" ~ ") + dt::format(window.last, m_input.datePattern)
                                           : QString();
    below(wrapped(QRect(QPoint(body.left(), top), body.bottomRight()), m_input.text(TextLine::Statistics) + period), 0.008);
    m_painter.setPen(Qt::black);
    if (!stats)
        return;
    const GlucoseStats &st = *stats;
    const QString unit = QLatin1Char(' ') + unitText();

    // The band bar, very low on the left.
    QFont small = arial(8);
    m_painter.setFont(small);
    below(wrapped(QRect(QPoint(body.left(), top), body.bottomRight()),
                  m_input.text(TextLine::BandTitle) + QStringLiteral(" (") + unitText() + QLatin1Char(')')),
          0.004);
    const QRect bar(QPoint(body.left(), top), QPoint(body.right(), top + y(0.024) - 1));
    const int legendTop = bar.bottom() + 1 + y(0.004);
    int legendBottom = legendTop;
    int left = bar.left();
    int cumulative = 0;
    for (int b = 0; b < kGlucoseBandCount; ++b) {
        const auto band = GlucoseBand(b);
        const QColor colour = QColor(QRgb(glucoseBandRgb(band)));
        cumulative += st.bands[size_t(b)];
        const int right = bar.left() + int(std::lround(double(bar.width()) * cumulative / 100.0));
        const QRect part(QPoint(left, bar.top()), QPoint(right - 1, bar.bottom()));
        if (part.width() > 0)
            m_painter.fillRect(part, colour);
        const QString share = QStringLiteral("%1 %").arg(st.bands[size_t(b)]);
        m_painter.setPen(b == int(GlucoseBand::High) ? Qt::black : Qt::white);
        if (m_painter.fontMetrics().horizontalAdvance(share) + 4 < part.width())
            textIn(part, Qt::AlignCenter, share);
        left = right;

        // Legend below the bar: swatch, range and share, one fifth of the width each.
        const QString range = glucoseBandRangeText(band, m_input.displayUnit);
        const int slot = bar.left() + bar.width() * b / kGlucoseBandCount;
        const int lineHeight = m_painter.fontMetrics().height();
        const QRect swatch(slot, legendTop + lineHeight / 4, x(0.012), lineHeight / 2);
        m_painter.fillRect(swatch, colour);
        m_painter.setPen(Qt::black);
        const QRect legend(QPoint(swatch.right() + 1 + x(kGap), legendTop),
                           QPoint(bar.left() + bar.width() * (b + 1) / kGlucoseBandCount - x(kGap), legendTop + 2 * lineHeight));
        legendBottom = std::max(legendBottom, wrapped(legend, range + QStringLiteral(": ") + share));
    }
    below(legendBottom, 0.012);

    // The figures: glucose on the left, meals and risk on the right.
    const auto atText = [this](const ValueAt &v) {
        const QString mark = glucoseRangeText(v.held);
        const QString value = !mark.isEmpty() ? mark : glucose(v.value) + QLatin1Char(' ') + unitText();
        return value + QStringLiteral("   ") + dt::format(v.at, m_input.datePattern)
               + QLatin1Char(' ') + dt::format(v.at, m_input.timePattern);
    };
    const auto oneDecimal = [](double v) { return QString::number(v, 'f', 1); };
    const auto percent = [](std::optional<int> v) { return v ? QStringLiteral("%1 %").arg(*v) : QStringLiteral("-"); };
    const auto mean = [this, &unit](const MealFigures &m) {
        return m.mean ? glucose(*m.mean) + unit + QStringLiteral("  (n = %1)").arg(m.n) : QStringLiteral("-  (n = 0)");
    };
    const auto riskWord = [this](int category) { return m_input.text(TextLine::RiskWords + category); };
    const int lbgiWord = int(lbgiCategory(st.lbgi));
    const int hbgiWord = int(hbgiCategory(st.hbgi)) + 1; // no "minimal" step
    const int adrrWord = int(adrrCategory(st.adrr)) + 1;
    const ChartThresholds target = chartThresholds(m_input.patient, m_input.displayUnit != 0);
    const QVector<QPair<QString, QString>> leftRows = {
        {m_input.text(TextLine::Readings), QString::number(st.n)},
        {m_input.text(TextLine::DaysWithReadings), QStringLiteral("%1 / %2").arg(st.daysWithReadings).arg(st.days)},
        {m_input.text(TextLine::ReadingsPerDay), oneDecimal(st.perDay)},
        {m_input.text(TextLine::Mean), glucose(st.mean) + unit},
        {m_input.text(TextLine::StandardDeviation), st.sd ? glucose(*st.sd) + unit : QStringLiteral("-")},
        {m_input.text(TextLine::CoefficientOfVariation), st.cv ? oneDecimal(*st.cv) + QStringLiteral(" %") : QStringLiteral("-")},
        {m_input.text(TextLine::Median), glucose(st.median) + unit},
        {m_input.text(TextLine::Lowest), atText(st.min)},
        {m_input.text(TextLine::Highest), atText(st.max)},
        {m_input.text(TextLine::InTargetRange), QStringLiteral("%1 %  (%2 - %3%4)")
                                .arg(st.inTarget)
                                .arg(glucose(target.lower), glucose(target.upper), unit)},
    };
    const QVector<QPair<QString, QString>> rightRows = {
        {m_input.text(TextLine::ReadingsBelow).arg(glucose(70) + unit), QString::number(st.below70)},
        {m_input.text(TextLine::ReadingsBelow).arg(glucose(54) + unit), QString::number(st.below54)},
        {m_input.text(TextLine::BeforeMealsMean), mean(st.beforeMeal)},
        {m_input.text(TextLine::BeforeMealsShareIn).arg(glucose(80) + QStringLiteral(" - ") + glucose(130) + unit), percent(st.beforeMeal.share)},
        {m_input.text(TextLine::AfterMealsMean), mean(st.afterMeal)},
        {m_input.text(TextLine::AfterMealsShareBelow).arg(glucose(180) + unit), percent(st.afterMeal.share)},
        {m_input.text(TextLine::Lbgi), oneDecimal(st.lbgi) + QStringLiteral("  (") + riskWord(lbgiWord) + QLatin1Char(')')},
        {m_input.text(TextLine::Hbgi), oneDecimal(st.hbgi) + QStringLiteral("  (") + riskWord(hbgiWord) + QLatin1Char(')')},
        {m_input.text(TextLine::Adrr), oneDecimal(st.adrr) + QStringLiteral("  (") + riskWord(adrrWord) + QLatin1Char(')')
                                + (st.adrrNote ? QStringLiteral(" *") : QString())},
    };
    const int middle = (body.left() + body.right()) / 2;
    const QRect leftArea(QPoint(body.left(), top), QPoint(middle - x(kGap), body.bottom()));
    const QRect rightArea(QPoint(middle + x(kGap), top), body.bottomRight());
    int leftBottom = top;
    int rightBottom = top;
    drawStatisticsTable(leftRows, leftArea, leftBottom);
    drawStatisticsTable(rightRows, rightArea, rightBottom);
    if (st.adrrNote)
        rightBottom = wrapped(QRect(QPoint(rightArea.left() + x(kGap), rightBottom + y(0.004)), rightArea.bottomRight()),
                              QStringLiteral("* ") + m_input.text(TextLine::AdrrNote));
    below(std::max(leftBottom, rightBottom), 0.014);

    drawMealTable(QRect(QPoint(body.left(), top), body.bottomRight()), top);
    top += y(0.014);

    // The 24-hour plot: title, then the axis title on its own line above the top
    // tick, the outer band's legend at its right.
    m_painter.setFont(heading);
    m_painter.setPen(kTitleBar.darker(140));
    below(wrapped(QRect(QPoint(body.left(), top), body.bottomRight()), m_input.text(TextLine::PlotTitle)), 0.004);
    m_painter.setFont(small);
    m_painter.setPen(Qt::black);
    const int line = m_painter.fontMetrics().height();
    const QRect axisTitle = textOut(body.left(), top, unitText(), body);
    const QRect legend(QPoint(axisTitle.right() + 1 + x(kGap) * 3, top), QPoint(body.right(), top + line - 1));
    textIn(legend, Qt::AlignRight, m_input.text(TextLine::PlotOuterBand));
    // A fixed 0-400 mg/dL scale keeps sheets comparable; a Hi alone would squash
    // everything else. Readings above it are marked on the top edge, and counted.
    constexpr double scaleTop = 400;
    const auto aboveScale = [&window](const ReadingRecord &r) {
        return isQualifyingReading(r) && window.contains(r.takenAt) && countedValue(r.value) > scaleTop;
    };
    int above = 0;
    for (int i = 0; i < set.count; ++i)
        above += aboveScale(set.records[size_t(i)]) ? 1 : 0;
    const qreal dot = std::max(2.0, (x(0.9) - x(0.13)) / 300.0);
    const QColor aboveColour(QRgb(glucoseBandRgb(glucoseBand(kHiCountsAs))));
    const auto aboveMark = [this, dot, &aboveColour](QPointF centre) {
        const qreal s = dot * 1.6;
        m_painter.setPen(QPen(aboveColour.darker(160), 1));
        m_painter.setBrush(aboveColour);
        m_painter.drawPolygon(QPolygonF({centre + QPointF(0, -s), centre + QPointF(s, 0.8 * s), centre + QPointF(-s, 0.8 * s)}));
    };
    if (above > 0) {
        top += line + 2;
        const QString note = m_input.text(TextLine::PlotAboveScale).arg(glucose(scaleTop) + unit, QString::number(above));
        const int markRoom = int(dot * 4) + x(kGap);
        const QRect noteRect = textIn(legend.translated(0, line + 2).adjusted(markRoom, 0, 0, 0), Qt::AlignRight, note);
        m_painter.save();
        m_painter.setRenderHint(QPainter::Antialiasing);
        aboveMark(QPointF(noteRect.left() - markRoom / 2.0, noteRect.center().y() + 0.5));
        m_painter.restore();
    }
    top += line + line / 2 + 2;
    // Room under the plot for the hour labels; the plot keeps a usable height even
    // when the tables above ran long.
    const int plotBottom = std::max(top + y(0.12), y(0.94));
    const QRect plot(QPoint(x(0.13), top), QPoint(x(0.9), std::min(plotBottom, body.bottom() - line - 6)));
    const auto px = [&plot](double hour) { return plot.left() + hour / 24.0 * plot.width(); };
    const auto py = [&plot](double mgdl) {
        return plot.bottom() - (mgdl < scaleTop ? mgdl : scaleTop) / scaleTop * plot.height();
    };
    // Target bands behind: the consensus 70-180 range shaded green.
    m_painter.fillRect(QRectF(QPointF(plot.left(), py(180)), QPointF(plot.right(), py(70))), QColor(0x2E, 0x9E, 0x44, 40));
    m_painter.setPen(QPen(kFrame, 1));
    m_painter.drawRect(plot);
    for (int h = 0; h <= 24; h += 3) {
        m_painter.setPen(QPen(kFrame, 1, Qt::DotLine));
        m_painter.drawLine(QPointF(px(h), plot.top()), QPointF(px(h), plot.bottom()));
        m_painter.setPen(Qt::black);
        const QString label = QStringLiteral("%1:00").arg(h, 2, 10, QLatin1Char('0'));
        textOut(int(px(h)) - m_painter.fontMetrics().horizontalAdvance(label) / 2, plot.bottom() + 4, label, body);
    }
    // Tick labels from the top down; one that would touch the label above it
    // (54 under 70 on a low plot) moves down.
    int tickFree = plot.top() - line;
    for (const int level : {400, 250, 180, 70, 54}) {
        const QColor colour = level == 400 ? kFrame
                                           : QColor(QRgb(glucoseBandRgb(glucoseBand(level <= 70 ? level - 1 : level + 1))));
        m_painter.setPen(QPen(colour, 1, Qt::DashLine));
        m_painter.drawLine(QPointF(plot.left(), py(level)), QPointF(plot.right(), py(level)));
        m_painter.setPen(Qt::black);
        const QString label = glucose(level);
        const int labelTop = std::max(int(py(level)) - line / 2, tickFree);
        tickFree = textOut(plot.left() - m_painter.fontMetrics().horizontalAdvance(label) - 6, labelTop, label, body).bottom() + 1;
    }

    m_painter.save();
    m_painter.setRenderHint(QPainter::Antialiasing);
    const std::vector<HourlyBand> hours = hourlyBands(set, window);
    // The 10-90 % band behind, hour by hour, where an hour holds enough readings.
    m_painter.setPen(Qt::NoPen);
    m_painter.setBrush(QColor(0x10, 0x8D, 0xF7, 30));
    for (const HourlyBand &h : hours)
        if (h.n >= kOuterBandLeast)
            m_painter.drawRect(QRectF(QPointF(px(h.hour + 0.1), py(h.p90)), QPointF(px(h.hour + 0.9), py(h.p10))));
    // Runs of neighbouring hours share one band and one line.
    for (size_t i = 0; i < hours.size();) {
        size_t j = i + 1;
        while (j < hours.size() && hours[j].hour == hours[j - 1].hour + 1)
            ++j;
        QPolygonF band;
        QPolygonF median;
        for (size_t k = i; k < j; ++k) {
            band << QPointF(px(hours[k].hour + 0.5), py(hours[k].p75));
            median << QPointF(px(hours[k].hour + 0.5), py(hours[k].median));
        }
        for (size_t k = j; k-- > i;)
            band << QPointF(px(hours[k].hour + 0.5), py(hours[k].p25));
        m_painter.setPen(Qt::NoPen);
        m_painter.setBrush(QColor(0x10, 0x8D, 0xF7, 70));
        if (j - i > 1)
            m_painter.drawPolygon(band);
        else
            m_painter.drawRect(QRectF(QPointF(px(hours[i].hour + 0.3), py(hours[i].p75)),
                                      QPointF(px(hours[i].hour + 0.7), py(hours[i].p25))));
        m_painter.setPen(QPen(QColor(0x0B, 0x4F, 0x9C), 2.5));
        m_painter.setBrush(Qt::NoBrush);
        if (j - i > 1)
            m_painter.drawPolyline(median);
        else
            m_painter.drawLine(QPointF(px(hours[i].hour + 0.3), median[0].y()), QPointF(px(hours[i].hour + 0.7), median[0].y()));
        i = j;
    }
    for (int i = 0; i < set.count; ++i) {
        const ReadingRecord &r = set.records[size_t(i)];
        if (!isQualifyingReading(r) || !window.contains(r.takenAt))
            continue;
        const QPointF at(px(minuteOfDay(r.takenAt) / 60.0), py(countedValue(r.value)));
        if (aboveScale(r)) {
            aboveMark(at);
            continue;
        }
        m_painter.setPen(Qt::NoPen);
        m_painter.setBrush(QColor(QRgb(glucoseBandRgb(glucoseBand(r.value)))));
        m_painter.drawEllipse(at, dot, dot);
    }
    m_painter.restore();
}

void ReportPainter::drawStatisticsTable(const QVector<QPair<QString, QString>> &rows, const QRect &area, int &top)
{
    // The label column is as wide as the widest label, up to 55 % of the table;
    // a longer label wraps in it, and the values start after it.
    const QFont small = arial(8);
    QFont bold = small;
    bold.setBold(true);
    m_painter.setFont(small);
    const int pad = x(kGap);
    int labelWidth = 0;
    for (const auto &row : rows)
        labelWidth = std::max(labelWidth, m_painter.fontMetrics().horizontalAdvance(row.first));
    labelWidth = std::min(labelWidth, int(area.width() * 0.55));
    const int labelLeft = area.left() + pad;
    const int valueLeft = labelLeft + labelWidth + 2 * pad;
    const int valueWidth = area.right() - pad - valueLeft;
    const int minRow = y(0.0175);
    for (int i = 0; i < rows.size(); ++i) {
        m_painter.setFont(small);
        const int labelLines = int(wrapLines(rows[i].first, labelWidth).size());
        const int labelSpacing = m_painter.fontMetrics().lineSpacing();
        m_painter.setFont(bold);
        const int valueLines = int(wrapLines(rows[i].second, valueWidth).size());
        const int textHeight = std::max(labelLines * labelSpacing, valueLines * m_painter.fontMetrics().lineSpacing());
        const int rowHeight = std::max(minRow, textHeight + y(0.004));
        if (i % 2 == 0)
            m_painter.fillRect(QRect(area.left(), top, area.width(), rowHeight), kPanel);
        const int textTop = top + (rowHeight - textHeight) / 2;
        m_painter.setPen(Qt::black);
        m_painter.setFont(small);
        wrapped(QRect(labelLeft, textTop, labelWidth, textHeight), rows[i].first);
        m_painter.setFont(bold);
        wrapped(QRect(valueLeft, textTop, valueWidth, textHeight), rows[i].second);
        top += rowHeight;
    }
    m_painter.setFont(small);
}

void ReportPainter::drawMealTable(const QRect &area, int &top)
{
    const ReadingSet &set = *m_input.readings;
    const std::array<MealPair, kMealCount> meals =
        mealPairs(set, {set.firstDateTime, set.lastDateTime}, mealMinutes(m_input.patient.workingTimes));
    const QString unit = QLatin1Char(' ') + unitText();

    QFont heading = arial(11);
    heading.setBold(true);
    m_painter.setFont(heading);
    m_painter.setPen(kTitleBar.darker(140));
    top = wrapped(QRect(QPoint(area.left(), top), area.bottomRight()), m_input.text(TextLine::MealTableTitle)) + y(0.004);

    // Seven columns: the meal, then n, mean and the target share before and after it.
    const int pad = x(kGap);
    int edges[8];
    edges[0] = area.left();
    edges[1] = area.left() + int(area.width() * 0.19);
    for (int c = 2; c < 8; ++c)
        edges[c] = edges[1] + (area.right() + 1 - edges[1]) * (c - 1) / 6;
    const auto cell = [&edges, pad](int first, int last, int rowTop, int height) {
        return QRect(QPoint(edges[first] + pad, rowTop), QPoint(edges[last + 1] - pad, rowTop + height - 1));
    };
    const auto rowOf = [this](const QStringList &texts, const QVector<int> &widths) {
        int lines = 1;
        for (int i = 0; i < texts.size(); ++i)
            lines = std::max(lines, int(wrapLines(texts[i], widths[i]).size()));
        return lines * m_painter.fontMetrics().lineSpacing();
    };

    QFont small = arial(8);
    QFont bold = small;
    bold.setBold(true);
    m_painter.setFont(bold);
    m_painter.setPen(Qt::black);
    const int half = cell(1, 3, 0, 1).width();
    const QString beforeText = m_input.text(TextLine::ReportBeforeMeal);
    const QString afterText = m_input.text(TextLine::ReportAfterMeal);
    const int groupHeight = rowOf({beforeText, afterText}, {half, half});
    m_painter.fillRect(QRect(area.left(), top, area.width(), groupHeight + y(0.004)), kPanel);
    wrapped(cell(1, 3, top + y(0.002), groupHeight), beforeText, Qt::AlignHCenter);
    wrapped(cell(4, 6, top + y(0.002), groupHeight), afterText, Qt::AlignHCenter);
    top += groupHeight + y(0.004);

    const QString share80 = glucose(80) + QStringLiteral(" - ") + glucose(130) + unit;
    const QStringList columns = {QStringLiteral("n"), m_input.text(TextLine::Mean),
                                 m_input.text(TextLine::MealShareIn).arg(share80), QStringLiteral("n"),
                                 m_input.text(TextLine::Mean), m_input.text(TextLine::MealShareBelow).arg(glucose(180) + unit)};
    m_painter.setFont(small);
    const int column = cell(1, 1, 0, 1).width();
    const int columnHeight = rowOf(columns, QVector<int>(columns.size(), column));
    for (int c = 0; c < columns.size(); ++c)
        wrapped(cell(c + 1, c + 1, top, columnHeight), columns[c], Qt::AlignHCenter);
    top += columnHeight + y(0.003);

    // Fewer than three readings say nothing about a meal.
    const auto figures = [this, &unit](const MealFigures &f) {
        const bool enough = f.n >= kMealPairLeast && f.mean && f.share;
        const QString none = QStringLiteral("\u2013");
        return QStringList{QString::number(f.n), enough ? glucose(*f.mean) + unit : none,
                           enough ? QStringLiteral("%1 %").arg(*f.share) : none};
    };
    const int mealNames[kMealCount] = {TextLine::Breakfast, TextLine::Lunch, TextLine::Dinner};
    for (int m = 0; m < kMealCount; ++m) {
        const QStringList texts = QStringList{m_input.text(mealNames[m])} + figures(meals[size_t(m)].before)
                                  + figures(meals[size_t(m)].after);
        QVector<int> widths(texts.size(), column);
        widths[0] = cell(0, 0, 0, 1).width();
        m_painter.setFont(bold);
        const int height = std::max(rowOf(texts, widths), y(0.0175) - y(0.004));
        const int rowHeight = height + y(0.004);
        if (m % 2 == 1)
            m_painter.fillRect(QRect(area.left(), top, area.width(), rowHeight), kPanel);
        const int textTop = top + y(0.002);
        m_painter.setFont(small);
        wrapped(cell(0, 0, textTop, height), texts[0]);
        m_painter.setFont(bold);
        for (int c = 1; c < texts.size(); ++c)
            wrapped(cell(c, c, textTop, height), texts[c], Qt::AlignHCenter);
        top += rowHeight;
    }
    m_painter.setFont(small);
}

void ReportPainter::drawPage(const ReportPage &page, int number, int count, const ChartSource &charts)
{
    m_band = {number, count, page.kind == ReportPage::Kind::Chart};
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
    if (page.kind == ReportPage::Kind::Statistics) {
        DrawStatistics();
        return;
    }
    for (const ChartBlock &block : page.blocks)
        DrawChartBlock(block, charts ? charts(block.chart, block.view) : ChartPicture());
}

} // namespace glucalog
