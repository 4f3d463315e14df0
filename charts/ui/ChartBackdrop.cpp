/*
 * Paints the coloured areas, lines and captions that surround a chart's marks, placing them
 * through the chart's own geometry so that they follow a zoom. drawChartBands chooses one painter
 * per time scale and fills opaque areas, so it has to run before anything that should stay visible
 * on top, such as the reference lines. The three entry points change the painter's pen, font or
 * clip without putting them all back; ChartFrame's render saves and restores the painter around
 * each of its callbacks, which suits them.
 */
#include "charts/ui/ChartBackdrop.h"

#include "store/DateTime.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace glucalog {

namespace {

const QColor kHypoRed(0xFF, 0x00, 0x00);
const QColor kBaseGrey(0xF0, 0xF0, 0xF0);
const QColor kBeforeMealYellow(0xFF, 0xF5, 0xD1);
const QColor kAfterMealBlue(0xE3, 0xF1, 0xFA);
const QColor kTargetBandBlue(0xE3, 0xEF, 0xFB);
const QColor kTargetBracketBlue(0x35, 0x9B, 0xFF);

// Below the plot area: the meal and year pictures, and the scale caption.
constexpr double kPictureTop = 20;
constexpr double kCaptionTop = 35;

QFont referenceFont()
{
    QFont font(QStringLiteral("Arial Unicode MS"));
    // Sized in pixels, like the fixed pixel offsets at which the text is placed.
    font.setPixelSize(13);
    font.setBold(true);
    return font;
}

QFont captionFont(bool bold)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(11);
    font.setBold(bold);
    return font;
}

// Text whose top-left corner is at `topLeft`.
void drawTextAt(QPainter &painter, const QPointF &topLeft, const QString &text)
{
    // drawText takes the baseline, so the ascent is added to the top edge. The painter must
    // already hold the font the text is drawn in.
    painter.drawText(QPointF(topLeft.x(), topLeft.y() + QFontMetricsF(painter.font()).ascent()), text);
}

// A rectangle with the white outline every backdrop area has.
void fillBand(QPainter &painter, const QRectF &rect, const QColor &colour)
{
    // Pen and brush stay changed afterwards, so later steps set their own pen.
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(colour);
    painter.drawRect(rect);
}

void drawScaleCaption(QPainter &painter, const ChartGeometry &g, const QString &caption)
{
    painter.setPen(Qt::black);
    painter.setFont(captionFont(true));
    // Kept inside the chart when the bottom axis shows no labels (week).
    const double top = std::min(g.plot.bottom() + kCaptionTop,
                                g.chart.bottom() - QFontMetricsF(painter.font()).height() - 2);
    drawTextAt(painter, QPointF(g.plot.right(), top), QStringLiteral("[") + caption + QStringLiteral("]"));
}

// Grey covers the whole plot first, then the five spans between the first six meal times are
// painted over it. Whatever lies outside those spans, such as the night, stays grey.
void draw24HourBack(QPainter &painter, const ChartGeometry &g, const ChartBackdrop &b)
{
    const QRectF &plot = g.plot;
    fillBand(painter, plot, kBaseGrey);
    const MealMinutes &meals = b.meals;
    // The axis is in hours, so minute 450 stands at 7.5. Clamping keeps a band inside the plot
    // when the axis is zoomed.
    const auto clampedX = [&](int minute) { return std::clamp(g.x(minute / 60.0), plot.left(), plot.right()); };
    for (int band = 0; band < 5; ++band) {
        const double left = clampedX(meals[size_t(band)]);
        const double right = clampedX(meals[size_t(band) + 1]);
        // A band zoomed out of view has both edges clamped to the same side, and one with its
        // times out of order has them reversed; neither is drawn.
        if (left < right)
            fillBand(painter, QRectF(QPointF(left, plot.top()), QPointF(right, plot.bottom())),
                     band % 2 == 0 ? kBeforeMealYellow : kAfterMealBlue);
    }
    const double top = plot.bottom() + kPictureTop;
    // Slots 1, 3 and 5 are where a before-meal band meets its after-meal band, so each picture is
    // centred on that boundary.
    const std::pair<const QImage *, int> pictures[] = {{&b.breakfast, 1}, {&b.lunch, 3}, {&b.dinner, 5}};
    for (const auto &[image, slot] : pictures)
        if (!image->isNull())
            painter.drawImage(QPointF(clampedX(meals[size_t(slot)]) - image->width() / 2.0, top), *image);
    drawScaleCaption(painter, g, b.scaleCaption);
}

// Day d covers d to d + 1 on the axis, so Sunday runs from 1 to 2 and its halves meet at 1.5,
// around the marker positions 1.25 and 1.75.
void drawWeekBack(QPainter &painter, const ChartGeometry &g, const ChartBackdrop &b)
{
    const QRectF &plot = g.plot;
    const auto clamped = [&](double x) { return std::clamp(x, plot.left(), plot.right()); };
    for (int d = 1; d <= 7; ++d) {
        // A day wholly outside a zoomed axis is skipped; otherwise clamping would leave a
        // zero-width band whose white outline still shows at the plot's edge.
        if (g.x(d + 1) < plot.left() || g.x(d) > plot.right())
            continue;
        const double x0 = clamped(g.x(d));
        const double xm = clamped(g.x(d + 0.5));
        const double x1 = clamped(g.x(d + 1));
        fillBand(painter, QRectF(QPointF(x0, plot.top()), QPointF(xm, plot.bottom())), kBeforeMealYellow);
        fillBand(painter, QRectF(QPointF(xm, plot.top()), QPointF(x1, plot.bottom())), kAfterMealBlue);
    }
    drawScaleCaption(painter, g, b.scaleCaption);
}

void drawPeriodBack(QPainter &painter, const ChartGeometry &g, const ChartBackdrop &b)
{
    const QRectF &plot = g.plot;
    painter.save();
    // Thresholds are not clamped here, so on a zoomed axis the target band can reach far past the
    // plot; the clip cuts it off.
    painter.setClipRect(plot);
    const double upper = g.y(b.thresholds.upper);
    const double lower = g.y(b.thresholds.lower);
    fillBand(painter, QRectF(QPointF(plot.left(), upper), QPointF(plot.right(), lower)), kTargetBandBlue);
    // Pixels grow downward, so an upper target at or above the plot's top leaves no room for grey
    // over the band.
    if (upper > plot.top())
        fillBand(painter, QRectF(QPointF(plot.left(), plot.top()), QPointF(plot.right(), upper)), kBaseGrey);
    if (lower > plot.top())
        fillBand(painter, QRectF(QPointF(plot.left(), lower), QPointF(plot.right(), plot.bottom())), kBaseGrey);
    // Lifts the clip, which would otherwise hide the year picture and the caption under the plot.
    painter.restore();

    // The year marker only where the new year lies on the axis: elsewhere it
    // would sit over the axis labels.
    const DateTimeParts today = dt::decode(dt::now());
    // Only the current year's first day is looked for, so a range lying wholly in earlier years
    // shows no year marker.
    const double newYear = g.x(dt::encode(today.year, 1, 1).value_or(0.0));
    if (!b.year.isNull() && newYear >= plot.left() && newYear <= plot.right()) {
        painter.drawImage(QPointF(newYear - b.year.width() / 2.0, plot.bottom() + kPictureTop), b.year);
        painter.setPen(Qt::white);
        painter.setFont(captionFont(false));
        drawTextAt(painter, QPointF(newYear - b.year.width() / 2.0 + 5, plot.bottom() + 23),
                   QString::number(today.year));
    }
    drawScaleCaption(painter, g, b.scaleCaption);
}

} // namespace

void drawChartBands(QPainter &painter, const ChartGeometry &g, const ChartBackdrop &backdrop)
{
    switch (backdrop.scale) {
    case TimeScale::Hour24: draw24HourBack(painter, g, backdrop); break;
    case TimeScale::Week: drawWeekBack(painter, g, backdrop); break;
    case TimeScale::Period: drawPeriodBack(painter, g, backdrop); break;
    }
}

void drawChartReferenceLines(QPainter &painter, const ChartGeometry &g, const ChartBackdrop &backdrop)
{
    const QRectF &plot = g.plot;
    // Reaches into the right margin, but not above or below the plot, where a
    // zoomed-out threshold would cross the axis labels.
    painter.setClipRect(QRectF(g.chart.left(), plot.top() - 8, g.chart.width(), plot.height() + 16));
    // Positions are worked out for both kinds of line, but each is drawn only when its flag is
    // set.
    const bool hypo = backdrop.hypoLine;
    const bool target = backdrop.targetLines;
    const double yHypo = g.y(backdrop.thresholds.hypo);
    const double yUpper = g.y(backdrop.thresholds.upper);
    const double yLower = g.y(backdrop.thresholds.lower);
    // A threshold outside the axis range gets no line at all, rather than one pinned to the plot's
    // edge.
    const auto across = [&](double y) {
        if (y >= plot.top() && y <= plot.bottom())
            painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    };
    if (hypo) {
        painter.setPen(QPen(kHypoRed, 2));
        across(yHypo);
    }
    const double right = plot.right();
    if (target) {
        painter.setPen(QPen(kTargetBracketBlue, 1));
        // Three sides of a box, open towards the plot, with its upright 30 pixels into the right
        // margin. Where a target lies beyond the plot, the clip above cuts the bracket short.
        const QPointF bracket[] = {{right + 10, yUpper}, {right + 30, yUpper}, {right + 30, yLower}, {right + 10, yLower}};
        painter.drawPolyline(bracket, 4);
        across(yUpper);
        across(yLower);
    }
    // Set before the captions because both the ascent in drawTextAt and the metrics of the target
    // text are read from the painter's font.
    painter.setFont(referenceFont());
    if (hypo) {
        painter.setPen(kHypoRed);
        drawTextAt(painter, QPointF(right + 8, yHypo - 8), backdrop.hypoText);
    }
    if (target) {
        const QString &text = backdrop.targetText;
        // Centres the word roughly between the two lines: with targets at pixels 100 and 220 the
        // middle is 160 and the text starts at 152.
        const QPointF at(right + 8, (yUpper + yLower) / 2 - 8);
        const QFontMetricsF metrics(painter.font());
        // The bracket's upright would otherwise run through the word.
        painter.fillRect(QRectF(at, QSizeF(metrics.horizontalAdvance(text), metrics.height())), Qt::white);
        painter.setPen(kTargetBracketBlue);
        drawTextAt(painter, at, text);
    }
}

void drawChartDayCaptions(QPainter &painter, const ChartGeometry &g, const ChartBackdrop &backdrop)
{
    painter.setFont(captionFont(false));
    for (int j = 0; j < 7; ++j) {
        painter.setPen(backdrop.workingDays[size_t(j)] ? Qt::black : Qt::red);
        // Entry j is day j + 1 on the axis, so its middle is j + 1.5: Sunday's name stands around
        // 1.5. This holds only for a week axis.
        drawTextAt(painter, QPointF(g.x(j + 1.5) - 10, g.plot.bottom() + 3), backdrop.dayNames[size_t(j)]);
    }
}

} // namespace glucalog
