/*
 * Draws the comparison page and the months pages of a history's report from the top of the body
 * down. m_top is the shared cursor: the heading, the wrapped lines and each table row start at it
 * and move it down, so the order of calls is the order on the page. Both pages turn their figures
 * into rows of strings and hand them to table(), which sizes and draws them.
 */
#include "report/ui/HistoryPages.h"

#include "charts/MonthlyStats.h"
#include "charts/PeriodComparison.h"
#include "report/ui/ReportPainter.h"
#include "store/DateTime.h"
#include "store/TextTable.h"

#include <QPainter>

#include <algorithm>

namespace glucalog {

namespace {

// Fractions of H: on a surface 2352 high the body runs from pixel 766 to 2293.
constexpr double kBodyTop = 0.326;
constexpr double kBodyBottom = 0.975;
constexpr qreal kSmallPoints = 8;

QString period(const ChartWindow &window, const QString &pattern)
{
    return dt::format(window.first, pattern) + QStringLiteral(" ~ ") + dt::format(window.last, pattern);
}

// Relies on the enum's order: each figure from BeforeBreakfast on counts as glucose and is
// converted to the display unit. A figure of another sort has to come before it.
bool isGlucose(ComparedFigure figure)
{
    return figure == ComparedFigure::Mean || figure == ComparedFigure::Sd || figure >= ComparedFigure::BeforeBreakfast;
}

bool isPercent(ComparedFigure figure)
{
    return figure == ComparedFigure::Cv || figure == ComparedFigure::InRange || figure == ComparedFigure::Below70
           || figure == ComparedFigure::Below54;
}

} // namespace

// The base is copied first because x() and y() need its width and height, and m_body has to stay
// declared before m_top, which starts from it.
HistoryPages::HistoryPages(const PageCanvas &page)
    : PageCanvas(page),
      m_body(QPoint(x(PageGeometry::Left), y(kBodyTop)), QPoint(x(PageGeometry::Right), y(kBodyBottom))),
      m_top(m_body.top())
{
    m_painter.setBackgroundMode(Qt::TransparentMode);
    m_painter.setBrush(Qt::NoBrush);
}

// Wraps the title into what is left of the body. It leaves a black pen and the small font behind,
// which the lines drawn after it rely on.
void HistoryPages::heading(const QString &text)
{
    QFont font = pageFont(11);
    font.setBold(true);
    m_painter.setFont(font);
    m_painter.setPen(PageColour::TitleBar.darker(140));
    m_top = wrapped(QRect(QPoint(m_body.left(), m_top), m_body.bottomRight()), text) + y(0.008);
    m_painter.setPen(Qt::black);
    m_painter.setFont(pageFont(kSmallPoints));
}

// The weights are shares of the body's width and must not add up to 0. The header and each row may
// have at most as many cells as there are weights. Nothing here checks the body's bottom, so the
// caller has to bound the number of rows.
void HistoryPages::table(const QStringList &header, const QVector<QStringList> &rows, const QVector<int> &weights)
{
    int total = 0;
    for (int w : weights)
        total += w;
    // Each edge comes from the running sum, not from added-up rounded widths, so the last one
    // lands exactly on left + width. Weights 34, 18, 18, 30 on a width of 1000 give offsets 0,
    // 340, 520, 700, 1000. The product is taken in 64 bits so that it cannot overflow.
    QVector<int> edges{m_body.left()};
    int sum = 0;
    for (int w : weights) {
        sum += w;
        edges << m_body.left() + int(qint64(m_body.width()) * sum / total);
    }
    const int pad = x(PageGeometry::Gap);
    QFont small = pageFont(kSmallPoints);
    QFont bold = small;
    bold.setBold(true);
    // Two passes over the cells: the first finds the tallest one, the second draws. Both must
    // choose the same font and width for a cell, or the text would wrap into more lines than were
    // measured.
    const auto row = [&](const QStringList &cells, bool shaded, bool isHeader) {
        int height = 0;
        for (int c = 0; c < cells.size(); ++c) {
            m_painter.setFont(isHeader || c > 0 ? bold : small);
            const int width = edges[c + 1] - edges[c] - 2 * pad;
            height = std::max(height, int(wrapLines(cells[c], width).size()) * m_painter.fontMetrics().lineSpacing());
        }
        // At least 0.0175 of H, which is 41 pixels on a height of 2352; a taller cell stretches
        // the row and keeps a small margin.
        const int rowHeight = std::max(y(0.0175), height + y(0.004));
        if (shaded)
            m_painter.fillRect(QRect(m_body.left(), m_top, m_body.width(), rowHeight), PageColour::Panel);
        // Centres the tallest cell in the row; shorter cells start on the same first line.
        const int textTop = m_top + (rowHeight - height) / 2;
        for (int c = 0; c < cells.size(); ++c) {
            m_painter.setFont(isHeader || c > 0 ? bold : small);
            wrapped(QRect(edges[c] + pad, textTop, edges[c + 1] - edges[c] - 2 * pad, height), cells[c],
                    c == 0 ? Qt::AlignLeft : Qt::AlignHCenter);
        }
        m_top += rowHeight;
    };
    row(header, true, true);
    // Shades the second, fourth and so on, so the first row stands out from the shaded header.
    for (int r = 0; r < rows.size(); ++r)
        row(rows[r], r % 2 == 1, false);
    m_painter.setFont(small);
}

void HistoryPages::drawComparison()
{
    heading(m_input.text(TextLine::ComparisonTitle));
    // Without a history the page keeps its heading and nothing else.
    if (!m_input.history)
        return;
    const PeriodComparison c =
        comparePeriods(m_input.history->dated(), m_input.history->window,
                       chartThresholds(m_input.patient, m_input.displayUnit != 0), mealMinutes(m_input.patient.workingTimes));
    const QString unit = QLatin1Char(' ') + unitText();
    const QString thisPeriod = m_input.text(TextLine::ThisPeriod);
    const QString before = m_input.text(TextLine::PeriodBefore);
    const QRect area(QPoint(m_body.left(), m_top), m_body.bottomRight());
    m_top = wrapped(area, thisPeriod + QStringLiteral(": ") + period(c.current.window, m_input.datePattern));
    m_top = wrapped(QRect(QPoint(m_body.left(), m_top), m_body.bottomRight()),
                    before + QStringLiteral(": ") + period(c.earlier.window, m_input.datePattern))
            + y(0.008);
    // The note goes above the table, which is drawn in either case.
    if (!c.compared) {
        m_painter.setFont(pageFont(9));
        m_top = wrapped(QRect(QPoint(m_body.left(), m_top), m_body.bottomRight()), notComparedText(c, m_input.texts))
                + y(0.008);
        m_painter.setFont(pageFont(kSmallPoints));
    }

    // Glucose in the display unit; in mg/dL as the change was taken (one decimal).
    const auto value = [this](const std::optional<double> &v, ComparedFigure figure, bool sign) {
        // A missing figure becomes a dash. The plus sign is added for a positive change; a minus
        // comes with the number itself, and zero has no sign.
        if (!v)
            return QStringLiteral("\u2013");
        QString text = isGlucose(figure) && m_input.displayUnit != 0 ? glucose(*v)
                                                                     : QString::number(*v, 'f', comparedDecimals(figure));
        if (sign && *v > 0)
            text.prepend(QLatin1Char('+'));
        return isPercent(figure) ? text + QStringLiteral(" %") : text;
    };
    const QString withUnit = QStringLiteral(" (") + unitText() + QLatin1Char(')');
    const int mealNames[kMealCount] = {TextLine::Breakfast, TextLine::Lunch, TextLine::Dinner};
    // Indexed by int(f.figure) further down, so the order here must follow ComparedFigure. These
    // eight take places 0 to 7.
    QStringList labels = {
        m_input.text(TextLine::Readings),
        m_input.text(TextLine::ReadingsPerDay),
        m_input.text(TextLine::Mean) + withUnit,
        m_input.text(TextLine::StandardDeviation) + withUnit,
        m_input.text(TextLine::CoefficientOfVariation),
        glucose(70) + QStringLiteral(" - ") + glucose(180) + unit,
        m_input.text(TextLine::ReadingsBelow).arg(glucose(70) + unit),
        m_input.text(TextLine::ReadingsBelow).arg(glucose(54) + unit),
    };
    // Meal m has its before-meal label at 8 + 2m and its after-meal label at 9 + 2m, so lunch has
    // 10 and 11.
    for (int m = 0; m < kMealCount; ++m)
        for (int line : {TextLine::ReportBeforeMeal, TextLine::ReportAfterMeal})
            labels << m_input.text(mealNames[m]) + QStringLiteral(", ") + m_input.text(line) + withUnit;
    QVector<QStringList> rows;
    for (const FigureChange &f : c.figures) {
        const QString words = changeWords(f, m_input.texts);
        rows << QStringList{labels[int(f.figure)], value(f.current, f.figure, false), value(f.earlier, f.figure, false),
                            f.change ? value(f.change, f.figure, true) + QStringLiteral("  ") + words : QStringLiteral("\u2013")};
    }
    table({QString(), thisPeriod, before, m_input.text(TextLine::ChangeColumn)}, rows, {34, 18, 18, 30});
}

// first is a position in the list monthlyFigures returns for the whole history, so each months
// page computes that list again and draws its own slice.
void HistoryPages::drawMonths(int first, int rows)
{
    heading(m_input.text(TextLine::MonthsTitle));
    if (!m_input.history)
        return;
    const std::vector<MonthFigures> months =
        monthlyFigures(m_input.history->dated(), chartThresholds(m_input.patient, m_input.displayUnit != 0));
    const QString unit = QLatin1Char(' ') + unitText();
    QVector<QStringList> cells;
    const QString none = QStringLiteral("\u2013");
    // Stops at the end of the list: with 30 months, first 24 and rows 24 this draws the six months
    // 24 to 29. A first past the end leaves the header alone.
    for (int i = first; i < std::min(first + rows, int(months.size())); ++i) {
        const MonthFigures &m = months[size_t(i)];
        const QString month = QStringLiteral("%1-%2").arg(m.year).arg(m.month, 2, 10, QLatin1Char('0'));
        // A month without statistics keeps its row, with a count of 0 and dashes, so that gaps in
        // the history stay visible.
        if (!m.stats) {
            cells << QStringList{month, QStringLiteral("0"), none, none, none, none, none};
            continue;
        }
        const GlucoseStats &s = *m.stats;
        // The cells must keep the order of the header below. The two low figures appear as bare
        // numbers here, while the comparison page adds a percent sign to them.
        cells << QStringList{month,
                             QString::number(s.n),
                             glucose(s.mean),
                             s.sd ? glucose(*s.sd) : none,
                             QStringLiteral("%1 %").arg(s.bands[size_t(GlucoseBand::InRange)]),
                             QString::number(s.below70),
                             QString::number(s.below54)};
    }
    table({m_input.text(TextLine::MonthColumn), m_input.text(TextLine::Readings),
           m_input.text(TextLine::Mean) + QStringLiteral(" (") + unitText() + QLatin1Char(')'),
           m_input.text(TextLine::StandardDeviation), glucose(70) + QStringLiteral(" - ") + glucose(180) + unit,
           m_input.text(TextLine::ReadingsBelow).arg(glucose(70) + unit),
           m_input.text(TextLine::ReadingsBelow).arg(glucose(54) + unit)},
          cells, {14, 11, 15, 12, 16, 16, 16});
}

} // namespace glucalog
