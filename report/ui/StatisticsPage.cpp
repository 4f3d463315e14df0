/*
 * Paints the body of the statistics page from top to bottom: title, bar of band shares, two tables
 * of figures side by side, a table by meal and a 24-hour plot. The constructor fixes the readings
 * and their window; draw() then runs the sections, each starting at m_top and moving it past what
 * it painted, so call order is page order. Text is measured in the painter's current font, so the
 * font must be set before measuring as well as before drawing. Limits and the plot's scale are in
 * mg/dL and pass through glucose() only when written as text.
 */
#include "report/ui/StatisticsPage.h"

#include "charts/GlucoseStats.h"
#include "report/ui/ReportPainter.h"
#include "store/DateTime.h"
#include "store/TextTable.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>

#include <algorithm>

namespace glucalog {

namespace {

// The body between the patient block's rule and the footer.
constexpr double kBodyTop = 0.326;
constexpr double kBodyBottom = 0.975;
// The 24-hour plot's left and right edges.
constexpr double kPlotLeft = 0.13;
constexpr double kPlotRight = 0.9;
// A fixed 0-400 mg/dL scale keeps sheets comparable; a Hi alone would squash
// everything else. Readings above it are marked on the top edge, and counted.
constexpr double kScaleTop = 400;

// Point size of the tables, legends and plot labels; the headings use 11.
constexpr qreal kSmallPoints = 8;

QFont headingFont()
{
    QFont font = pageFont(11);
    font.setBold(true);
    return font;
}

// The set's window is its first to last date-time as held, dated or not.
ChartWindow shownWindow(const ReportInput &input)
{
    // A history's window wins over the reading set; with neither, the window is a default one.
    if (input.history)
        return input.history->window;
    return input.readings ? ChartWindow{input.readings->firstDateTime, input.readings->lastDateTime} : ChartWindow{};
}

} // namespace

// Hours of the day across, mg/dL up to the scale's top, in the plot's pixels.
struct StatisticsPage::PlotScale
{
    QRect plot;

    // Hour 6 lies a quarter of the way across. Hour 24 falls on left + width, one pixel past
    // plot.right(), because QRect counts its right edge as inside.
    double x(double hour) const { return plot.left() + hour / 24.0 * plot.width(); }
    // Pixels grow downwards, so the height is taken off the bottom edge: 100 mg/dL sits a quarter
    // of the way up. Values over the scale are held at its top, so 450 lands where 400 does and
    // cannot leave the plot.
    double y(double mgdl) const { return plot.bottom() - (mgdl < kScaleTop ? mgdl : kScaleTop) / kScaleTop * plot.height(); }
};

// The copied PageCanvas brings the same painter and input along. The later members are computed
// from the earlier ones, and C++ initialises in the order of declaration, not of this list, so the
// class must declare m_body before m_top.
StatisticsPage::StatisticsPage(const PageCanvas &page)
    : PageCanvas(page),
      m_readings(m_input.shown()),
      m_window(shownWindow(m_input)),
      m_body(QPoint(x(PageGeometry::Left), y(kBodyTop)), QPoint(x(PageGeometry::Right), y(kBodyBottom))),
      m_top(m_body.top())
{
}

// Everything flows down the body by measured heights: a language with long
// words takes more lines, never another text's place.
void StatisticsPage::draw()
{
    // Text must not paint a box over the shaded rows, and the plot's frame is drawn with whatever
    // brush is set here: a filled one would cover the target range behind it.
    m_painter.setBackgroundMode(Qt::TransparentMode);
    m_painter.setBrush(Qt::NoBrush);
    const std::optional<GlucoseStats> stats =
        glucoseStats(m_readings, m_window, chartThresholds(m_input.patient, m_input.displayUnit != 0));
    drawTitle();
    // Without figures the page ends after its title.
    if (!stats)
        return;
    drawBandBar(*stats);
    drawFigureTables(*stats);
    drawMealTable();
    // The meal table stops flush with its last row, while the sections before it add their own gap
    // through below().
    m_top += y(0.014);
    drawDayPlot();
}

QRect StatisticsPage::rest() const
{
    return QRect(QPoint(m_body.left(), m_top), m_body.bottomRight());
}

// Takes the absolute bottom edge of what was just painted, not its height, and a gap given as a
// fraction of the page like the other y() values.
void StatisticsPage::below(int bottom, double gap)
{
    m_top = bottom + y(gap);
}

void StatisticsPage::drawTitle()
{
    m_painter.setFont(headingFont());
    m_painter.setPen(PageColour::TitleBar.darker(140));
    // The dates are added only when there is a period to name; without one the title stands alone.
    const QString period = m_input.shownPeriod() ? QStringLiteral("   ") + dt::format(m_window.first, m_input.datePattern)
                                                   + QStringLiteral(" ~ ") + dt::format(m_window.last, m_input.datePattern)
                                             : QString();
    below(wrapped(rest(), m_input.text(TextLine::Statistics) + period), 0.008);
    // The band bar's caption sets no pen of its own and relies on this black.
    m_painter.setPen(Qt::black);
}

// The share of readings in each consensus band as one bar, very low on the
// left, with a legend below it.
void StatisticsPage::drawBandBar(const GlucoseStats &st)
{
    m_painter.setFont(pageFont(kSmallPoints));
    below(wrapped(rest(), m_input.text(TextLine::BandTitle) + QStringLiteral(" (") + unitText() + QLatin1Char(')')), 0.004);
    // QRect built from two points includes both, so the 1 taken off makes the bar exactly y(0.024)
    // high.
    const QRect bar(QPoint(m_body.left(), m_top), QPoint(m_body.right(), m_top + y(0.024) - 1));
    const int legendTop = bar.bottom() + 1 + y(0.004);
    int legendBottom = legendTop;
    int left = bar.left();
    int cumulative = 0;
    for (int b = 0; b < kGlucoseBandCount; ++b) {
        const auto band = GlucoseBand(b);
        const QColor colour = QColor(QRgb(glucoseBandRgb(band)));
        // Each edge comes from the running sum, so rounding errors do not add up. Five shares of
        // 20 % on a 1004 pixel bar end at 201, 402, 602, 803 and 1004; five parts rounded by
        // themselves to 201 would reach 1005.
        cumulative += st.bands[size_t(b)];
        const int right = bar.left() + int(std::lround(double(bar.width()) * cumulative / 100.0));
        const QRect part(QPoint(left, bar.top()), QPoint(right - 1, bar.bottom()));
        // A share of 0, or one too small for a pixel, leaves right equal to left and the part with
        // no width.
        if (part.width() > 0)
            m_painter.fillRect(part, colour);
        const QString share = QStringLiteral("%1 %").arg(st.bands[size_t(b)]);
        m_painter.setPen(b == int(GlucoseBand::High) ? Qt::black : Qt::white);
        // A part too narrow for its number plus 4 pixels stays blank; the legend below gives the
        // share in any case.
        if (m_painter.fontMetrics().horizontalAdvance(share) + 4 < part.width())
            textIn(part, Qt::AlignCenter, share);
        left = right;

        // Legend below the bar: swatch, range and share, one fifth of the width each.
        const QString range = glucoseBandRangeText(band, m_input.displayUnit);
        // Multiplying before dividing keeps the slots even: on 1004 pixels they start at 0, 200,
        // 401, 602 and 803. They do not follow the widths of the parts above.
        const int slot = bar.left() + bar.width() * b / kGlucoseBandCount;
        const int lineHeight = m_painter.fontMetrics().height();
        // Half a line high and a quarter line down, which centres the swatch on the legend's first
        // line.
        const QRect swatch(slot, legendTop + lineHeight / 4, x(0.012), lineHeight / 2);
        m_painter.fillRect(swatch, colour);
        m_painter.setPen(Qt::black);
        const QRect legend(QPoint(swatch.right() + 1 + x(PageGeometry::Gap), legendTop),
                           QPoint(bar.left() + bar.width() * (b + 1) / kGlucoseBandCount - x(PageGeometry::Gap), legendTop + 2 * lineHeight));
        // The deepest of the legends decides where the next section starts, since each may wrap to
        // a different number of lines.
        legendBottom = std::max(legendBottom, wrapped(legend, range + QStringLiteral(": ") + share));
    }
    below(legendBottom, 0.012);
}

// The figures: glucose on the left, meals and risk on the right.
void StatisticsPage::drawFigureTables(const GlucoseStats &st)
{
    const QString unit = QLatin1Char(' ') + unitText();
    // A reading with a range mark shows that mark in place of number and unit; date and time
    // follow in both cases.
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
    // The risk words are consecutive text lines and the category is the offset into them. The
    // first LBGI category takes word 0, the first HBGI or ADRR category word 1, so the words and
    // the category values have to keep the same order.
    const int lbgiWord = int(lbgiCategory(st.lbgi));
    const int hbgiWord = int(hbgiCategory(st.hbgi)) + 1; // no "minimal" step
    const int adrrWord = int(adrrCategory(st.adrr)) + 1;
    // The same call that draw() makes for the statistics, so the limits printed beside the target
    // share are the ones it was counted with.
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
    // Labels that name a limit are text lines with a placeholder, filled here in the display unit;
    // one line serves both 70 and 54.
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
    const int middle = (m_body.left() + m_body.right()) / 2;
    const QRect leftArea(QPoint(m_body.left(), m_top), QPoint(middle - x(PageGeometry::Gap), m_body.bottom()));
    const QRect rightArea(QPoint(middle + x(PageGeometry::Gap), m_top), m_body.bottomRight());
    // The tables stand side by side, so each gets its own cursor from the same start, and m_top
    // moves only once, past the longer one.
    int leftBottom = m_top;
    int rightBottom = m_top;
    drawFigureTable(leftRows, leftArea, leftBottom);
    drawFigureTable(rightRows, rightArea, rightBottom);
    // The note explains the asterisk added to the ADRR row under the same condition. It is written
    // in the small font that drawFigureTable leaves set.
    if (st.adrrNote)
        rightBottom = wrapped(QRect(QPoint(rightArea.left() + x(PageGeometry::Gap), rightBottom + y(0.004)), rightArea.bottomRight()),
                              QStringLiteral("* ") + m_input.text(TextLine::AdrrNote));
    below(std::max(leftBottom, rightBottom), 0.014);
}

// Draws one two-column table inside area. top goes in as the first row's upper edge and comes back
// as the edge below the last row; m_top is left alone.
void StatisticsPage::drawFigureTable(const QVector<QPair<QString, QString>> &rows, const QRect &area, int &top)
{
    // The label column is as wide as the widest label, up to 55 % of the table;
    // a longer label wraps in it, and the values start after it.
    const QFont small = pageFont(kSmallPoints);
    QFont bold = small;
    bold.setBold(true);
    m_painter.setFont(small);
    const int pad = x(PageGeometry::Gap);
    int labelWidth = 0;
    for (const auto &row : rows)
        labelWidth = std::max(labelWidth, m_painter.fontMetrics().horizontalAdvance(row.first));
    labelWidth = std::min(labelWidth, int(area.width() * 0.55));
    const int labelLeft = area.left() + pad;
    // With an area 400 wide starting at 0 and a pad of 4, labels get at most 220 pixels, the
    // values start at 4 + 220 + 8 = 232 and have 399 - 4 - 232 = 163 left.
    const int valueLeft = labelLeft + labelWidth + 2 * pad;
    const int valueWidth = area.right() - pad - valueLeft;
    const int minRow = y(0.0175);
    for (int i = 0; i < rows.size(); ++i) {
        // wrapLines measures in the current font, so the label is counted in the small face and
        // the value in bold, just as they are drawn below.
        m_painter.setFont(small);
        const int labelLines = int(wrapLines(rows[i].first, labelWidth).size());
        const int labelSpacing = m_painter.fontMetrics().lineSpacing();
        m_painter.setFont(bold);
        const int valueLines = int(wrapLines(rows[i].second, valueWidth).size());
        const int textHeight = std::max(labelLines * labelSpacing, valueLines * m_painter.fontMetrics().lineSpacing());
        // y(0.004) is the padding above and below together; a single line still gets the minimum
        // row height.
        const int rowHeight = std::max(minRow, textHeight + y(0.004));
        // The shade goes down before the text, which it would otherwise cover.
        if (i % 2 == 0)
            m_painter.fillRect(QRect(area.left(), top, area.width(), rowHeight), PageColour::Panel);
        // The taller of the two texts is centred in the row; both start at this line, so a
        // one-line value stands level with the first line of a wrapped label.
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

void StatisticsPage::drawMealTable()
{
    // The patient's working times set the meal minutes by which readings are assigned to a meal,
    // within the same window as the other figures.
    const std::array<MealPair, kMealCount> meals = mealPairs(m_readings, m_window, mealMinutes(m_input.patient.workingTimes));
    const QString unit = QLatin1Char(' ') + unitText();

    // Taken once for its left edge and width; the vertical position follows m_top from here on.
    const QRect area = rest();
    m_painter.setFont(headingFont());
    m_painter.setPen(PageColour::TitleBar.darker(140));
    m_top = wrapped(area, m_input.text(TextLine::MealTableTitle)) + y(0.004);

    // Seven columns: the meal, then n, mean and the target share before and after it.
    const int pad = x(PageGeometry::Gap);
    // Eight edges bound the seven columns, the last one just outside the area. For an area 1000
    // wide starting at 0 they are 0, 190, 325, 460, 595, 730, 865 and 1000.
    int edges[8];
    edges[0] = area.left();
    edges[1] = area.left() + int(area.width() * 0.19);
    for (int c = 2; c < 8; ++c)
        edges[c] = edges[1] + (area.right() + 1 - edges[1]) * (c - 1) / 6;
    // Spans the columns first to last, both included, with the pad taken off at either side.
    const auto cell = [&edges, pad](int first, int last, int rowTop, int height) {
        return QRect(QPoint(edges[first] + pad, rowTop), QPoint(edges[last + 1] - pad, rowTop + height - 1));
    };
    // Height of a row by its cell with the most lines, in the font set at the time of the call;
    // texts and widths run in parallel.
    const auto rowOf = [this](const QStringList &texts, const QVector<int> &widths) {
        int lines = 1;
        for (int i = 0; i < texts.size(); ++i)
            lines = std::max(lines, int(wrapLines(texts[i], widths[i]).size()));
        return lines * m_painter.fontMetrics().lineSpacing();
    };

    QFont small = pageFont(kSmallPoints);
    QFont bold = small;
    bold.setBold(true);
    m_painter.setFont(bold);
    m_painter.setPen(Qt::black);
    // Only the width is wanted here, so row top and height are dummies. Columns 1 to 3 are the
    // figures before the meal, 4 to 6 those after it.
    const int half = cell(1, 3, 0, 1).width();
    const QString beforeText = m_input.text(TextLine::ReportBeforeMeal);
    const QString afterText = m_input.text(TextLine::ReportAfterMeal);
    const int groupHeight = rowOf({beforeText, afterText}, {half, half});
    m_painter.fillRect(QRect(area.left(), m_top, area.width(), groupHeight + y(0.004)), PageColour::Panel);
    wrapped(cell(1, 3, m_top + y(0.002), groupHeight), beforeText, Qt::AlignHCenter);
    wrapped(cell(4, 6, m_top + y(0.002), groupHeight), afterText, Qt::AlignHCenter);
    m_top += groupHeight + y(0.004);

    const QString share80 = glucose(80) + QStringLiteral(" - ") + glucose(130) + unit;
    // The order must match what figures() returns, once for before and once for after. Column 0
    // holds the meal's name and has no heading, hence the c + 1 below.
    const QStringList columns = {QStringLiteral("n"), m_input.text(TextLine::Mean),
                                 m_input.text(TextLine::MealShareIn).arg(share80), QStringLiteral("n"),
                                 m_input.text(TextLine::Mean), m_input.text(TextLine::MealShareBelow).arg(glucose(180) + unit)};
    m_painter.setFont(small);
    const int column = cell(1, 1, 0, 1).width();
    const int columnHeight = rowOf(columns, QVector<int>(columns.size(), column));
    for (int c = 0; c < columns.size(); ++c)
        wrapped(cell(c + 1, c + 1, m_top, columnHeight), columns[c], Qt::AlignHCenter);
    m_top += columnHeight + y(0.003);

    // Fewer than three readings say nothing about a meal.
    const auto figures = [this, &unit](const MealFigures &f) {
        // Guards the dereferences below as well: mean and share are optional. The count is printed
        // either way, so a row of dashes still shows how few readings there were.
        const bool enough = f.n >= kMealPairLeast && f.mean && f.share;
        const QString none = QStringLiteral("\u2013");
        return QStringList{QString::number(f.n), enough ? glucose(*f.mean) + unit : none,
                           enough ? QStringLiteral("%1 %").arg(*f.share) : none};
    };
    // Must follow the order of the array from mealPairs, as one index picks both name and figures.
    // If kMealCount grew, the entries not listed here would be 0 and name the wrong text line.
    const int mealNames[kMealCount] = {TextLine::Breakfast, TextLine::Lunch, TextLine::Dinner};
    for (int m = 0; m < kMealCount; ++m) {
        const QStringList texts = QStringList{m_input.text(mealNames[m])} + figures(meals[size_t(m)].before)
                                  + figures(meals[size_t(m)].after);
        QVector<int> widths(texts.size(), column);
        // The name column has its own width; the six figure columns share the width of the first.
        widths[0] = cell(0, 0, 0, 1).width();
        m_painter.setFont(bold);
        // Measured in bold for the whole row, though the name is drawn in the small face. Taking
        // y(0.004) off here and adding it back below gives at least y(0.0175), the same minimum as
        // in the figure tables.
        const int height = std::max(rowOf(texts, widths), y(0.0175) - y(0.004));
        const int rowHeight = height + y(0.004);
        // Shades only the middle one of the three meals.
        if (m % 2 == 1)
            m_painter.fillRect(QRect(area.left(), m_top, area.width(), rowHeight), PageColour::Panel);
        const int textTop = m_top + y(0.002);
        m_painter.setFont(small);
        wrapped(cell(0, 0, textTop, height), texts[0]);
        m_painter.setFont(bold);
        for (int c = 1; c < texts.size(); ++c)
            wrapped(cell(c, c, textTop, height), texts[c], Qt::AlignHCenter);
        m_top += rowHeight;
    }
    m_painter.setFont(small);
}

// The 24-hour plot: title, then the axis title on its own line above the top
// tick, the outer band's legend at its right, the count of readings above the
// scale below it.
void StatisticsPage::drawDayPlot()
{
    m_painter.setFont(headingFont());
    m_painter.setPen(PageColour::TitleBar.darker(140));
    below(wrapped(rest(), m_input.text(TextLine::PlotTitle)), 0.004);
    m_painter.setFont(pageFont(kSmallPoints));
    m_painter.setPen(Qt::black);
    const int line = m_painter.fontMetrics().height();
    // textOut gives back the rectangle it used, and the legend starts three gaps after it, so the
    // two cannot meet on this line.
    const QRect axisTitle = textOut(m_body.left(), m_top, unitText(), m_body);
    const QRect legend(QPoint(axisTitle.right() + 1 + x(PageGeometry::Gap) * 3, m_top), QPoint(m_body.right(), m_top + line - 1));
    textIn(legend, Qt::AlignRight, m_input.text(TextLine::PlotOuterBand));
    int above = 0;
    // The same test picks the triangles in drawPlotReadings, so the number in the note equals the
    // number of marks in the plot.
    for (const ReadingRecord &r : m_readings)
        above += aboveScale(r) ? 1 : 0;
    // Radius of a reading's dot: a 300th of the plot's width but at least 2 pixels. 1540 pixels
    // give about 5.1, while 462 would give 1.5 and are raised to 2.
    const qreal dot = std::max(2.0, (x(kPlotRight) - x(kPlotLeft)) / 300.0);
    if (above > 0) {
        // The note takes up a line only when there is something to count. legend was built from
        // the old m_top, which is why it is shifted by the same line + 2 below.
        m_top += line + 2;
        const QString note = m_input.text(TextLine::PlotAboveScale).arg(glucose(kScaleTop) + QLatin1Char(' ') + unitText(),
                                                                        QString::number(above));
        // The triangle is 3.2 dots wide, so 4 dots and a gap hold it. Taking this room off the
        // left of the note's area keeps a long note from running under the mark.
        const int markRoom = int(dot * 4) + x(PageGeometry::Gap);
        const QRect noteRect = textIn(legend.translated(0, line + 2).adjusted(markRoom, 0, 0, 0), Qt::AlignRight, note);
        // drawAboveMark leaves its pen and brush set; without the restore the plot's frame would
        // be filled with the mark's colour.
        m_painter.save();
        m_painter.setRenderHint(QPainter::Antialiasing);
        drawAboveMark(QPointF(noteRect.left() - markRoom / 2.0, noteRect.center().y() + 0.5), dot);
        m_painter.restore();
    }
    // The extra half line is for the 400 label, which is centred on the plot's top edge and so
    // reaches above it.
    m_top += line + line / 2 + 2;
    // Room under the plot for the hour labels; the plot keeps a usable height even
    // when the tables above ran long.
    const int plotBottom = std::max(m_top + y(0.12), y(0.94));
    // The body's bottom has the last word over the wanted height: line + 6 pixels stay free for
    // the hour labels, which start 4 pixels under the plot.
    const PlotScale scale{QRect(QPoint(x(kPlotLeft), m_top), QPoint(x(kPlotRight), std::min(plotBottom, m_body.bottom() - line - 6)))};
    // The grid comes first, so bands, median and dots lie on top of its lines.
    drawPlotGrid(scale, line);
    drawPlotReadings(scale, dot);
}

// Exactly 400 is still on the scale and gets an ordinary dot; only a counted value over it gets a
// triangle.
bool StatisticsPage::aboveScale(const ReadingRecord &r) const
{
    return isQualifyingReading(r) && m_window.contains(r.takenAt) && countedValue(r.value) > kScaleTop;
}

// An upward triangle in one colour for every reading above the scale. With a dot of 5 it reaches 8
// pixels up, 6.4 down and 8 to each side. Pen and brush stay changed, so callers save and restore
// the painter around it.
void StatisticsPage::drawAboveMark(QPointF centre, qreal dot)
{
    const QColor colour(QRgb(glucoseBandRgb(glucoseBand(kHiCountsAs))));
    const qreal s = dot * 1.6;
    m_painter.setPen(QPen(colour.darker(160), 1));
    m_painter.setBrush(colour);
    m_painter.drawPolygon(QPolygonF({centre + QPointF(0, -s), centre + QPointF(s, 0.8 * s), centre + QPointF(-s, 0.8 * s)}));
}

// The target range behind, the frame, the hour lines and the levels' dashed
// lines with their labels.
void StatisticsPage::drawPlotGrid(const PlotScale &scale, int line)
{
    const QRect &plot = scale.plot;
    // Target bands behind: the consensus 70-180 range shaded green.
    m_painter.fillRect(QRectF(QPointF(plot.left(), scale.y(180)), QPointF(plot.right(), scale.y(70))), QColor(0x2E, 0x9E, 0x44, 40));
    m_painter.setPen(QPen(PageColour::Frame, 1));
    m_painter.drawRect(plot);
    // Nine lines, every three hours from 00:00 to 24:00, each label centred under its line.
    for (int h = 0; h <= 24; h += 3) {
        m_painter.setPen(QPen(PageColour::Frame, 1, Qt::DotLine));
        m_painter.drawLine(QPointF(scale.x(h), plot.top()), QPointF(scale.x(h), plot.bottom()));
        m_painter.setPen(Qt::black);
        const QString label = QStringLiteral("%1:00").arg(h, 2, 10, QLatin1Char('0'));
        textOut(int(scale.x(h)) - m_painter.fontMetrics().horizontalAdvance(label) / 2, plot.bottom() + 4, label, m_body);
    }
    // Tick labels from the top down; one that would touch the label above it
    // (54 under 70 on a low plot) moves down.
    int tickFree = plot.top() - line;
    // Has to run from high to low, since tickFree only moves down the page.
    for (const int level : {400, 250, 180, 70, 54}) {
        // A limit is drawn in the colour of the band beyond it: 70 asks for the band of 69, 54 for
        // that of 53, 180 for that of 181 and 250 for that of 251. The top of the scale is no
        // limit and takes the frame's colour.
        const QColor colour = level == 400 ? PageColour::Frame
                                           : QColor(QRgb(glucoseBandRgb(glucoseBand(level <= 70 ? level - 1 : level + 1))));
        m_painter.setPen(QPen(colour, 1, Qt::DashLine));
        m_painter.drawLine(QPointF(plot.left(), scale.y(level)), QPointF(plot.right(), scale.y(level)));
        m_painter.setPen(Qt::black);
        const QString label = glucose(level);
        // On a plot 200 pixels high, 70 and 54 lie 35 and 27 pixels above the bottom. With 14
        // pixel lines the lower label would overlap by 6, so it moves down by 6; its dashed line
        // stays at the true level.
        const int labelTop = std::max(int(scale.y(level)) - line / 2, tickFree);
        tickFree = textOut(plot.left() - m_painter.fontMetrics().horizontalAdvance(label) - 6, labelTop, label, m_body).bottom() + 1;
    }
}

// The hourly bands and median behind, then a dot per reading in its band's colour.
void StatisticsPage::drawPlotReadings(const PlotScale &scale, qreal dot)
{
    m_painter.save();
    m_painter.setRenderHint(QPainter::Antialiasing);
    const std::vector<HourlyBand> hours = hourlyBands(m_readings, m_window);
    // The 10-90 % band behind, hour by hour, where an hour holds enough readings.
    m_painter.setPen(Qt::NoPen);
    // An alpha of 30 out of 255 lets the green target range and the grid show through; the inner
    // band below uses 70 and stands out from it.
    m_painter.setBrush(QColor(0x10, 0x8D, 0xF7, 30));
    // Each box covers 0.1 to 0.9 of its hour, so neighbouring hours stay apart. The 90th
    // percentile is the upper edge, being the smaller y.
    for (const HourlyBand &h : hours)
        if (h.n >= kOuterBandLeast)
            m_painter.drawRect(QRectF(QPointF(scale.x(h.hour + 0.1), scale.y(h.p90)), QPointF(scale.x(h.hour + 0.9), scale.y(h.p10))));
    // Runs of neighbouring hours share one band and one line.
    for (size_t i = 0; i < hours.size();) {
        size_t j = i + 1;
        // Finds the end of the run, one past its last hour. Hours 7, 8, 9 and 12 give a run of
        // three and then 12 alone, so no band is drawn across hours without figures.
        while (j < hours.size() && hours[j].hour == hours[j - 1].hour + 1)
            ++j;
        QPolygonF band;
        QPolygonF median;
        for (size_t k = i; k < j; ++k) {
            // An hour's figures stand at its middle: those for 7 are plotted at 7.5.
            band << QPointF(scale.x(hours[k].hour + 0.5), scale.y(hours[k].p75));
            median << QPointF(scale.x(hours[k].hour + 0.5), scale.y(hours[k].median));
        }
        // Goes back along the lower quartile so that the outline closes without crossing itself.
        // The index is compared before it is decremented, so the unsigned loop ends correctly even
        // when i is 0.
        for (size_t k = j; k-- > i;)
            band << QPointF(scale.x(hours[k].hour + 0.5), scale.y(hours[k].p25));
        // Set again for each run, because the median line of the run before leaves its own pen and
        // an empty brush.
        m_painter.setPen(Qt::NoPen);
        m_painter.setBrush(QColor(0x10, 0x8D, 0xF7, 70));
        // A lone hour has one point above and one below, which enclose no area, so it gets a box
        // from 0.3 to 0.7 of the hour and a median dash of the same width.
        if (j - i > 1)
            m_painter.drawPolygon(band);
        else
            m_painter.drawRect(QRectF(QPointF(scale.x(hours[i].hour + 0.3), scale.y(hours[i].p75)),
                                      QPointF(scale.x(hours[i].hour + 0.7), scale.y(hours[i].p25))));
        m_painter.setPen(QPen(QColor(0x0B, 0x4F, 0x9C), 2.5));
        m_painter.setBrush(Qt::NoBrush);
        if (j - i > 1)
            m_painter.drawPolyline(median);
        else
            m_painter.drawLine(QPointF(scale.x(hours[i].hour + 0.3), median[0].y()), QPointF(scale.x(hours[i].hour + 0.7), median[0].y()));
        i = j;
    }
    for (const ReadingRecord &r : m_readings) {
        if (!isQualifyingReading(r) || !m_window.contains(r.takenAt))
            continue;
        // The day is dropped and only the time kept, so all days lie over each other: 07:30 is
        // minute 450 and goes to hour 7.5.
        const QPointF at(scale.x(minuteOfDay(r.takenAt) / 60.0), scale.y(countedValue(r.value)));
        // PlotScale::y has already held the point at the top edge, so the triangle sits there
        // whatever the value.
        if (aboveScale(r)) {
            drawAboveMark(at, dot);
            continue;
        }
        // Needed for each dot, as a triangle drawn before it leaves an outline pen behind.
        m_painter.setPen(Qt::NoPen);
        m_painter.setBrush(QColor(QRgb(glucoseBandRgb(glucoseBand(r.value)))));
        m_painter.drawEllipse(at, dot, dot);
    }
    m_painter.restore();
}

} // namespace glucalog
