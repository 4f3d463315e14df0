/*
 * Checks the JPEG encoder and decoder against each other: pictures are drawn here, encoded,
 * decoded and compared by size and by sampled colours within a tolerance, since JPEG is lossy. A
 * second group takes one valid stream, damages it in a different way per case and expects a null
 * image each time, even when just the last two bytes are gone.
 */
#include "ui/JpegCodec.h"

#include <QPainter>
#include <functional>
#include <gtest/gtest.h>

using namespace glucalog;

namespace {

// Four flat quadrants in clearly different colours, odd sizes so rows are not
// 4-byte multiples (RGB888 scan lines are padded).
QImage quadrants(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    QPainter p(&image);
    p.fillRect(0, 0, width / 2, height / 2, QColor(200, 30, 40));
    // The right and lower quadrants take the odd pixel: a width of 61 splits into 30 and 31, a
    // height of 37 into 18 and 19.
    p.fillRect(width / 2, 0, width - width / 2, height / 2, QColor(30, 160, 60));
    p.fillRect(0, height / 2, width / 2, height - height / 2, QColor(40, 60, 190));
    p.fillRect(width / 2, height / 2, width - width / 2, height - height / 2, QColor(240, 240, 230));
    return image;
}

void expectNear(const QColor &actual, const QColor &expected, int tolerance, const char *where)
{
    // The trace puts the sample's name into a failure message, as the lines below are shared by
    // all samples.
    SCOPED_TRACE(where);
    EXPECT_NEAR(actual.red(), expected.red(), tolerance);
    EXPECT_NEAR(actual.green(), expected.green(), tolerance);
    EXPECT_NEAR(actual.blue(), expected.blue(), tolerance);
}

// Detailed enough that the compressed scan, not the tables, makes up most of
// the file: cutting it in half then lands inside the picture data.
QByteArray validJpeg()
{
    QImage image(160, 120, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * 7) ^ (y * 3), (x * y) & 0xff, (x + y * 5) & 0xff));
    return encodeJpeg(image);
}

} // namespace

TEST(JpegCodec, RoundTripKeepsSizeAndColours)
{
    const QImage original = quadrants(61, 37);
    const QByteArray bytes = encodeJpeg(original, 90);
    // FF D8 is the marker that starts a JPEG stream.
    ASSERT_TRUE(bytes.startsWith("\xFF\xD8")) << "not a JPEG stream";

    const QImage decoded = decodeJpeg(bytes);
    ASSERT_FALSE(decoded.isNull());
    EXPECT_EQ(decoded.size(), original.size());
    EXPECT_EQ(decoded.format(), QImage::Format_RGB888);
    // Sample away from the quadrant edges, where JPEG blurs.
    expectNear(decoded.pixelColor(10, 8), QColor(200, 30, 40), 8, "top left");
    // The quadrants of a 61 x 37 picture meet at x = 30 and y = 18, so this point is 20 and 10
    // pixels from the edges.
    expectNear(decoded.pixelColor(50, 8), QColor(30, 160, 60), 8, "top right");
    expectNear(decoded.pixelColor(10, 30), QColor(40, 60, 190), 8, "bottom left");
    expectNear(decoded.pixelColor(50, 30), QColor(240, 240, 230), 8, "bottom right");
}

TEST(JpegCodec, QualityTradesSizeForFidelity)
{
    const QImage original = quadrants(200, 120);
    const QByteArray low = encodeJpeg(original, 10);
    const QByteArray high = encodeJpeg(original, 95);
    EXPECT_LT(low.size(), high.size());
    EXPECT_FALSE(decodeJpeg(low).isNull());
    // Out-of-range qualities are clamped, not rejected.
    EXPECT_FALSE(decodeJpeg(encodeJpeg(original, 0)).isNull());
    EXPECT_FALSE(decodeJpeg(encodeJpeg(original, 500)).isNull());
}

TEST(JpegCodec, GreyscaleJpegDecodesAsRgb)
{
    QImage grey(40, 20, QImage::Format_Grayscale8);
    grey.fill(120);
    const QImage decoded = decodeJpeg(encodeJpeg(grey));
    ASSERT_FALSE(decoded.isNull());
    // A flat picture has no edges to blur, so the tolerance is tighter than for the quadrants.
    expectNear(decoded.pixelColor(20, 10), QColor(120, 120, 120), 3, "grey");
}

TEST(JpegCodec, NullImageEncodesToNothing)
{
    EXPECT_TRUE(encodeJpeg(QImage()).isEmpty());
}

// One way to spoil a valid stream. The function gets the bytes by value, so it can edit its own
// copy.
struct CorruptCase
{
    const char *name;
    std::function<QByteArray(QByteArray)> damage;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CorruptCase; it makes failures show the case's name.
void PrintTo(const CorruptCase &c, std::ostream *os)
{
    *os << c.name;
}

class JpegCodecCorrupt : public ::testing::TestWithParam<CorruptCase>
{
};

TEST_P(JpegCodecCorrupt, GivesNullImageWithoutAborting)
{
    const QByteArray bytes = GetParam().damage(validJpeg());
    EXPECT_TRUE(decodeJpeg(bytes).isNull());
}

// The last argument turns each case's name into the end of its test name, so names must be unique
// and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Damage, JpegCodecCorrupt,
    ::testing::Values(
        CorruptCase{"Empty", [](QByteArray) { return QByteArray(); }},
        CorruptCase{"NotAJpeg", [](QByteArray) { return QByteArray("GIF89a, or anything else"); }},
        CorruptCase{"HeaderOnly", [](QByteArray b) { return b.left(20); }},
        CorruptCase{"TruncatedHalfway", [](QByteArray b) { return b.left(b.size() / 2); }},
        CorruptCase{"MissingEndMarker", [](QByteArray b) { return b.left(b.size() - 2); }},
        CorruptCase{"ScrambledScan",
                    [](QByteArray b) {
                        // Overwrite the entropy-coded data after the headers with markers
                        // that may not appear there.
                        for (qsizetype i = b.size() / 2; i < b.size() - 2; i += 7) {
                            // The loop's bound keeps the second byte of the pair inside the array:
                            // with 1000 bytes, i is at most 997.
                            b[i] = char(0xFF);
                            b[i + 1] = char(0xD8);
                        }
                        return b;
                    }},
        CorruptCase{"HugeDimensions",
                    [](QByteArray b) {
                        // The start-of-frame claims 65500 x 65500 pixels.
                        const qsizetype sof = b.indexOf("\xFF\xC0");
                        // After the two marker bytes come two of length and one of precision, so
                        // height and width start at offset 5, two bytes each. FF DC is 255 * 256 +
                        // 220 = 65500. Without the marker the stream stays valid and the test
                        // fails.
                        if (sof >= 0)
                            b.replace(sof + 5, 4, QByteArray("\xFF\xDC\xFF\xDC", 4));
                        return b;
                    }}),
    [](const ::testing::TestParamInfo<CorruptCase> &info) { return std::string(info.param.name); });
