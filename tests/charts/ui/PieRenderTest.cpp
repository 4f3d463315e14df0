/*
 * Paints pies into off-screen images and compares single pixels with the expected slice colours;
 * label texts are compared as plain strings. The helpers build the chart data and paint it, and
 * pieCircleRect then gives the circle from which an angle becomes a sample pixel. It must get the
 * same rectangle and data as the painting, or the samples miss their slices.
 */
#include "charts/ui/PieRender.h"

#include <QImage>
#include <QPicture>
#include <QtMath>
#include <gtest/gtest.h>

using namespace glucalog;

namespace {

// The pixel halfway out from the centre at `degrees` clockwise from twelve o'clock.
QPoint inSlice(const QRect &circle, double degrees)
{
    // A quarter of the diameter is half the radius, clear of the rim and of the centre where
    // slices meet. Image rows grow downwards, so the cosine is subtracted: 0 degrees lies above
    // the centre, 90 degrees to its right.
    const double r = circle.width() / 4.0;
    const double a = qDegreesToRadians(degrees);
    return QPoint(qRound(circle.center().x() + r * std::sin(a)), qRound(circle.center().y() - r * std::cos(a)));
}

QImage paint(const QSize &size, const PieChartData &pie)
{
    QImage image(size, QImage::Format_RGB32);
    // No test expects magenta, so a pixel the renderer leaves unpainted fails its comparison.
    image.fill(Qt::magenta);
    QPainter painter(&image);
    renderPie(painter, image.rect(), pie);
    return image;
}

PieChartData pie(std::array<std::int32_t, 4> slices, QColor background, bool legend = false)
{
    PieChartData data;
    data.slices = slices;
    data.background = background;
    data.legend = legend;
    return data;
}

} // namespace

TEST(PieRender, SlicesRunClockwiseFromTwelveInCategoryOrderWithTheirColours)
{
    // Above 1, below 1, within 2, hypo 0: above 0-90 degrees, below 90-180, within 180-360.
    const PieChartData data = pie({1, 1, 2, 0}, Qt::white, true);
    const QImage image = paint(QSize(256, 112), data);
    const QRect circle = pieCircleRect(image.rect(), data);
    ASSERT_GT(circle.width(), 60);
    EXPECT_EQ(image.pixelColor(inSlice(circle, 45)), QColor(0xFF, 0xD2, 0x1D));
    EXPECT_EQ(image.pixelColor(inSlice(circle, 135)), QColor(0xD3, 0x0B, 0x0B));
    EXPECT_EQ(image.pixelColor(inSlice(circle, 225)), QColor(0x11, 0x8D, 0xF6));
    EXPECT_EQ(image.pixelColor(inSlice(circle, 315)), QColor(0x11, 0x8D, 0xF6));
    // Background outside the circle; the legend lies right of it.
    EXPECT_EQ(image.pixelColor(1, 1), QColor(Qt::white));
    EXPECT_LT(circle.right(), image.width() / 2);
}

TEST(PieRender, AWholeHypoPieIsWhiteOnAGreyCellAndAnEmptyPieShowsTheBackground)
{
    // On a grey cell a white slice can be told from plain background.
    const QColor grey(0xEB, 0xEB, 0xEB);
    const PieChartData hypo = pie({0, 0, 0, 7}, grey);
    QImage image = paint(QSize(200, 200), hypo);
    QRect circle = pieCircleRect(image.rect(), hypo);
    EXPECT_EQ(image.pixelColor(circle.center()), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(inSlice(circle, 200)), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(2, 2), grey);

    const PieChartData empty = pie({0, 0, 0, 0}, grey);
    image = paint(QSize(200, 200), empty);
    circle = pieCircleRect(image.rect(), empty);
    EXPECT_EQ(image.pixelColor(inSlice(circle, 45)), grey);
}

TEST(PieRender, APictureReplayedIntoAnImageGivesTheSamePixels)
{
    const PieChartData data = pie({5, 3, 10, 2}, Qt::white, true);
    const QImage direct = paint(QSize(256, 112), data);

    QPicture picture;
    {
        // The inner block destroys the painter, which ends the recording before it is played.
        QPainter painter(&picture);
        renderPie(painter, QRect(0, 0, 256, 112), data);
    }
    QImage replayed(256, 112, QImage::Format_RGB32);
    replayed.fill(Qt::magenta);
    {
        QPainter painter(&replayed);
        picture.play(&painter);
    }
    const QRect circle = pieCircleRect(direct.rect(), data);
    // Counts 5, 3, 10 and 2 of 20 put the slice ends at 90, 144, 324 and 360 degrees, so these
    // angles sample one slice each.
    for (const double degrees : {20.0, 110.0, 200.0, 340.0})
        EXPECT_EQ(replayed.pixelColor(inSlice(circle, degrees)), direct.pixelColor(inSlice(circle, degrees))) << degrees;
}

TEST(PieRender, LabelTexts)
{
    struct Case
    {
        QString got;
        const char *want;
    };
    // Count labels pad both numbers to three places. A total of zero has its own result, since no
    // share can be divided out of it. In the legend 2 of 3 is 66.7 and 1 of 8 is 12.5, giving 67
    // and 13.
    const Case cases[] = {
        {pieCountLabelText(5, 20), "N =   5 (  25% )"},
        {pieCountLabelText(10, 20), "N =  10 (  50% )"},
        {pieCountLabelText(1, 3), "N =   1 (  33% )"},
        {pieCountLabelText(120, 120), "N = 120 ( 100% )"},
        {pieCountLabelText(0, 0), "0"},
        {pieTotalLabelText(20), "N =  20"},
        {pieTotalLabelText(0), "N =   0"},
        // Legend shares are rounded, unlike the truncated count labels.
        {pieLegendText(2, 3), "2 (67%)"},
        {pieLegendText(1, 3), "1 (33%)"},
        {pieLegendText(1, 8), "1 (13%)"},
        {pieLegendText(0, 0), "0 (0%)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.got, QString::fromLatin1(c.want));
}
