/*
 * Drives ReportPainter over hand-built report pages and checks the result in two ways: by single
 * pixels of a painted image, and by the text calls caught on a fake paint device or through the
 * painter's text probe. The fixture owns one ReadingSet and one ReportInput that point at each
 * other, so a test changes readings, texts or patient data first and then draws. Expected
 * positions are fractions of the page size cut down to whole pixels. Later tests repeat the text
 * checks over languages, units, page layouts and surface sizes, and compare the history pages with
 * figures computed separately from the same readings.
 */
#include "report/ui/ReportPainter.h"

#include "charts/GlucoseStats.h"
#include "charts/MonthlyStats.h"
#include "charts/PeriodComparison.h"
#include "store/Patient.h"
#include "store/Settings.h"
#include "store/TextTable.h"
#include "support/MeterDownloads.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPicture>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace glucalog;

namespace {

// The literal pixel positions in the tests follow from this size: 0.072 x 1588 = 114.3 gives
// column 114, and 0.078 x 2300 = 179.4 gives row 179. Changing either number means working out
// those positions again.
constexpr int W = 1588;
constexpr int H = 2300;

// The first four are colours the painter is expected to use itself. The header bar and the chart
// colour belong to the pictures the fixture hands in, so finding them on the page shows that the
// supplied picture was drawn, and where.
const QColor kTitleBar(29, 158, 208);
const QColor kPanel(238, 243, 250);
const QColor kFrame(200, 200, 200);
const QColor kRowRule(128, 128, 128);
const QColor kHeaderBar(10, 200, 30);
const QColor kChart(220, 20, 20);

// Gives each of the seven badges its own colour, so a pixel tells which badge was drawn: index 3
// is (110, 40, 180), index 5 is (170, 40, 140). Indexes 0 to 6 keep red and blue within 0 to 255.
QColor badgeColour(int index)
{
    return QColor(20 + index * 30, 40, 240 - index * 20);
}

QImage solid(QSize size, const QColor &colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Paint calls in device pixels: what text was drawn where.
class TextRecorder : public QPaintDevice
{
public:
    struct Text
    {
        QString text;
        QPointF at;
    };

    // The engine gets a pointer back to this recorder and appends to its texts, so the recorder
    // has to outlive any painter working on it.
    explicit TextRecorder(int dpi = 96, QSize size = QSize(W, H)) : m_dpi(dpi), m_size(size), m_engine(this) {}
    QPaintEngine *paintEngine() const override { return &m_engine; }
    QList<Text> texts;

    QStringList strings() const
    {
        QStringList out;
        for (const Text &t : texts)
            out << t.text;
        return out;
    }

protected:
    // The resolution reported here is what turns point sizes into pixels, so the same page
    // recorded at 96 and at 600 dpi gets text of different pixel heights.
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return m_size.width();
        case PdmHeight: return m_size.height();
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return m_dpi;
        case PdmDepth: return 32;
        case PdmDevicePixelRatio: return 1;
        // Qt divides this fixed-point value by the same scale to get the device pixel ratio.
        // Returning the scale itself gives a ratio of 1; the default of 1000 below would give a
        // tiny fraction instead.
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return 1000;
        }
    }

private:
    // Accepts every paint call and keeps only the text ones. Shapes, images and pixmaps go into
    // empty overrides, so a recording holds nothing but strings and their positions.
    class Engine : public QPaintEngine
    {
    public:
        explicit Engine(TextRecorder *device) : m_device(device) {}
        // A painter becomes active only if the engine's begin succeeds.
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        void drawPath(const QPainterPath &) override {}
        void drawTextItem(const QPointF &p, const QTextItem &item) override
        {
            // The position arrives in the painter's logical coordinates. Mapping it through the
            // current transform gives device pixels, so texts drawn under different translations
            // or scales can be compared.
            m_device->texts.append({item.text(), painter()->transform().map(p)});
        }
        Type type() const override { return User; }

    private:
        TextRecorder *m_device;
    };
    int m_dpi;
    QSize m_size;
    // Mutable because paintEngine() is const in QPaintDevice but has to hand out a non-const
    // pointer.
    mutable Engine m_engine;
};

// Holds the complete input of a report with values that are easy to recognise on the page. Tests
// adjust it after SetUp and before drawing; a ReportPainter is built anew for each drawing.
class ReportPainterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The same set is shared with the input, so later changes through readings, as in fill(),
        // reach the painter without assigning it again.
        readings = std::make_shared<ReadingSet>();
        input.readings = readings;
        input.texts = TextTable::builtInLines();
        // Pads the table to at least 161 lines, since the next loop writes by index up to 160 and
        // indexing past the end of the list is not allowed.
        while (input.texts.size() <= 160)
            input.texts << QString();
        // Each of these lines gets its own number as text, so a test that finds L156 in a cell
        // knows which table line the painter took.
        for (int line : {155, 156, 157, 159, 160})
            input.texts[line] = QStringLiteral("L%1").arg(line);
        input.patientId = QStringLiteral("1234-5678-9012-3456");
        input.datePattern = QStringLiteral("yyyy-mm-dd");
        input.timePattern = QStringLiteral("hh:nn");
        input.today = *dt::encode(2026, 12, 15);
        // The source size of 64 x 46 differs from the places the badges fill on the page, so the
        // pixel tests also cover the stretching.
        for (int i = 0; i < 7; ++i)
            input.badges[size_t(i)] = solid(QSize(64, 46), badgeColour(i));
        input.logHeader = solid(QSize(1416, 53), kHeaderBar);
    }

    // Replaces the first n records with plain readings one hour apart from midnight on 1 March
    // 2026; dates count in days, so i / 24.0 is i hours. The marks are reset, but firstDateTime
    // and lastDateTime are left alone, which is why the statistics tests set them afterwards.
    void fill(int n, int value = 120)
    {
        readings->count = n;
        for (int i = 0; i < n; ++i) {
            readings->records[size_t(i)] = ReadingRecord();
            readings->records[size_t(i)].takenAt = *dt::encode(2026, 3, 1) + i / 24.0;
            readings->records[size_t(i)].value = std::int16_t(value);
        }
    }

    // A chart at its on-screen size of 100 x 50: one solid rectangle over all of it.
    static ChartPicture chart(ReportChart, int)
    {
        ChartPicture c;
        c.size = QSize(100, 50);
        QPainter p(&c.picture);
        p.fillRect(QRect(0, 0, 100, 50), kChart);
        c.note = QStringLiteral("note");
        return c;
    }

    QImage draw(const ReportPage &page)
    {
        // Filled with white first because a new QImage holds undefined pixels, and many tests
        // expect white wherever the painter must leave the page untouched.
        QImage image(W, H, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        ReportPainter(p, image.size(), input).drawPage(page, 1, 1, &ReportPainterTest::chart);
        return image;
    }

    // Draws the logbook table alone, without page header or patient block, so the returned strings
    // start with the column headings. The first argument is a zero-based reading index and the
    // second the pixel row of the header bar.
    QStringList recordTable(int first, int top)
    {
        TextRecorder recorder;
        QPainter p(&recorder);
        ReportPainter(p, QSize(W, H), input).DrawLogbookTable(first, top);
        p.end();
        return recorder.strings();
    }

    // The page takes its chart from the first block, so the list must not be empty.
    static ReportPage chartPage(QVector<ChartBlock> blocks)
    {
        ReportPage page;
        page.chart = blocks.first().chart;
        page.blocks = blocks;
        return page;
    }

    // Index 0 gives the opening page, with the patient block and 30 rows. Other indexes give a
    // continuation page with 40 rows. The factor multiplies a tenth of the page height: 230 x 3.2
    // puts the table at 736, and 230 x 1.0 at 230.
    static ReportPage logbookPage(int first)
    {
        ReportPage page;
        page.kind = ReportPage::Kind::Logbook;
        page.firstReading = first;
        page.patientBlock = first == 0;
        page.rows = first == 0 ? 30 : 40;
        page.topFactor = first == 0 ? 3.2f : 1.0f;
        return page;
    }

    // The same object as input.readings, kept here through a non-const pointer so tests can edit
    // it.
    std::shared_ptr<ReadingSet> readings;
    ReportInput input;
};

// A macro rather than a function, so that a failure is reported at the line of the test that used
// it. The coordinates are evaluated more than once and should have no side effects.
#define EXPECT_PIXEL(image, x, y, colour) EXPECT_EQ(QColor((image).pixel(x, y)), colour) << "at " << (x) << ',' << (y)
// Claims only that the given colour has ended here. It fits places where text or another element
// may lie next to the edge, so that no particular other colour can be expected.
#define EXPECT_NOT_PIXEL(image, x, y, colour) \
    EXPECT_NE(QColor((image).pixel(x, y)), colour) << "at " << (x) << ',' << (y)

TEST_F(ReportPainterTest, HeaderFooterAndPatientBlock)
{
    fill(5);
    const QImage page = draw(logbookPage(0));

    // Header rules at 0.078 H and 0.08 H, footer rule at 0.98 H, from 0.072 W to 0.927 W.
    for (int y : {179, 184, 2254}) {
        // 0.072 x 1588 = 114.3 and 0.927 x 1588 = 1472.1 give the two end columns. White at column
        // 113 and at the row below fixes where the rule starts and that it is no thicker.
        EXPECT_PIXEL(page, 114, y, QColor(Qt::black));
        EXPECT_PIXEL(page, 800, y, QColor(Qt::black));
        EXPECT_PIXEL(page, 1472, y, QColor(Qt::black));
        EXPECT_PIXEL(page, 113, y, QColor(Qt::white));
        EXPECT_PIXEL(page, 800, y + 1, QColor(Qt::white));
    }
    // Title bar 114..1470 x 216..348, panel below it down to 683.
    EXPECT_PIXEL(page, 114, 216, kTitleBar);
    EXPECT_PIXEL(page, 1470, 348, kTitleBar);
    EXPECT_PIXEL(page, 113, 250, QColor(Qt::white));
    EXPECT_PIXEL(page, 1471, 250, QColor(Qt::white));
    EXPECT_PIXEL(page, 500, 215, QColor(Qt::white));
    EXPECT_PIXEL(page, 1470, 349, kPanel);
    EXPECT_PIXEL(page, 114, 683, kPanel);
    EXPECT_PIXEL(page, 114, 684, QColor(Qt::white));
    // Separator at 0.5711 W and the body's rule at 0.3185 H.
    EXPECT_PIXEL(page, 906, 500, QColor(184, 185, 187));
    // 0.3185 x 2300 = 732.55, so the rule sits on row 732, four rows above the table's top at 736.
    EXPECT_PIXEL(page, 800, 732, QColor(Qt::black));

    // The header's title ends at (W div 10) x 9, above the rules, in grey.
    bool grey = false;
    // Which pixels a glyph covers depends on the font, so the search is satisfied with one pixel
    // in the full text colour anywhere near the title's end.
    for (int x = 1300; x < 1422 && !grey; ++x)
        for (int y = 100; y < 179 && !grey; ++y)
            grey = QColor(page.pixel(x, y)) == QColor(128, 130, 133);
    EXPECT_TRUE(grey);
    // 1588 div 10 is 158, and 158 x 9 = 1422 is the right end. Column 1423 must stay white over
    // the same rows, or the title has run past it.
    for (int y = 100; y < 179; ++y)
        EXPECT_PIXEL(page, 1423, y, QColor(Qt::white));
}

TEST_F(ReportPainterTest, LogbookTableRulesAndHeaderBar)
{
    // 35 readings fill the 30 rows of the first page and leave five for the continuation page.
    fill(35);
    const QImage first = draw(logbookPage(0));
    // Header bar 113..1467 from the top 736 to 786; rows from 787, 48.875 pixels each.
    EXPECT_PIXEL(first, 113, 736, kHeaderBar);
    EXPECT_PIXEL(first, 1467, 786, kHeaderBar);
    EXPECT_PIXEL(first, 1468, 760, QColor(Qt::white));
    // The first row's rule: 787 + 48.875 = 835.875, cut to 835. The cut happens after the
    // multiplication, so later rows do not gather a rounding error.
    EXPECT_PIXEL(first, 113, 835, kRowRule);
    EXPECT_PIXEL(first, 1473, 835, kRowRule);
    EXPECT_PIXEL(first, 1474, 835, QColor(Qt::white));
    EXPECT_PIXEL(first, 113, 836, QColor(Qt::white));
    EXPECT_PIXEL(first, 113, 2253, kRowRule); // row 30's rule: int(787 + 30 x 48.875)

    // A continuation page: table at H div 10, no patient block; five rows.
    const QImage next = draw(logbookPage(30));
    EXPECT_PIXEL(next, 113, 230, kHeaderBar);
    EXPECT_PIXEL(next, 1400, 250, kHeaderBar);
    EXPECT_PIXEL(next, 120, 400, QColor(Qt::white)); // no panel
    // The header bar takes 51 pixel rows, 736 to 786 on the first page and 230 to 280 here, so the
    // rows start at 281.
    const int y0 = 230 + 51;
    EXPECT_PIXEL(next, 113, int(y0 + 5 * 48.875), kRowRule);
    // The sixth rule would lie at 281 + 293.25, row 574. White there shows that the table ends
    // with the fifth reading though the page has room for 40.
    EXPECT_PIXEL(next, 113, int(y0 + 6 * 48.875), QColor(Qt::white));

    // A first reading at the count: the header bar and nothing else.
    const QImage none = draw(logbookPage(35 + 40));
    EXPECT_PIXEL(none, 113, 230, kHeaderBar);
    // The start index of 75 lies beyond the 35 readings, so the place of a first rule, int(281 +
    // 48.875) = 329, stays white.
    EXPECT_PIXEL(none, 113, int(y0 + 48.875), QColor(Qt::white));
}

TEST_F(ReportPainterTest, LogbookTableRowsStopAtTheReadings)
{
    // Picks the row numbers out of all table texts by their form: three characters with a leading
    // zero. The readings here are 120, so no glucose text is taken for a number. This works for
    // row numbers below 100.
    const auto numbers = [](const QStringList &texts) {
        QStringList out;
        for (const QString &t : texts)
            if (t.size() == 3 && t.startsWith(QLatin1Char('0')))
                out << t;
        return out;
    };
    fill(12);
    QStringList expected;
    for (int i = 1; i <= 12; ++i)
        expected << QString::asprintf("%03d", i);
    // Twelve readings in a table with room for 30 give twelve numbers, in ascending order.
    EXPECT_EQ(numbers(recordTable(0, 736)), expected);

    fill(35);
    // The start index counts from zero and the printed number from one, so index 30 prints as 031.
    EXPECT_EQ(numbers(recordTable(30, 230)),
              QStringList({"031", "032", "033", "034", "035"}));
    // A start index equal to the count is the first one past the readings and must give no rows.
    EXPECT_TRUE(numbers(recordTable(35, 230)).isEmpty());
    // The table that starts at reading 0 stops at 30 rows even though 35 readings are there.
    EXPECT_EQ(numbers(recordTable(0, 736)).size(), 30);
}

TEST_F(ReportPainterTest, LogbookCellTexts)
{
    // Both readings start at 601, the value shown as Hi. The second is then replaced by an
    // ordinary 100 with all four marks set, which pins down the text that wins when marks compete
    // for one cell.
    fill(2, 601);
    readings->records[1].value = 100;
    readings->records[1].afterMeal = 1;
    readings->records[1].beforeMeal = 1;
    readings->records[1].controlSolution = 1;
    readings->records[1].expired = 1;
    // The column headings first, as text lines over the bar, the glucose one naming
    // its unit; then the rows, where a held 601 is "Hi", never a glucose value.
    input.texts[87] = QStringLiteral("L87");
    const QStringList mg = recordTable(0, 736);
    // A table line has six texts, so the list reads in groups of six: headings at 0, the first
    // reading at 6, the second at 12. A change in the number of columns shifts all these offsets.
    EXPECT_EQ(mg.mid(0, 6), QStringList({"L87", "DATE", "TIME", "GLUCOSE mg/dL", "Before/After", "Note"}));
    EXPECT_EQ(mg.mid(6, 6), QStringList({"001", "2026-03-01", "00:00", "Hi", "-", "-"}));
    // Each cell shows one text although two marks are set for it: L156 for the meal and L159 for
    // the note.
    EXPECT_EQ(mg.mid(12, 6), QStringList({"002", "2026-03-01", "01:00", "100", "L156", "L159"}));

    input.displayUnit = 1;
    const QStringList mmol = recordTable(0, 736);
    EXPECT_EQ(mmol.at(3), QStringLiteral("GLUCOSE mmol/L"));
    EXPECT_EQ(mmol.at(9), QStringLiteral("Hi"));
    // Records stay in mg/dL and are converted for display: 100 / 18.01 = 5.55, shown as 5.6. Index
    // 15 is the second reading's group at 12 plus 3 for the glucose column, just as index 9 is 6
    // plus 3.
    EXPECT_EQ(mmol.at(15), QStringLiteral("5.6"));
}

TEST_F(ReportPainterTest, PatientBlockTexts)
{
    input.displayUnit = 1;
    // The patient's limits are held in the display unit, unlike the readings, so they are given in
    // mmol/L here. Shown with one decimal, 5.552 becomes 5.6, 180 / 18.01 = 9.994 becomes 10.0,
    // and 250 / 18.01 = 13.88 becomes 13.9.
    input.patient.lowerTarget = 5.5524707f;
    input.patient.upperTarget = float(180 / 18.01);
    input.patient.hyperLimit = float(250 / 18.01);
    input.patient.comment = encodeComment(QStringLiteral("two words\r\nthird"));
    // Pins the stored form first, so a failure further down points at the drawing and not at the
    // encoding.
    ASSERT_EQ(input.patient.comment, QStringLiteral("two_SPACE_words_NEWLINE_third"));

    TextRecorder recorder;
    QPainter p(&recorder);
    ReportPainter(p, QSize(W, H), input).DrawPatientBlock();
    p.end();

    const QStringList texts = recorder.strings();
    EXPECT_TRUE(texts.contains(QStringLiteral("BLOOD GLUCOSE REPORT")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Target range : 5.6 ~ 10.0 mmol/L")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Hyperglycemia : 13.9 mmol/L")));
    // The comment: two lines, the second below the first, both at the comment's left edge.
    const auto find = [&recorder](const QString &text) {
        for (const TextRecorder::Text &t : recorder.texts)
            if (t.text == text)
                return t.at;
        // A missing text is recorded as a failure and the origin is returned, so the test goes on
        // and the position checks after it may fail as well.
        ADD_FAILURE() << "not drawn: " << text.toStdString();
        return QPointF();
    };
    const QPointF line1 = find(QStringLiteral("two words"));
    const QPointF line2 = find(QStringLiteral("third"));
    EXPECT_NEAR(line1.x(), 318, 1); // 0.2008 W
    EXPECT_NEAR(line2.x(), line1.x(), 1);
    EXPECT_GT(line2.y(), line1.y() + 5);
    // The item labels at their places: the ID at 0.1004 W.
    EXPECT_NEAR(find(QStringLiteral("ID : 1234-5678-9012-3456")).x(), 159, 1);

    // Points of the surface's resolution: on a 600 dpi sheet the lines are 6.25 times as far apart.
    const QSize a4(4961, 7016); // A4 at 600 dpi
    // This sheet is only about 3.1 times as wide and as high as the first surface, while its
    // resolution is 6.25 times as high. Line spacing taken from the page size instead of the
    // resolution would therefore miss the ratio checked below.
    TextRecorder printer(600, a4);
    QPainter pp(&printer);
    ReportPainter(pp, a4, input).DrawPatientBlock();
    pp.end();
    QList<qreal> ys;
    for (const TextRecorder::Text &t : printer.texts)
        if (t.text == QLatin1String("two words") || t.text == QLatin1String("third"))
            ys << t.at.y();
    // Has to stop the test, because the next line reads both elements. They are in drawing order,
    // the first comment line before the second.
    ASSERT_EQ(ys.size(), 2);
    // The tolerance of 0.3 leaves room for rounding to whole pixels at 96 dpi but still keeps 6.25
    // well apart from 3.1.
    EXPECT_NEAR((ys[1] - ys[0]) / (line2.y() - line1.y()), 600.0 / 96, 0.3);
}

TEST_F(ReportPainterTest, CompactBlocksBadgesAndChart)
{
    fill(5);
    // The factors put the blocks at 230 x 3.2 = 736 and 230 x 5.4 = 1242. The second number in
    // each block selects the view, 0 for working days and 1 for the others, and with it the view
    // badge.
    const QImage page = draw(chartPage({ChartBlock{ReportChart::Pie, 0, BlockForm::Compact, 3.2f},
                                        ChartBlock{ReportChart::Pie, 1, BlockForm::Compact, 5.4f}}));
    // First block at 736: view badge (working days, 5) in 119..213 x 742..813.
    EXPECT_PIXEL(page, 119, 742, badgeColour(5));
    // The far corner of the badge. Together with the near corner and the two checks just outside,
    // it fixes the stretched size to the pixel.
    EXPECT_PIXEL(page, 213, 813, badgeColour(5));
    EXPECT_NOT_PIXEL(page, 214, 780, badgeColour(5));
    EXPECT_NOT_PIXEL(page, 150, 814, badgeColour(5));
    // Its frame: top edge at b, left side up to b - 2, bottom at b + 0.217 H.
    EXPECT_PIXEL(page, 1000, 736, kFrame);
    // Row 734 lies above the frame's top edge at 736, so this pixel is found only if the left side
    // is drawn past the corner.
    EXPECT_PIXEL(page, 114, 734, kFrame);
    EXPECT_PIXEL(page, 1472, 1000, kFrame);
    EXPECT_PIXEL(page, 1000, 1235, kFrame);
    // Chart picture stretched into 222..1015 x 742..1227.
    EXPECT_PIXEL(page, 222, 742, kChart);
    // The source picture is twice as wide as high, while this area is 794 x 486: the chart fills
    // its place without keeping its proportions.
    EXPECT_PIXEL(page, 1015, 1227, kChart);
    EXPECT_NOT_PIXEL(page, 1016, 1000, kChart);
    EXPECT_NOT_PIXEL(page, 500, 1228, kChart);
    // Working days: the smaller note badge, 1016..1075 x 793..836.
    EXPECT_PIXEL(page, 1075, 836, badgeColour(3));
    EXPECT_NOT_PIXEL(page, 1076, 800, badgeColour(3));
    EXPECT_NOT_PIXEL(page, 1050, 837, badgeColour(3));
    // Second block at 1242 (non-working, badge 4): the standard note badge, to 1110 x 1370.
    EXPECT_PIXEL(page, 119, 1248, badgeColour(4));
    // The last row inside is 1369; the check on row 1370 below shows that the badge stops there.
    // Measured from the top of its block it ends 128 rows down, against 101 in the working-days
    // block.
    EXPECT_PIXEL(page, 1110, 1369, badgeColour(3));
    EXPECT_NOT_PIXEL(page, 1111, 1300, badgeColour(3));
    EXPECT_NOT_PIXEL(page, 1100, 1370, badgeColour(3));
}

TEST_F(ReportPainterTest, FullPageBlock)
{
    fill(5);
    // With the block at 736, 0.0442 x 2300 = 101.66 puts the frame's top at 837, and 0.3724 x 2300
    // = 856.52 puts its bottom at 1592.
    const QImage trend = draw(chartPage({ChartBlock{ReportChart::Trend, 2, BlockForm::FullPage, 3.2f}}));
    // Frame from 0.072 W to 0.927 W, b + 0.0442 H to b + 0.3724 H.
    EXPECT_PIXEL(trend, 114, 837, kFrame);
    EXPECT_PIXEL(trend, 800, 837, kFrame);
    EXPECT_PIXEL(trend, 1472, 1000, kFrame);
    EXPECT_PIXEL(trend, 800, 1592, kFrame);
    EXPECT_PIXEL(trend, 114, 1200, kFrame);
    // Period badge (2) at the upper right: 1365..1459 x 742..813.
    EXPECT_PIXEL(trend, 1365, 742, badgeColour(2));
    EXPECT_PIXEL(trend, 1459, 813, badgeColour(2));
    EXPECT_NOT_PIXEL(trend, 1460, 780, badgeColour(2));
    // Chart 117..1467 x 838..1591; note badge 158..250 x 1656..1721.
    EXPECT_PIXEL(trend, 117, 838, kChart);
    EXPECT_PIXEL(trend, 1467, 1591, kChart);
    EXPECT_PIXEL(trend, 158, 1656, badgeColour(3));
    EXPECT_PIXEL(trend, 250, 1721, badgeColour(3));
    // Rule at b + 0.3895 H, note panel from b + 0.432 H to b + 0.632 H.
    EXPECT_PIXEL(trend, 800, 1631, QColor(Qt::black));
    // 736 + 0.432 x 2300 = 1729.6 and 736 + 0.632 x 2300 = 2189.6. The panel covers rows 1729 to
    // 2188, and the row where the second value falls is already white.
    EXPECT_PIXEL(trend, 1450, 1729, kPanel);
    EXPECT_PIXEL(trend, 1450, 2188, kPanel);
    EXPECT_PIXEL(trend, 1450, 2189, QColor(Qt::white));

    // The pie: larger badge (all days, 6) to 1487 x 829, chart from b + 0.05 H.
    const QImage pie = draw(chartPage({ChartBlock{ReportChart::Pie, 2, BlockForm::FullPage, 3.2f}}));
    EXPECT_PIXEL(pie, 1487, 829, badgeColour(6));
    EXPECT_NOT_PIXEL(pie, 1488, 800, badgeColour(6));
    EXPECT_NOT_PIXEL(pie, 800, 850, kChart);
    // 0.05 x 2300 = 115, so the pie chart begins at 736 + 115 = 851, where the trend chart began
    // at 838.
    EXPECT_PIXEL(pie, 800, 851, kChart);
}

// Draws each page once straight onto an image and once into a QPicture that is then played back,
// and wants identical pixels. Drawing that asks the paint device for its properties instead of
// using the size handed in could differ between the two.
TEST_F(ReportPainterTest, PictureReplayGivesTheSamePixels)
{
    // Forty readings, so that the continuation page starting at 30 has rows to draw.
    fill(40);
    input.patient.comment = QStringLiteral("a_SPACE_comment");
    for (const ReportPage &page : {logbookPage(0), logbookPage(30),
                                   chartPage({ChartBlock{ReportChart::Trend, 0, BlockForm::Compact, 3.2f},
                                              ChartBlock{ReportChart::Trend, 1, BlockForm::Compact, 5.4f}}),
                                   chartPage({ChartBlock{ReportChart::Dot, 1, BlockForm::FullPage, 3.2f}})}) {
        const QImage direct = draw(page);

        QPicture picture;
        {
            // The inner scope ends the painter, which completes the recording before it is
            // replayed.
            QPainter p(&picture);
            ReportPainter(p, QSize(W, H), input).drawPage(page, 1, 1, &ReportPainterTest::chart);
        }
        // The same size, format and white ground as in draw(), since the comparison covers the
        // whole image.
        QImage replayed(W, H, QImage::Format_RGB32);
        replayed.fill(Qt::white);
        {
            QPainter p(&replayed);
            p.drawPicture(0, 0, picture);
        }
        EXPECT_TRUE(replayed == direct) << "page of kind " << int(page.kind) << " from " << page.firstReading;
    }
}

} // namespace

TEST_F(ReportPainterTest, StatisticsPlotDrawsThe10To90BandOnlyFromThirtyReadingsInAnHour)
{
    // Readings in the second half of 08:00-09:00, 100 to 245 mg/dL: a column at
    // 08:12 holds no dot and no 25-75 band, only the 10-90 band when it is drawn.
    const auto column = [this](int n) {
        // Must run first: it resets the records, and the loops below then overwrite their times
        // and values.
        fill(n);
        // One reading a day, at 08:30 plus i % 29 minutes. The times stay between 08:30 and 08:58,
        // so all readings count for the same hour; the thirtieth starts again at 08:30.
        for (int i = 0; i < n; ++i)
            readings->records[size_t(i)].takenAt = *dt::encode(2026, 3, 1 + i) + (8 * 60 + 30 + i % 29) / 1440.0;
        for (int i = 0; i < n; ++i)
            readings->records[size_t(i)].value = std::int16_t(100 + i * 5);
        readings->firstDateTime = readings->records[0].takenAt;
        readings->lastDateTime = readings->records[size_t(n - 1)].takenAt;
        ReportPage page;
        page.kind = ReportPage::Kind::Statistics;
        const QImage image = draw(page);
        // The plot spans 0.13 W to 0.9 W over 24 hours.
        const int x = int(0.13 * W + (8.2 / 24) * (int(0.9 * W) - int(0.13 * W)));
        // Collects the pixels of column x = int(206.44 + 0.3417 x 1223) = 624, from row 1840 to
        // row 2138. Two drawings can then be compared without knowing the band's colour or height.
        QList<QRgb> colours;
        for (int y = int(0.8 * H); y < int(0.93 * H); ++y)
            colours << image.pixel(x, y);
        return colours;
    };
    const QList<QRgb> without = column(29);
    const QList<QRgb> with = column(30);
    // The two sets differ by one reading, the thirtieth. A changed column therefore shows that the
    // band's threshold lies between 29 and 30.
    EXPECT_NE(with, without);
    EXPECT_EQ(column(29), without); // the same drawing gives the same pixels
}

TEST_F(ReportPainterTest, StatisticsPageBandBarColoursInOrder)
{
    // Sorted by band: 40 and 45, then 60, then 120 to 150, then 200 and 220, then 300. Out of ten
    // readings that makes 20, 10, 40, 20 and 10 percent, the shares expected at the end.
    const int values[] = {40, 45, 60, 120, 130, 140, 150, 200, 220, 300};
    fill(10);
    for (int i = 0; i < 10; ++i)
        readings->records[size_t(i)].value = std::int16_t(values[i]);
    // fill() does not set the period's ends, so they are taken from the first and last record
    // here.
    readings->firstDateTime = readings->records[0].takenAt;
    readings->lastDateTime = readings->records[9].takenAt;
    ReportPage page;
    page.kind = ReportPage::Kind::Statistics;
    const QImage image = draw(page);

    // The first row, from the top of the page, that shows the very-low colour is the bar's top.
    std::array<QColor, kGlucoseBandCount> palette;
    // The colours come from the function the program provides for the bands, so the test follows a
    // change of palette. Index 0 is the very-low band.
    for (int b = 0; b < kGlucoseBandCount; ++b)
        palette[size_t(b)] = QColor(QRgb(glucoseBandRgb(GlucoseBand(b))));
    // Stays at -1 until the colour is found between a quarter and half of the page height. Both
    // loops test it, so the search ends at the first hit.
    int barRow = -1;
    for (int y = H / 4; y < H / 2 && barRow < 0; ++y)
        for (int x = 0; x < W && barRow < 0; ++x)
            if (QColor(image.pixel(x, y)) == palette[0])
                barRow = y;
    ASSERT_GE(barRow, 0) << "no band bar";

    struct Run
    {
        int band;
        int width;
    };
    // Neighbouring pixels of one band are joined into a run. Pixels of other colours are skipped
    // without ending the run, so text or lines across the bar reduce a width but do not split a
    // band.
    std::vector<Run> runs;
    for (int x = 0; x < W; ++x) {
        // Reads two rows below the bar's first row, inside the bar and not on its edge.
        const auto found = std::find(palette.begin(), palette.end(), QColor(image.pixel(x, barRow + 2)));
        if (found == palette.end())
            continue;
        const int band = int(found - palette.begin());
        if (runs.empty() || runs.back().band != band)
            runs.push_back({band, 0});
        ++runs.back().width;
    }
    // Exactly five runs means that each band appears once and in one piece; a band that came back
    // later would add a sixth. The loop below relies on this count.
    ASSERT_EQ(runs.size(), 5u);
    const int shares[] = {20, 10, 40, 20, 10};
    const int barWidth = int(0.927 * W) - int(0.072 * W);
    for (int b = 0; b < 5; ++b) {
        EXPECT_EQ(runs[size_t(b)].band, b);
        // The bar is 1472 - 114 = 1358 pixels wide, so the expected widths are 271, 135, 543, 271
        // and 135, with 3 pixels allowed for rounding and separators.
        EXPECT_NEAR(runs[size_t(b)].width, barWidth * shares[b] / 100, 3) << "band " << b;
    }
}

// Every text of every page kind, in every language file, both units and both
// layouts, on the picture and on the preview: none over another, each inside its
// cell or block and inside the page. The fixture holds the longest values.
class ReportLayout : public ReportPainterTest, public ::testing::WithParamInterface<int>
{
protected:
    void longValues()
    {
        // Ten days, eight readings a day: Hi and Lo, every mark, before and
        // after each meal, afternoons for "PM".
        const int hours[8] = {6, 8, 10, 12, 15, 18, 20, 23};
        readings->count = 80;
        for (int i = 0; i < 80; ++i) {
            ReadingRecord &r = readings->records[size_t(i)];
            r = ReadingRecord();
            r.takenAt = *dt::encode(2026, 11, 11 + i / 8) + (hours[i % 8] * 60 + 7) / 1440.0;
            // Every ninth reading is 601, other multiples of 11 are 5, and the rest spread from 60
            // to 319. Index 0 gives 601, index 11 gives 5, and index 1 gives 60 + 37 = 97.
            r.value = std::int16_t(i % 9 == 0 ? 601 : i % 11 == 0 ? 5 : 60 + (i * 37) % 260);
            // Three of the eight hours are after a meal, four before one, and the last, 23:07, has
            // no mark, so the empty cell occurs too.
            if (i % 8 == 1 || i % 8 == 4 || i % 8 == 6)
                r.afterMeal = 1;
            else if (i % 8 != 7)
                r.beforeMeal = 1;
            // The expired mark goes first: index 35 is a multiple of 5 and of 7 and becomes
            // expired, while index 7 becomes control solution.
            if (i % 5 == 0)
                r.expired = 1;
            else if (i % 7 == 0)
                r.controlSolution = 1;
        }
        readings->firstDateTime = readings->records[0].takenAt;
        readings->lastDateTime = readings->records[79].takenAt;
        // A name of 200 characters with a single space, which leaves one place where a line can
        // break between words.
        input.patient.name = QString(60, QLatin1Char('W')) + QStringLiteral(" ") + QString(139, QLatin1Char('M'));
        input.patient.model = QString(200, QLatin1Char('X'));
        // One long line without spaces, twelve short ones and another long one, so both the width
        // and the height of the comment's area are strained.
        input.patient.comment = encodeComment(QString(120, QLatin1Char('c')) + QStringLiteral("\r\n")
                                              + QStringLiteral("line\r\n").repeated(12) + QString(80, QLatin1Char('d')));
        input.timePattern = QStringLiteral("AM/PM HH:MM");
    }

    // The patient's limits are in the display unit and have to change together with it: 80 mg/dL
    // becomes 80 / 18.01 = 4.44. The readings stay in mg/dL for both units.
    void setUnit(int unit)
    {
        input.displayUnit = unit;
        const double scale = unit == 0 ? 1.0 : 1 / 18.01;
        input.patient.lowerTarget = float(80 * scale);
        input.patient.upperTarget = float(180 * scale);
        input.patient.hyperLimit = float(300 * scale);
        input.patient.hypoLimit = float(60 * scale);
    }

    // The chart picture stays empty because only texts are checked here. The note joins a long
    // sentence, 150 letters without a break and five short lines, which forces wrapping, splitting
    // and cutting.
    static ChartPicture longNote(ReportChart, int)
    {
        ChartPicture c;
        c.size = QSize(100, 50);
        c.note = QStringLiteral("A note that goes on and on ").repeated(12) + QStringLiteral("\n")
                 + QString(150, QLatin1Char('n')) + QStringLiteral("\nlast\nlines\nof\nthe\nnote");
        return c;
    }

    // The faults on one page, as readable lines.
    QStringList faults(const ReportPage &page, int number, int count, QSize surface, int dpi)
    {
        QVector<DrawnText> texts;
        TextRecorder device(dpi, surface);
        {
            // The scope ends the painter before the collected texts are examined. The probe has to
            // be set before drawPage, or the list stays empty.
            QPainter p(&device);
            ReportPainter painter(p, surface, input);
            painter.setTextProbe([&texts](const DrawnText &t) { texts << t; });
            painter.drawPage(page, number, count, &ReportLayout::longNote);
        }
        const auto show = [](const DrawnText &t) {
            return QStringLiteral("\"%1\" (%2,%3 %4x%5)")
                .arg(t.text.left(40))
                .arg(t.rect.x())
                .arg(t.rect.y())
                .arg(t.rect.width())
                .arg(t.rect.height());
        };
        QStringList out;
        // Every page names the patient and itself.
        const QString pageText = TextTable::text(input.texts, TextLine::PageOfPages).arg(number).arg(count);
        // The page number must be a text of its own, while the patient's ID may be part of a
        // longer one, hence equality here and contains() in the next check.
        if (std::none_of(texts.begin(), texts.end(), [&](const DrawnText &t) { return t.text == pageText; }))
            out << QStringLiteral("no \"%1\"").arg(pageText);
        if (std::none_of(texts.begin(), texts.end(), [&](const DrawnText &t) { return t.text.contains(input.patientId); }))
            out << QStringLiteral("no patient");
        const QRect whole(QPoint(0, 0), surface);
        for (int i = 0; i < texts.size(); ++i) {
            const DrawnText &a = texts[i];
            // The rectangle is the place the text takes up, and the bounds are the cell or block
            // it was given. Both come from the probe.
            if (!a.bounds.contains(a.rect))
                out << show(a) + QStringLiteral(" leaves its cell (%1,%2 %3x%4)")
                                     .arg(a.bounds.x())
                                     .arg(a.bounds.y())
                                     .arg(a.bounds.width())
                                     .arg(a.bounds.height());
            if (!whole.contains(a.rect))
                out << show(a) + QStringLiteral(" leaves the page");
            // Starting at i + 1 compares each pair once and never a text with itself.
            for (int j = i + 1; j < texts.size(); ++j)
                if (a.rect.intersects(texts[j].rect))
                    out << show(a) + QStringLiteral(" overlaps ") + show(texts[j]);
        }
        return out;
    }
};

TEST_P(ReportLayout, NoTextOverAnotherOrOutsideItsCell)
{
    TextTable table;
    // The parameter is a language index; its name is also the name of the language file. The
    // source directory is defined by the build.
    table.loadFile(QStringLiteral(GLUCALOG_SOURCE_DIR "/resources/lang/") + languageName(GetParam())
                   + QStringLiteral(".lng"));
    input.texts = table.lines();
    longValues();
    ReportChoices all;
    all.stats = true;
    // The same page at two resolutions. Type sizes round differently on the small surface, so a
    // text that fits on one may not fit on the other.
    const struct
    {
        QSize size;
        int dpi;
    } surfaces[] = {{QSize(1588, 2300), 197}, {QSize(793, 1150), 96}};
    for (int unit : {0, 1}) {
        setUnit(unit);
        for (PageLayout layout : {PageLayout::Grouped, PageLayout::Single}) {
            const QVector<ReportPage> pages = reportPages(all, SettingManager(), layout, readings->count);
            // Without a lower limit, an empty or shortened page list would let the loops below
            // pass without checking anything.
            ASSERT_GE(pages.size(), 7);
            for (const auto &surface : surfaces)
                for (int page = 0; page < pages.size(); ++page) {
                    const QStringList found = faults(pages[page], page + 1, int(pages.size()), surface.size, surface.dpi);
                    // An expectation rather than an assertion, so one run lists the faults of all
                    // pages, units and layouts for this language.
                    EXPECT_TRUE(found.isEmpty())
                        << "unit " << unit << ", layout " << int(layout) << ", " << surface.size.width()
                        << " wide, page " << page + 1 << ":\n  " << found.join(QStringLiteral("\n  ")).toStdString();
                }
        }
    }
}

// The range excludes its end, so the indexes are 0 to 10. The language names become part of the
// test names and may therefore hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(EveryLanguage, ReportLayout, ::testing::Range(0, 11),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return languageName(info.param).toStdString();
                         });

namespace {

// The texts a page draws, in drawing order.
QVector<DrawnText> drawnTexts(const ReportInput &input, const ReportPage &page, QSize surface, int dpi)
{
    QVector<DrawnText> texts;
    TextRecorder device(dpi, surface);
    QPainter p(&device);
    ReportPainter painter(p, surface, input);
    painter.setTextProbe([&texts](const DrawnText &t) { texts << t; });
    // The empty function stands in for the chart source. The pages passed to this helper are
    // logbook, statistics, comparison and months pages, which carry no chart blocks.
    painter.drawPage(page, 1, 2, {});
    return texts;
}

// A name that wraps is drawn as several texts, and the space at the break may be lost. Removing
// all white space from both sides makes the comparison independent of where the lines break.
QString withoutSpaces(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}

const struct Surface
{
    const char *name;
    QSize size;
    int dpi;
} kSurfaces[] = {{"picture", QSize(1588, 2300), 197}, {"preview", QSize(793, 1150), 96},
                 {"printer", QSize(4961, 7016), 600}};

// The patient's name is the patient's identity on paper: the page header and
// the patient block show it whole on every surface, with the birth date.
struct NameCase
{
    // Becomes part of the test's name, so it may hold only letters and digits.
    const char *name;
    const char *language;
    // UTF-8 bytes; the test converts them with fromUtf8, so letters beyond ASCII arrive intact.
    const char *patientName;
};

class WholeName : public ReportPainterTest, public ::testing::WithParamInterface<NameCase>
{
};

} // namespace

TEST_P(WholeName, HeaderAndPatientBlockShowItWholeWithTheBirthDate)
{
    const NameCase &c = GetParam();
    TextTable table;
    table.loadFile(QStringLiteral(GLUCALOG_SOURCE_DIR "/resources/lang/") + QLatin1String(c.language)
                   + QStringLiteral(".lng"));
    input.texts = table.lines();
    input.patient.name = QString::fromUtf8(c.patientName);
    input.patient.birth = *dt::encode(1980, 7, 14);
    fill(5);
    for (const Surface &surface : kSurfaces) {
        SCOPED_TRACE(surface.name);
        // Turns a fraction of the page height into a pixel row of the current surface, so one set
        // of limits serves all three sizes.
        const auto y = [&surface](double fraction) { return int(fraction * surface.size.height()); };
        QString header;
        QString nameItem;
        for (const DrawnText &t : drawnTexts(input, logbookPage(0), surface.size, surface.dpi)) {
            // An ellipsis in any text would mean that something was shortened to fit, which must
            // not happen with these names.
            EXPECT_FALSE(t.text.contains(QChar(0x2026))) << t.text.toStdString();
            // Texts are sorted by position. Those that end above the first header rule at 0.078 H
            // belong to the page header; those in the left half between 0.21 H and 0.2347 H form
            // the name entry. Pieces are joined in drawing order.
            if (t.rect.bottom() < y(0.078))
                header += t.text;
            else if (t.rect.top() >= y(0.21) && t.rect.top() < y(0.2347) && t.rect.left() < surface.size.width() / 2) {
                nameItem += t.text;
                // Smaller type only down to a readable floor.
                EXPECT_GE(t.rect.height(), 6.5 / 72 * surface.dpi) << t.text.toStdString();
            }
        }
        EXPECT_TRUE(withoutSpaces(header).contains(withoutSpaces(input.patientId + input.patient.name)))
            << header.toStdString();
        // Equality, not just containment: the name entry consists of the label, the whole name and
        // the birth date, with nothing lost or added.
        EXPECT_EQ(withoutSpaces(nameItem),
                  withoutSpaces(TextTable::text(input.texts, 82) + QStringLiteral(" : ") + input.patient.name
                                + QStringLiteral("1980-07-14")));
    }
}

INSTANTIATE_TEST_SUITE_P(
    LongNames, WholeName,
    ::testing::Values(NameCase{"PolishDoubleName", "Polish", "Anna Doctorowicz-Wiśniewska"},
                      NameCase{"GermanDoubleName", "German", "Anna Doctorowicz-Wiśniewska"},
                      NameCase{"GermanFourNames", "German", "Maximilian Alexander Friedrich von Hohenzollern-Sigmaringen"},
                      NameCase{"EnglishOneLongWord", "English", "MaximilianMaximilianMaximilianMaximilian Featherstonehaugh"}),
    [](const ::testing::TestParamInfo<NameCase> &info) { return std::string(info.param.name); });

TEST_F(ReportPainterTest, ANameTooLongForTheSmallestTypeIsCutButKeepsTheBirthDate)
{
    // 200 wide letters, too many even at the smallest type size, so here the ellipsis is expected.
    input.patient.name = QString(60, QLatin1Char('W')) + QStringLiteral(" ") + QString(139, QLatin1Char('M'));
    input.patient.birth = *dt::encode(1980, 7, 14);
    fill(5);
    for (const Surface &surface : kSurfaces) {
        SCOPED_TRACE(surface.name);
        QStringList nameLines;
        bool idInHeader = false;
        for (const DrawnText &t : drawnTexts(input, logbookPage(0), surface.size, surface.dpi)) {
            // The header needs to show the ID even when the name beside it cannot be shown in
            // full.
            if (t.rect.bottom() < int(0.078 * surface.size.height()))
                idInHeader = idInHeader || t.text.contains(input.patientId);
            if (t.rect.top() >= int(0.21 * surface.size.height()) && t.rect.top() < int(0.2347 * surface.size.height())
                && t.rect.left() < surface.size.width() / 2)
                nameLines << t.text;
        }
        EXPECT_TRUE(idInHeader);
        ASSERT_FALSE(nameLines.isEmpty());
        const QString shown = nameLines.join(QLatin1Char(' '));
        EXPECT_TRUE(shown.startsWith(QStringLiteral("Name/Birthday : "))) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral("WWWW"))) << shown.toStdString();
        // The ellipsis stands directly before the two spaces and the date, so the cut falls at the
        // end of the name and the birth date stays complete.
        EXPECT_TRUE(shown.endsWith(QStringLiteral("\u2026  1980-07-14"))) << shown.toStdString();
    }
}

TEST_F(ReportPainterTest, StatisticsPlotMarksAndCountsTheReadingsAboveItsTop)
{
    // Two days: Hi at 06:00, 450 at 12:00 and 401 at 21:00 lie above 400; 400 at
    // 03:00 and 250 at 15:00 on it and below.
    const struct
    {
        int hour, value;
    } day[] = {{3, 400}, {6, 601}, {12, 450}, {15, 250}, {21, 401}};
    fill(10);
    // Five readings a day: i / 5 picks the day and i % 5 the hour. Three of the five lie above 400
    // on each of the two days, which gives the count of 6; a reading of exactly 400 is not
    // counted.
    for (int i = 0; i < 10; ++i) {
        readings->records[size_t(i)].takenAt = *dt::encode(2026, 3, 1 + i / 5, day[i % 5].hour, 0);
        readings->records[size_t(i)].value = std::int16_t(day[i % 5].value);
    }
    readings->firstDateTime = readings->records[0].takenAt;
    readings->lastDateTime = readings->records[9].takenAt;
    ReportPage page;
    page.kind = ReportPage::Kind::Statistics;
    TextTable table;
    table.loadFile(QStringLiteral(GLUCALOG_SOURCE_DIR "/resources/lang/English.lng"));
    input.texts = table.lines();

    QStringList texts;
    for (const DrawnText &t : drawnTexts(input, page, QSize(W, H), 96))
        texts << t.text;
    EXPECT_TRUE(texts.contains(QStringLiteral("Readings above 400 mg/dL, marked at the top edge: 6")))
        << texts.join(QStringLiteral(" | ")).toStdString();
    // The limit is converted for the text, 400 / 18.01 = 22.2, while the count must not change
    // with the unit.
    input.displayUnit = 1;
    texts.clear();
    for (const DrawnText &t : drawnTexts(input, page, QSize(W, H), 96))
        texts << t.text;
    EXPECT_TRUE(texts.contains(QStringLiteral("Readings above 22.2 mmol/L, marked at the top edge: 6")));
    // Back to mg/dL before the image below is drawn.
    input.displayUnit = 0;

    // The plot's frame runs down its left edge at 0.13 W: its topmost pixel is the top.
    const QImage image = draw(page);
    const int left = int(0.13 * W);
    const int right = int(0.9 * W);
    // Starts below the plot and moves up to the first frame pixel, then on until the pixel above
    // is white. Stopping at white and not at the end of the frame colour carries the search past
    // marks that cross the edge.
    int top = int(0.95 * H);
    while (top > 0 && QColor(image.pixel(left, top)) != kFrame)
        --top;
    while (top > 0 && QColor(image.pixel(left, top - 1)) != QColor(Qt::white))
        --top;
    // If no frame is found, the searches run up to row 0; this stops the test before it measures
    // at a wrong place.
    ASSERT_GT(top, H / 2);
    // A mark is wider than a dot a little below the edge: count the pixels of
    // the very high colour there.
    const QColor veryHigh(QRgb(glucoseBandRgb(GlucoseBand::VeryHigh)));
    // Counts very-high pixels in the 25 columns around the hour, on the third and fourth row below
    // the top, and returns the larger count. With the frame from 206 to 1429, 06:00 lies at 206 +
    // 0.25 x 1224 = 512.
    const auto markWidth = [&](int hour) {
        const int x = int(left + hour / 24.0 * (right - left + 1));
        int widest = 0;
        for (int y = top + 3; y <= top + 4; ++y) {
            int n = 0;
            for (int dx = -12; dx <= 12; ++dx)
                n += QColor(image.pixel(x + dx, y)) == veryHigh ? 1 : 0;
            widest = std::max(widest, n);
        }
        return widest;
    };
    for (int hour : {6, 12, 21})
        EXPECT_GE(markWidth(hour), 6) << hour << ":00";
    // The 400 at 03:00 sits on the top edge and part of its dot may reach these rows, so up to
    // three pixels are accepted; a mark has at least six.
    for (int hour : {3, 15})
        EXPECT_LE(markWidth(hour), 3) << hour << ":00";
}

TEST_F(ReportPainterTest, AnUndatedReadingSaysSoAcrossTheDateAndTimeCells)
{
    fill(2);
    readings->records[0].takenAt = kNoValidDate;
    // Makes the table long enough for the index written next, whatever the number of built-in
    // lines.
    while (input.texts.size() <= TextLine::NoValidDate)
        input.texts << QString();
    input.texts[TextLine::NoValidDate] = QStringLiteral("no valid date");
    QVector<DrawnText> texts;
    TextRecorder device;
    QPainter p(&device);
    ReportPainter painter(p, QSize(W, H), input);
    painter.setTextProbe([&texts](const DrawnText &t) { texts << t; });
    painter.DrawLogbookTable(0, 736);
    p.end();
    const auto drawn = std::find_if(texts.begin(), texts.end(),
                                    [](const DrawnText &t) { return t.text == QLatin1String("no valid date"); });
    // The lines below read through this iterator, so the test has to stop if the text was not
    // drawn.
    ASSERT_NE(drawn, texts.end());
    // The date and the time cell: 0.1107 W and 0.10949 W from 0.189955 W.
    EXPECT_NEAR(drawn->bounds.left(), int(0.189955 * W) + 2, 2);
    // The right edge is that of the time cell: 0.410145 x 1588 = 651.3, less 2 for the margin.
    // Bounds as wide as the date cell alone would end near 477.
    EXPECT_NEAR(drawn->bounds.right(), int((0.189955 + 0.1107 + 0.10949) * W) - 2, 2);
    // The date pattern starts with the year, so an undated reading printed as an ordinary date
    // would show up by its first four digits.
    EXPECT_TRUE(std::none_of(texts.begin(), texts.end(),
                             [](const DrawnText &t) { return t.text.startsWith(QLatin1String("1899")); }));
}

// A history's report: the comparison page shows, figure by figure, what the
// periods' comparison gives, or why it does not compare; the months page each
// month with its readings.
TEST_F(ReportPainterTest, HistoryPagesShowTheComparisonAndTheMonths)
{
    const test::MeterDownloads meter = test::meterDownloads(*dt::encode(2026, 1, 1), 120, 8, 30);
    std::vector<ReadingFileContent> files;
    // Only the first count records of a download are readings, so the copy stops there and leaves
    // out the rest of the array.
    for (const auto &set : meter.downloads)
        files.push_back({QString(), std::vector<ReadingRecord>(set->records.begin(), set->records.begin() + set->count), {}});
    auto history = std::make_shared<const ReadingHistory>(mergeReadingFiles(files));
    TextTable table;
    table.loadFile(QStringLiteral(GLUCALOG_SOURCE_DIR "/resources/lang/English.lng"));
    input.texts = table.lines();
    ReportPage page;
    page.kind = ReportPage::Kind::Comparison;
    // Captures by reference and therefore draws the page and history as they are at each call. The
    // separator lets a search that begins with it match only at the start of a text, so 5.6 is not
    // found inside 15.6.
    const auto drawn = [&] {
        QStringList texts;
        for (const DrawnText &t : drawnTexts(input, page, QSize(W, H), 96))
            texts << t.text;
        return texts.join(QLatin1Char('|'));
    };

    for (const int days : {30, 110}) {
        SCOPED_TRACE(days);
        // Both ends belong to the window, hence days - 1. Thirty days run from 1 to 30 April; 110
        // days start on 11 January.
        const ChartWindow window{*dt::encode(2026, 4, 30) - (days - 1), *dt::encode(2026, 4, 30)};
        input.history = HistoryPeriod{history, window};
        // Computed from the same readings, window, limits and meal times as the page, so the page
        // is held to the comparison's own results and not to fixed numbers.
        const PeriodComparison c = comparePeriods(history->dated(), window, chartThresholds(input.patient, false),
                                                  mealMinutes(input.patient.workingTimes));
        ASSERT_EQ(c.compared, days == 30);
        const QString texts = drawn();
        for (const FigureChange &f : c.figures) {
            const int decimals = comparedDecimals(f.figure);
            ASSERT_TRUE(f.current);
            EXPECT_TRUE(texts.contains(QLatin1Char('|') + QString::number(*f.current, 'f', decimals))) << int(f.figure);
            // Without a comparison there may be no earlier figure and no change to look for, so
            // only the current one is checked.
            if (!c.compared)
                continue;
            ASSERT_TRUE(f.earlier && f.change);
            EXPECT_TRUE(texts.contains(QLatin1Char('|') + QString::number(*f.earlier, 'f', decimals))) << int(f.figure);
            EXPECT_TRUE(texts.contains(changeWords(f, table))) << int(f.figure);
        }
        // Ten days of January before the period: too few to compare.
        EXPECT_EQ(texts.contains(QLatin1String("readings on 10 days, fewer than 14")), !c.compared) << texts.toStdString();
    }

    page.kind = ReportPage::Kind::Months;
    // On a months page these two fields count months: starting at index 1 with two rows shows the
    // second and third month.
    page.firstReading = 1;
    page.rows = 2;
    const std::vector<MonthFigures> months = monthlyFigures(history->dated(), chartThresholds(input.patient, false));
    ASSERT_EQ(months.size(), 4u);
    const QString texts = drawn();
    for (size_t m = 0; m < months.size(); ++m) {
        // The month and its count of readings are drawn one after the other, so in the joined
        // string they stand side by side, as in |2026-02| followed by the number and another
        // separator.
        const QString row = QStringLiteral("|2026-%1|%2|").arg(months[m].month, 2, 10, QLatin1Char('0')).arg(months[m].stats->n);
        // Checks absence as well: the first and fourth month lie outside the page's range and must
        // not appear.
        EXPECT_EQ(texts.contains(row), m == 1 || m == 2) << m << texts.toStdString();
    }
}
