#include "report/ui/ReportPainter.h"

#include "charts/GlucoseStats.h"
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

    // The glucose heading states the unit its cells are in.
    m_painter.setFont(arial(6));
    m_painter.setPen(kHeaderText);
    const QFontMetrics unitMetrics = m_painter.fontMetrics();
    textOut(edges[4] - x(0.004) - unitMetrics.horizontalAdvance(unitText()),
            y(0, top) + (y(0.022534014, top) - y(0, top) - unitMetrics.height()) / 2, unitText());
    m_painter.setFont(arial(10));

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

QString ReportPainter::glucose(double mgdl) const
{
    return formatReportNumber(m_input.displayUnit == 0 ? mgdl : mgdl / 18.01, m_input.displayUnit);
}

QString ReportPainter::unitText() const
{
    return m_input.displayUnit == 0 ? QStringLiteral("mg/dL") : QStringLiteral("mmol/L");
}

void ReportPainter::DrawStatistics()
{
    constexpr int kLineStatistics = 204;
    constexpr int kLineBandTitle = 230;
    constexpr int kLinePlotTitle = 229;
    constexpr int kLineAdrrNote = 228;
    constexpr int kLineRiskWords = 224; // minimal, low, moderate, high

    m_painter.setBackgroundMode(Qt::TransparentMode);
    m_painter.setBrush(Qt::NoBrush);
    const ReadingSet empty;
    const ReadingSet &set = m_input.readings ? *m_input.readings : empty;
    const ChartWindow window{set.firstDateTime, set.lastDateTime};
    const std::optional<GlucoseStats> stats =
        glucoseStats(set, window, chartThresholds(m_input.patient, m_input.displayUnit != 0));

    QFont heading = arial(11);
    heading.setBold(true);
    m_painter.setFont(heading);
    m_painter.setPen(kTitleBar.darker(140));
    textOut(x(0.072), y(0.326), m_input.text(kLineStatistics) + QStringLiteral("   ")
                                    + dt::format(window.first, m_input.datePattern) + QStringLiteral(" ~ ")
                                    + dt::format(window.last, m_input.datePattern));
    m_painter.setPen(Qt::black);
    if (!stats)
        return;
    const GlucoseStats &st = *stats;
    const QString unit = QLatin1Char(' ') + unitText();

    // The band bar, very low on the left.
    QFont small = arial(8);
    m_painter.setFont(small);
    textOut(x(0.072), y(0.352), m_input.text(kLineBandTitle) + QStringLiteral(" (") + unitText() + QLatin1Char(')'));
    const QRect bar = rect(0.072, 0.368, 0.927, 0.392);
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
            m_painter.drawText(part, Qt::AlignCenter, share);
        left = right;

        // Legend below the bar: swatch, range and share, one fifth of the width each.
        const QString range = glucoseBandRangeText(band, m_input.displayUnit);
        const double legendLeft = 0.072 + b * 0.171;
        const QRect swatch = rect(legendLeft, 0.398, legendLeft + 0.012, 0.406);
        m_painter.fillRect(swatch, colour);
        m_painter.setPen(Qt::black);
        textOut(swatch.right() + x(0.006), y(0.3965), range + QStringLiteral(": ") + share);
    }

    // The figures: glucose on the left, meals and risk on the right.
    const auto atText = [this](const ValueAt &v) {
        const QString value = v.held > 600  ? QStringLiteral("Hi")
                              : v.held < 10 ? QStringLiteral("Lo")
                                            : glucose(v.value) + QLatin1Char(' ') + unitText();
        return value + QStringLiteral("   ") + dt::format(v.at, m_input.datePattern)
               + QLatin1Char(' ') + dt::format(v.at, m_input.timePattern);
    };
    const auto oneDecimal = [](double v) { return QString::number(v, 'f', 1); };
    const auto percent = [](std::optional<int> v) { return v ? QStringLiteral("%1 %").arg(*v) : QStringLiteral("-"); };
    const auto mean = [this, &unit](const MealFigures &m) {
        return m.mean ? glucose(*m.mean) + unit + QStringLiteral("  (n = %1)").arg(m.n) : QStringLiteral("-  (n = 0)");
    };
    const auto riskWord = [this](int category) { return m_input.text(kLineRiskWords + category); };
    const int lbgiWord = int(lbgiCategory(st.lbgi));
    const int hbgiWord = int(hbgiCategory(st.hbgi)) + 1; // no "minimal" step
    const int adrrWord = int(adrrCategory(st.adrr)) + 1;
    const ChartThresholds target = chartThresholds(m_input.patient, m_input.displayUnit != 0);
    const QVector<QPair<QString, QString>> leftRows = {
        {m_input.text(206), QString::number(st.n)},
        {m_input.text(207), QStringLiteral("%1 / %2").arg(st.daysWithReadings).arg(st.days)},
        {m_input.text(208), oneDecimal(st.perDay)},
        {m_input.text(209), glucose(st.mean) + unit},
        {m_input.text(210), st.sd ? glucose(*st.sd) + unit : QStringLiteral("-")},
        {m_input.text(211), st.cv ? oneDecimal(*st.cv) + QStringLiteral(" %") : QStringLiteral("-")},
        {m_input.text(212), glucose(st.median) + unit},
        {m_input.text(213), atText(st.min)},
        {m_input.text(214), atText(st.max)},
        {m_input.text(215), QStringLiteral("%1 %  (%2 - %3%4)")
                                .arg(st.inTarget)
                                .arg(glucose(target.lower), glucose(target.upper), unit)},
    };
    const QVector<QPair<QString, QString>> rightRows = {
        {m_input.text(216).arg(glucose(70) + unit), QString::number(st.below70)},
        {m_input.text(216).arg(glucose(54) + unit), QString::number(st.below54)},
        {m_input.text(217), mean(st.beforeMeal)},
        {m_input.text(218).arg(glucose(80) + QStringLiteral(" - ") + glucose(130) + unit), percent(st.beforeMeal.share)},
        {m_input.text(219), mean(st.afterMeal)},
        {m_input.text(220).arg(glucose(180) + unit), percent(st.afterMeal.share)},
        {m_input.text(221), oneDecimal(st.lbgi) + QStringLiteral("  (") + riskWord(lbgiWord) + QLatin1Char(')')},
        {m_input.text(222), oneDecimal(st.hbgi) + QStringLiteral("  (") + riskWord(hbgiWord) + QLatin1Char(')')},
        {m_input.text(223), oneDecimal(st.adrr) + QStringLiteral("  (") + riskWord(adrrWord) + QLatin1Char(')')
                                + (st.adrrNote ? QStringLiteral(" *") : QString())},
    };
    const double rowHeight = 0.0175;
    const auto table = [&](const QVector<QPair<QString, QString>> &rows, double labelLeft, double valueLeft) {
        for (int i = 0; i < rows.size(); ++i) {
            const double top = 0.425 + i * rowHeight;
            if (i % 2 == 0)
                m_painter.fillRect(rect(labelLeft - 0.006, top - 0.002, labelLeft + 0.415, top + rowHeight - 0.002), kPanel);
            m_painter.setPen(Qt::black);
            textOut(x(labelLeft), y(top), rows[i].first);
            QFont bold = small;
            bold.setBold(true);
            m_painter.setFont(bold);
            textOut(x(valueLeft), y(top), rows[i].second);
            m_painter.setFont(small);
        }
    };
    table(leftRows, 0.078, 0.27);
    table(rightRows, 0.506, 0.72);
    if (st.adrrNote)
        textOut(x(0.506), y(0.425 + rightRows.size() * rowHeight + 0.004), QStringLiteral("* ") + m_input.text(kLineAdrrNote));

    // The 24-hour plot.
    m_painter.setFont(heading);
    m_painter.setPen(kTitleBar.darker(140));
    textOut(x(0.072), y(0.63), m_input.text(kLinePlotTitle));
    m_painter.setFont(small);
    const QRect plot = rect(0.13, 0.66, 0.92, 0.94);
    // A fixed 0-400 mg/dL scale keeps sheets comparable; a Hi alone would squash
    // everything else, so readings above it sit on the top edge.
    constexpr double top = 400;
    const auto px = [&plot](double hour) { return plot.left() + hour / 24.0 * plot.width(); };
    const auto py = [&plot](double mgdl) { return plot.bottom() - (mgdl < top ? mgdl : top) / top * plot.height(); };
    // Target bands behind: the consensus 70-180 range shaded green.
    m_painter.fillRect(QRectF(QPointF(plot.left(), py(180)), QPointF(plot.right(), py(70))), QColor(0x2E, 0x9E, 0x44, 40));
    m_painter.setPen(QPen(kFrame, 1));
    m_painter.drawRect(plot);
    for (int h = 0; h <= 24; h += 3) {
        m_painter.setPen(QPen(kFrame, 1, Qt::DotLine));
        m_painter.drawLine(QPointF(px(h), plot.top()), QPointF(px(h), plot.bottom()));
        m_painter.setPen(Qt::black);
        const QString label = QStringLiteral("%1:00").arg(h, 2, 10, QLatin1Char('0'));
        textOut(int(px(h)) - m_painter.fontMetrics().horizontalAdvance(label) / 2, plot.bottom() + 4, label);
    }
    for (const int level : {54, 70, 180, 250, 400}) {
        const QColor colour = level == 400 ? kFrame
                                           : QColor(QRgb(glucoseBandRgb(glucoseBand(level <= 70 ? level - 1 : level + 1))));
        m_painter.setPen(QPen(colour, 1, Qt::DashLine));
        m_painter.drawLine(QPointF(plot.left(), py(level)), QPointF(plot.right(), py(level)));
        m_painter.setPen(Qt::black);
        const QString label = glucose(level);
        textOut(plot.left() - m_painter.fontMetrics().horizontalAdvance(label) - 6,
                int(py(level)) - m_painter.fontMetrics().height() / 2, label);
    }
    textOut(x(0.072), plot.top(), unitText());

    m_painter.save();
    m_painter.setRenderHint(QPainter::Antialiasing);
    const std::vector<HourlyBand> hours = hourlyBands(set, window);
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
    m_painter.setPen(Qt::NoPen);
    const qreal dot = std::max(2.0, plot.width() / 300.0);
    for (int i = 0; i < set.count; ++i) {
        const ReadingRecord &r = set.records[size_t(i)];
        if (!isQualifyingReading(r) || !window.contains(r.takenAt))
            continue;
        const int v = countedValue(r.value);
        m_painter.setBrush(QColor(QRgb(glucoseBandRgb(glucoseBand(r.value)))));
        m_painter.drawEllipse(QPointF(px(minuteOfDay(r.takenAt) / 60.0), py(v)), dot, dot);
    }
    m_painter.restore();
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
    if (page.kind == ReportPage::Kind::Statistics) {
        DrawStatistics();
        return;
    }
    for (const ChartBlock &block : page.blocks)
        DrawChartBlock(block, charts ? charts(block.chart, block.view) : ChartPicture());
}

} // namespace glucalog
