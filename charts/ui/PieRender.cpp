#include "charts/ui/PieRender.h"

#include <QFont>
#include <QFontMetrics>

#include <algorithm>
#include <cmath>

namespace glucalog {

namespace {

constexpr int kMargin = 6;
constexpr int kCaptionHeight = 22;
constexpr int kLegendLineHeight = 20;
constexpr int kLegendSquare = 12;
constexpr int kLegendWidth = 110;
const QColor kSliceEdge(0x40, 0x40, 0x40);
const QColor kEmptyOutline(0xB4, 0xB4, 0xB4);

QFont legendFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(15);
    return font;
}

QRect plotArea(const QRect &rect, const PieChartData &pie)
{
    QRect area = rect.adjusted(kMargin, kMargin, -kMargin, -kMargin);
    if (!pie.caption.isEmpty())
        area.setTop(area.top() + kCaptionHeight);
    return area;
}

} // namespace

std::int32_t PieChartData::total() const
{
    std::int32_t sum = 0;
    for (const std::int32_t s : slices)
        sum += s;
    return sum;
}

PieChartData pieOfWindow(const PieCounts &counts, MealWindow window)
{
    PieChartData pie;
    pie.slices = counts.windows[size_t(window)];
    pie.legend = true;
    return pie;
}

PieChartData pieOfTotals(const PieCounts &counts)
{
    PieChartData pie;
    pie.slices = counts.totals;
    return pie;
}

QString pieLegendText(std::int32_t count, std::int32_t pieTotal)
{
    const double share = pieTotal == 0 ? 0.0 : count * 100.0 / pieTotal;
    return QStringLiteral("%1 (%2%)").arg(count).arg(static_cast<long long>(std::floor(share + 0.5)));
}

QString pieCountLabelText(std::int32_t count, std::int32_t n)
{
    if (n == 0)
        return QStringLiteral("0");
    return QString::asprintf("N = %3d ( %3d%% )", count, sharePercent(count, n));
}

QString pieTotalLabelText(std::int32_t n)
{
    return QString::asprintf("N = %3d", n);
}

QColor pieCategoryColour(RangeCategory category)
{
    return QColor::fromRgb(rangeCategoryRgb(category));
}

QRect pieCircleRect(const QRect &rect, const PieChartData &pie)
{
    const QRect area = plotArea(rect, pie);
    const int legendWidth = pie.legend ? std::min(kLegendWidth, area.width() / 2) : 0;
    const int diameter = std::max(0, std::min(area.width() - legendWidth, area.height()));
    const int left = pie.legend ? area.left() : area.left() + (area.width() - diameter) / 2;
    return QRect(left, area.top() + (area.height() - diameter) / 2, diameter, diameter);
}

void renderPie(QPainter &painter, const QRect &rect, const PieChartData &pie)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(rect, pie.background);

    if (!pie.caption.isEmpty()) {
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(14);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(QColor(0x1d, 0x3b, 0x57));
        painter.drawText(QRect(rect.left() + kMargin, rect.top() + kMargin, rect.width() - 2 * kMargin, kCaptionHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, pie.caption);
    }

    const QRect circle = pieCircleRect(rect, pie);
    const std::int32_t total = pie.total();
    if (total <= 0) {
        painter.setPen(QPen(kEmptyOutline, 1, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(circle);
        if (!pie.emptyText.isEmpty()) {
            QFont font = legendFont();
            font.setPixelSize(std::clamp(circle.height() / 8, 10, 15));
            painter.setFont(font);
            painter.setPen(QColor(0x80, 0x80, 0x80));
            painter.drawText(circle, Qt::AlignCenter, pie.emptyText);
        }
    } else {
        painter.setPen(QPen(kSliceEdge, 1));
        constexpr int kFullCircle = 360 * 16;
        constexpr int kTwelveOClock = 90 * 16;
        // Edges from the running sum, so the slices always close the circle.
        std::int64_t before = 0;
        for (int c = 0; c < kRangeCategoryCount; ++c) {
            const std::int32_t value = pie.slices[size_t(c)];
            if (value <= 0)
                continue;
            const int from = int(std::llround(double(before) * kFullCircle / total));
            before += value;
            const int to = int(std::llround(double(before) * kFullCircle / total));
            painter.setBrush(pieCategoryColour(static_cast<RangeCategory>(c)));
            if (to - from >= kFullCircle)
                painter.drawEllipse(circle);
            else
                painter.drawPie(circle, kTwelveOClock - from, -(to - from));
        }
    }

    if (pie.legend) {
        painter.setFont(legendFont());
        const int left = circle.right() + 1 + 12;
        const int height = kRangeCategoryCount * kLegendLineHeight;
        int top = circle.center().y() - height / 2;
        for (int c = 0; c < kRangeCategoryCount; ++c, top += kLegendLineHeight) {
            const int squareTop = top + (kLegendLineHeight - kLegendSquare) / 2;
            painter.setPen(QPen(kSliceEdge, 1));
            painter.setBrush(pieCategoryColour(static_cast<RangeCategory>(c)));
            painter.drawRect(QRect(left, squareTop, kLegendSquare, kLegendSquare));
            painter.setPen(Qt::black);
            painter.drawText(QRect(left + kLegendSquare + 6, top, rect.right() - left - kLegendSquare - 6, kLegendLineHeight),
                             Qt::AlignLeft | Qt::AlignVCenter, pieLegendText(pie.slices[size_t(c)], total));
        }
    }
    painter.restore();
}

} // namespace glucalog
