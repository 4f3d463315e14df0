/*
 * Drives the trend, dot and pie chart screens inside a complete application shell and checks them
 * through rendered pixels, axis ranges, widget states and note files. A test that needs readings
 * puts them in the shared reading set, calls fillLogbook, sets the date window and then clicks a
 * scale button; the order matters because the click computes from what is there at that moment.
 * Colours are checked by rendering a chart into an image and asking its geometry where an hour and
 * a value lie in it. The zoom limits are tested as a plain function, without a shell.
 */
#include "charts/ui/ChartFrame.h"
#include "charts/ui/ChartZoom.h"
#include "charts/ui/TfrmGraphAvg.h"
#include "charts/ui/TfrmGraphDev.h"
#include "charts/ui/TfrmGraphPie.h"
#include "context/TMainDM.h"
#include "shell/ui/AppShell.h"
#include "shell/ui/TfrmMain.h"
#include "store/DateTime.h"
#include "support/MemorySecrets.h"
#include "views/ui/TfrmDataList.h"
#include "views/ui/TfrmDataView.h"
#include "views/ui/TfrmNewUser.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPicture>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace glucalog;

namespace {


// These colours carry no alpha byte, so they only compare equal to what pixel() returns, which
// masks that byte off.
constexpr QRgb kHypoRed = 0xFF0000;
constexpr QRgb kOrange = 0xFFA530;
constexpr QRgb kBlue = 0x108DF7;
constexpr QRgb kTargetBand = 0xE3EFFB;
constexpr QRgb kBaseGrey = 0xF0F0F0;

// A DateTime counts in days, so the tests add fractions to it: day(2009, 3, 10) + 7 / 24.0 is
// seven o'clock that morning.
DateTime day(int year, int month, int dayOfMonth, int hour = 0, int minute = 0)
{
    return dt::encode(year, month, dayOfMonth, hour, minute).value();
}

// Both chart screens on a program of their own; thresholds hypo 60, lower 80, upper 180.
class ChartScreens : public ::testing::Test
{
protected:
    // A failed assertion in here ends SetUp, and the test body is then skipped, so no test runs on
    // a half-built shell.
    void SetUp() override
    {
        // The language and resource files are copied first, so that they already lie in the
        // program folder when the shell is created on it.
        for (const char *name : {"English.lng", "resKR.rcc"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(GLUCALOG_DIST_DIR "/") + name, dir.filePath(name))) << name;
        ctx = std::make_unique<AppShell>(AppPaths{dir.path(), QStringLiteral("Orvex VEV")},
                                           std::make_unique<MemorySecrets>(),
                                           [this](const QString &text) { messages << text; });
        // The expected colours in the tests below follow from these three limits; changing one
        // here moves the boundaries that the test values sit on.
        UserRecord &patient = ctx->screen<TfrmNewUser>()->record();
        patient.hypoLimit = 60;
        patient.lowerTarget = 80;
        patient.upperTarget = 180;
        // With unit 0 the value axis is labelled with the stored numbers themselves, as the label
        // 650 for 650 shows. The axis label test switches to the other unit.
        ctx->mainDM->settings.displayUnit = 0;
        ctx->frmMain->show();
        // The screens show inside the work area the Data View button opens.
        ctx->frmMain->actBtnDataViewExecute();
    }

    // Appends one reading to the shared set and widens the set's date range. The logbook model
    // does not follow by itself, so a test calls fillLogbook after its last add.
    void add(DateTime takenAt, int value)
    {
        ReadingSet &set = *ctx->mainDM->readingSet;
        ReadingRecord &r = set.records[size_t(set.count++)];
        // The slot is reset as a whole, so that no flag or text from earlier use of the record
        // stays behind the two fields set here.
        r = ReadingRecord{};
        r.takenAt = takenAt;
        r.value = std::int16_t(value);
        // The count was already raised above, so a count of 1 means this is the first reading. Its
        // time then replaces the stored range, because taking the minimum and maximum with the old
        // bounds would let them leak in.
        set.firstDateTime = set.count == 1 ? takenAt : std::min(set.firstDateTime, takenAt);
        set.lastDateTime = set.count == 1 ? takenAt : std::max(set.lastDateTime, takenAt);
    }

    // Fills the logbook model from the set, as opening a reading file does.
    void fillLogbook() { ctx->mainDM->session.refreshLogbook(); }

    // Takes any screen with the two date setters, by its own type or as a ChartScreen. Tests that
    // look at computed results click a scale button afterwards.
    template<typename Screen>
    void window(Screen &screen, DateTime first, DateTime last)
    {
        screen.setFirstDate(first);
        screen.setLastDate(last);
    }

    // Paints the chart off screen at a fixed size. The black ground makes any pixel the chart
    // leaves unpainted stand out from the expected colours. For looking up positions, use
    // geometryFor with this same image's rectangle.
    static QImage render(const ChartFrame &chart, QSize size = QSize(830, 420))
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        chart.render(painter, QRect(QPoint(0, 0), size));
        return image;
    }

    // Geometry positions are fractions of pixels, so they are rounded down to the pixel that
    // contains them. The mask drops the alpha byte, which is 0xFF in an RGB32 image and would make
    // every comparison with the colour constants fail.
    static QRgb pixel(const QImage &image, double x, double y)
    {
        return image.pixel(int(std::floor(x)), int(std::floor(y))) & 0xFFFFFF;
    }

    // Declared before the shell on purpose: members are destroyed in reverse order, so the folder
    // is removed only after the shell that works in it is gone.
    QTemporaryDir dir;
    std::unique_ptr<AppShell> ctx;
    QStringList messages;
};

// Slot means 120 (blue), 50 (red), 70 (orange) and 190 (orange) at 7, 9, 12 and 15 o'clock.
TEST_F(ChartScreens, TrendMarkersTakeTheColourOfTheirMean)
{
    const DateTime d = day(2009, 3, 10);
    // Readings at 7:05, 7:30 and 7:59 must share slot 7, which shows that a slot takes its whole
    // hour and does not round to the nearest one. Their mean is (100 + 120 + 140) / 3 = 120.
    add(d + 7 / 24.0 + 5 / 1440.0, 100);
    add(d + 7 / 24.0 + 30 / 1440.0, 120);
    add(d + 7 / 24.0 + 59 / 1440.0, 140);
    add(d + 9 / 24.0, 50);
    add(d + 12 / 24.0, 70);
    add(d + 15 / 24.0, 190);
    fillLogbook();
    TfrmGraphDev &dev = *ctx->screen<TfrmGraphDev>();
    window(dev, d, d);
    dev.btn24HourClick();
    ASSERT_EQ(dev.trendSlots().size(), 24u);
    EXPECT_EQ(dev.trendSlots()[7].stats.count, 3);

    const QImage image = render(*dev.cht1);
    // The geometry must be asked for the rectangle that was rendered, or the hours and values
    // would map to other pixels.
    const ChartGeometry g = dev.cht1->geometryFor(image.rect());
    EXPECT_EQ(pixel(image, g.x(7), g.y(120)), kBlue);
    EXPECT_EQ(pixel(image, g.x(9), g.y(50)), kHypoRed);
    EXPECT_EQ(pixel(image, g.x(12), g.y(70)), kOrange);
    EXPECT_EQ(pixel(image, g.x(15), g.y(190)), kOrange);
    // The deviation box: white inside, the colour on its edge (sd of 100/120/140 is 16.3).
    EXPECT_EQ(pixel(image, g.x(7) - 8, g.y(120 + 10)), 0xFFFFFFu);
    // The hypo line across the plot, away from any marker.
    const double yHypo = g.y(60);
    // The line's position is a fraction, so it may be painted on the pixel row that contains it or
    // on the one above. Either is accepted.
    EXPECT_TRUE(pixel(image, g.x(20.5), yHypo) == kHypoRed || pixel(image, g.x(20.5), yHypo - 1) == kHypoRed);
    // The evening, after dinner, stays base grey.
    EXPECT_EQ(pixel(image, g.x(21.5), g.y(420)), kBaseGrey);

    // Without any of the three flags only the dots remain.
    SettingManager &settings = ctx->mainDM->settings;
    // No scale button is clicked after this, so the second render itself has to pick up the
    // changed flags. The slots stay as computed.
    settings.graphDeviation = settings.graphMax = settings.graphMin = false;
    settings.graphHypo = false;
    const QImage plain = render(*dev.cht1);
    // The same three points as before are looked up again. The positions still hold because the
    // image size and the axes have not changed.
    EXPECT_NE(pixel(plain, g.x(7) - 8, g.y(120 + 10)), 0xFFFFFFu);
    EXPECT_NE(pixel(plain, g.x(20.5), yHypo), kHypoRed);
    EXPECT_NE(pixel(plain, g.x(20.5), yHypo - 1), kHypoRed);
}

// The period scale puts calendar days on the bottom axis and draws the target range as a band
// behind the markers.
TEST_F(ChartScreens, PeriodBackdropShowsTheTargetBand)
{
    add(day(2009, 3, 1, 8), 100);
    add(day(2009, 3, 2, 8), 120);
    fillLogbook();
    TfrmGraphDev &dev = *ctx->screen<TfrmGraphDev>();
    window(dev, day(2009, 3, 1), day(2009, 3, 5));
    dev.btnPeriodClick();
    // The window covers five days, but only the two days with readings get a slot.
    ASSERT_EQ(dev.trendSlots().size(), 2u);
    // Half a day of room, so the first day's marker is not cut at the edge.
    EXPECT_DOUBLE_EQ(dev.cht1->bottomAxis.minimum, day(2009, 3, 1) - 0.5);
    // The axis ends at midnight after the last day of the window, 5 March, so that day is shown in
    // full.
    EXPECT_DOUBLE_EQ(dev.cht1->bottomAxis.maximum, day(2009, 3, 6));

    const QImage image = render(*dev.cht1);
    const ChartGeometry g = dev.cht1->geometryFor(image.rect());
    // 4 March has no readings, so no marker or deviation box covers the backdrop at this position.
    // Of the values probed, 130 lies within the target range of 80 to 180, while 520 and 30 lie
    // outside it.
    const double x = g.x(day(2009, 3, 4, 12));
    EXPECT_EQ(pixel(image, x, g.y(130)), kTargetBand);
    EXPECT_EQ(pixel(image, x, g.y(520)), kBaseGrey);
    EXPECT_EQ(pixel(image, x, g.y(30)), kBaseGrey);
    // A day's marker stands at the day's midnight, not at the time of its reading, which was eight
    // o'clock.
    EXPECT_EQ(pixel(image, g.x(day(2009, 3, 1)), g.y(100)), kBlue);
}

TEST_F(ChartScreens, DotsTakeTheColourOfTheirValue)
{
    const DateTime d = day(2009, 3, 11); // a Wednesday
    // The values sit on both sides of each limit: 59 is red, 60 and 79 are orange, 80 is blue.
    // Nothing changes colour above the upper target here, so 250 stays blue, whereas the trend
    // chart turns a mean of 190 orange.
    const struct
    {
        int hour;
        int value;
        QRgb colour;
    } dots[] = {{2, 59, kHypoRed}, {5, 60, kOrange}, {8, 79, kOrange}, {11, 80, kBlue}, {14, 180, kBlue}, {17, 250, kBlue}};
    for (const auto &dot : dots)
        add(d + dot.hour / 24.0, dot.value);
    fillLogbook();
    TfrmGraphAvg &avg = *ctx->screen<TfrmGraphAvg>();
    window(avg, d, d);
    avg.btn24HourClick();
    // The dot chart plots each reading by itself, so six readings give six points and no slots.
    ASSERT_EQ(avg.cht1->series.points.size(), 6);

    const QImage image = render(*avg.cht1);
    const ChartGeometry g = avg.cht1->geometryFor(image.rect());
    for (const auto &dot : dots)
        EXPECT_EQ(pixel(image, g.x(dot.hour), g.y(dot.value)), dot.colour) << dot.value;

    // Week scale: Wednesday 12:00 lies at 4.5.
    avg.btnWeekClick();
    EXPECT_FALSE(avg.cht1->bottomAxis.labelsVisible);
    // Point 3 is the 11:00 reading. Sunday counts as 1, so Wednesday starts at 4 and the point
    // lies at 4 + 11 / 24, about 4.458. The tolerance covers the rounding of day fractions.
    EXPECT_NEAR(avg.cht1->series.points[3].x(), 4.0 + 11 / 24.0, 1e-6);
}

// A chart recorded into a QPicture and played back must look like the same chart painted directly,
// on both chart screens.
TEST_F(ChartScreens, PictureReplayGivesTheSamePixels)
{
    const DateTime d = day(2009, 3, 10);
    for (int h = 6; h < 22; h += 3)
        add(d + h / 24.0, 40 + h * 15);
    fillLogbook();
    for (ChartScreen *screen : {static_cast<ChartScreen *>(ctx->screen<TfrmGraphDev>()), static_cast<ChartScreen *>(ctx->screen<TfrmGraphAvg>())}) {
        window(*screen, d, d);
        screen->btnWeekClick();
        const QRect target(0, 0, 640, 360);
        // Each call records the chart anew, so the second call below sees the axis title removed
        // in between.
        const auto replay = [&] {
            QPicture picture;
            {
                // The inner block ends this painter before playback, because the picture is
                // complete only once painting on it has finished.
                QPainter painter(&picture);
                screen->cht1->render(painter, target);
            }
            QImage replayed(target.size(), QImage::Format_RGB32);
            // The ground is black as in render(), so that pixels the chart leaves alone compare
            // equal as well.
            replayed.fill(Qt::black);
            QPainter painter(&replayed);
            picture.play(&painter);
            return replayed;
        };
        // Rotated text is antialiased a little differently on replay: the
        // vertical axis title may differ in its own column, nothing else may.
        const QImage withTitle = replay();
        const QImage directWithTitle = render(*screen->cht1, target.size());
        // Grows to enclose each pixel that differs. An empty QRect has a right edge of -1, so two
        // identical images pass the check below.
        QRect differing;
        for (int y = 0; y < target.height(); ++y)
            for (int x = 0; x < target.width(); ++x)
                if (withTitle.pixel(x, y) != directWithTitle.pixel(x, y))
                    differing |= QRect(x, y, 1, 1);
        EXPECT_LE(differing.right(), 30) << screen->objectName().toStdString();

        // With the rotated title gone there is nothing left to excuse a difference, so the whole
        // images must be equal.
        screen->cht1->leftAxis.title.clear();
        EXPECT_EQ(replay(), render(*screen->cht1, target.size())) << screen->objectName().toStdString();
    }
}

TEST_F(ChartScreens, IntervalListSetsThePickersAndFollowsOnTheOtherScreen)
{
    add(day(2008, 11, 2, 8, 10), 100);
    add(day(2009, 1, 20, 21, 30), 120);
    fillLogbook();
    TfrmGraphDev &dev = *ctx->screen<TfrmGraphDev>();
    TfrmGraphAvg &avg = *ctx->screen<TfrmGraphAvg>();
    // Dates far from any reading, so that a change to this screen's window would show at once.
    window(avg, day(2000, 1, 1), day(2000, 1, 2));

    // Entry 8 spans the readings themselves, from the first on 2 November 2008 to the last on 20
    // January 2009. The handler is called explicitly after the index is set.
    dev.cbDataInterval->setCurrentIndex(8);
    dev.cbDataIntervalChange();
    EXPECT_DOUBLE_EQ(dt::wholeDays(dev.firstDate()), day(2008, 11, 2));
    EXPECT_DOUBLE_EQ(dt::wholeDays(dev.lastDate()), day(2009, 1, 20));
    // The dot chart shows the entry but applies it only when shown.
    EXPECT_EQ(avg.cbDataInterval->currentIndex(), 8);
    EXPECT_DOUBLE_EQ(avg.firstDate(), day(2000, 1, 1));

    // Entry 0 means the seven days up to today, so the result depends on the clock and not on the
    // readings.
    dev.cbDataInterval->setCurrentIndex(0);
    dev.cbDataIntervalChange();
    const double today = dt::wholeDays(dt::now());
    EXPECT_DOUBLE_EQ(dt::wholeDays(dev.lastDate()), today);
    EXPECT_DOUBLE_EQ(dt::wholeDays(dev.firstDate()), today - 7);

    // Showing the dot chart applies the entry chosen on the trend chart, and the window from 2000
    // gives way to the last seven days.
    ctx->mainDM->actGraphAvgShow();
    EXPECT_TRUE(avg.isVisible());
    EXPECT_EQ(avg.cbDataInterval->currentIndex(), 0);
    EXPECT_DOUBLE_EQ(dt::wholeDays(avg.firstDate()), today - 7);
    EXPECT_TRUE(avg.btnAvgGraph->isChecked());
    EXPECT_FALSE(avg.btnDevGraph->isChecked());
}

TEST_F(ChartScreens, PickersInTheDateFormatAndAFirstDateAfterTheLast)
{
    const DateTime d = day(2009, 3, 10);
    // A fraction of 0.3 of a day is 07:12, so this reading falls into slot 7, which the checks
    // below look at. The other one is at 12:00.
    add(d + 0.3, 100);
    add(d + 0.5, 150);
    fillLogbook();
    ctx->mainDM->currentDateFormat = QStringLiteral("dd-MM-yyyy");
    ctx->mainDM->actGraphDevShow();
    TfrmGraphDev &dev = *ctx->screen<TfrmGraphDev>();
    EXPECT_EQ(dev.dtpFirstDate->displayFormat(), QStringLiteral("dd-MM-yyyy"));
    window(dev, d, d);
    dev.btn24HourClick();
    ASSERT_TRUE(dev.trendSlots()[7].stats.hasMarker());

    // A user's change to a first date after the last leaves the trend chart as it was...
    dev.dtpFirstDate->setDateTime(QDateTime(QDate(2009, 3, 12), QTime(0, 0)));
    EXPECT_TRUE(dev.trendSlots()[7].stats.hasMarker());
    // ...while a valid window recomputes.
    dev.dtpFirstDate->setDateTime(QDateTime(QDate(2009, 3, 11), QTime(0, 0)));
    dev.dtpLastDate->setDateTime(QDateTime(QDate(2009, 3, 12), QTime(0, 0)));
    EXPECT_FALSE(dev.trendSlots()[7].stats.hasMarker());

    // The dot chart recomputes either way, and so becomes empty.
    TfrmGraphAvg &avg = *ctx->screen<TfrmGraphAvg>();
    window(avg, d, d);
    avg.btn24HourClick();
    EXPECT_EQ(avg.cht1->series.points.size(), 2);
    avg.dtpFirstDate->setDateTime(QDateTime(QDate(2009, 3, 12), QTime(0, 0)));
    EXPECT_TRUE(avg.cht1->series.points.isEmpty());
}

// With a single logbook row a scale click still switches the buttons, the scale and the axis, but
// computes no slots. A second row is enough for the computation to run.
TEST_F(ChartScreens, ScaleSwitchComputesOnlyWithMoreThanOneLogbookRow)
{
    const DateTime d = day(2009, 3, 10);
    add(d + 0.3, 100);
    fillLogbook();
    TfrmGraphDev &dev = *ctx->screen<TfrmGraphDev>();
    window(dev, d, d);
    dev.btnWeekClick();
    EXPECT_TRUE(dev.trendSlots().empty());
    EXPECT_TRUE(dev.btnWeek->isChecked());
    EXPECT_FALSE(dev.btn24Hour->isChecked());
    EXPECT_EQ(dev.timeScale(), TimeScale::Week);
    // The week axis runs from 1 to 8, one unit for each of the seven days.
    EXPECT_DOUBLE_EQ(dev.cht1->bottomAxis.minimum, 1);
    EXPECT_DOUBLE_EQ(dev.cht1->bottomAxis.maximum, 8);

    add(d + 0.4, 120);
    fillLogbook();
    dev.btnWeekClick();
    EXPECT_EQ(dev.trendSlots().size(), 14u);
    dev.btn24HourClick();
    EXPECT_EQ(dev.trendSlots().size(), 24u);
    EXPECT_DOUBLE_EQ(dev.cht1->bottomAxis.maximum, 24);
    EXPECT_TRUE(dev.cht1->bottomAxis.labelsVisible);
    // The rule reads the logbook's model: the logbook screen need not exist.
    EXPECT_EQ(ctx->builtScreen<TfrmDataList>(), nullptr);
}

// The stored default picks the scale when a chart is shown: 2 gives the period and 1 the week, and
// both chart screens follow it.
TEST_F(ChartScreens, DefaultTimeScaleOnEntry)
{
    ctx->mainDM->settings.defaultTime = 2;
    ctx->mainDM->actGraphDevShow();
    EXPECT_TRUE(ctx->screen<TfrmGraphDev>()->btnPeriod->isChecked());
    ctx->mainDM->settings.defaultTime = 1;
    ctx->mainDM->actGraphAvgShow();
    EXPECT_TRUE(ctx->screen<TfrmGraphAvg>()->btnWeek->isChecked());
}

TEST_F(ChartScreens, LeftAxisLabelsInEitherUnit)
{
    TfrmGraphDev &dev = *ctx->screen<TfrmGraphDev>();
    // A reference to the live axis, so the labels read after FormShow come from its updated state.
    const ChartAxis &axis = dev.cht1->leftAxis;
    EXPECT_EQ(axis.labelText(650), QStringLiteral("650"));
    // A unit changed on the settings screen shows when the chart is shown again.
    ctx->mainDM->settings.displayUnit = 1;
    dev.FormShow();
    // In the second unit a value is divided by about 18, rounded to a whole number and padded to
    // three characters: 50 gives 2.8 and so 3, 350 gives 19.4 and so 19.
    EXPECT_EQ(axis.labelText(50), QStringLiteral("  3"));
    EXPECT_EQ(axis.labelText(350), QStringLiteral(" 19"));
    EXPECT_EQ(axis.labelText(650), QStringLiteral(" 36"));
}

// The three screens share one navigation row: the same five targets, and only
// the screen's own button stays checked after a click.
TEST_F(ChartScreens, NavigationRowLeadsToTheSameScreensFromEveryChart)
{
    // The order here must match the order of the buttons in each row below, because button i is
    // expected to open target i.
    const std::array<QWidget *, 5> targets = {ctx->screen<TfrmDataView>(), ctx->screen<TfrmGraphDev>(), ctx->screen<TfrmGraphPie>(),
                                              ctx->screen<TfrmGraphAvg>(), ctx->screen<TfrmDataList>()};
    TfrmGraphDev &dev = *ctx->screen<TfrmGraphDev>();
    TfrmGraphPie &pie = *ctx->screen<TfrmGraphPie>();
    TfrmGraphAvg &avg = *ctx->screen<TfrmGraphAvg>();
    const struct
    {
        QWidget *screen;
        void (TMainDM::*show)();
        std::array<QToolButton *, 5> row;
        QToolButton *own;
    } screens[] = {
        {&dev, &TMainDM::actGraphDevShow,
         {dev.NxGlyphButton6, dev.btnDevGraph, dev.btnPieGraph, dev.btnAvgGraph, dev.btnDataListView}, dev.btnDevGraph},
        {&pie, &TMainDM::actGraphPieShow,
         {pie.NxGlyphButton2, pie.btnDevGraph, pie.btnPieGraph, pie.btnAvgGraph, pie.btnDataListView}, pie.btnPieGraph},
        {&avg, &TMainDM::actGraphAvgShow,
         {avg.NxGlyphButton6, avg.btnDevGraph, avg.btnPieGraph, avg.btnAvgGraph, avg.btnDataListView}, avg.btnAvgGraph},
    };
    for (const auto &s : screens) {
        const std::string name = s.screen->metaObject()->className();
        // The first button has no checked state, which is why the loop below leaves it out of that
        // check.
        EXPECT_FALSE(s.row[0]->isCheckable()) << name;
        // A click leads away to another screen, so the chart is shown again before each button is
        // tried.
        for (size_t i = 0; i < targets.size(); ++i) {
            (ctx->mainDM->*s.show)();
            ASSERT_TRUE(s.screen->isVisible()) << name;
            s.row[i]->click();
            EXPECT_TRUE(targets[i]->isVisible()) << name << " button " << i;
            if (s.row[i] != s.row[0]) {
                // This covers both cases: the screen's own button stays checked, and a button that
                // led elsewhere does not keep the check mark it got from the click.
                EXPECT_EQ(s.row[i]->isChecked(), s.row[i] == s.own) << name << " button " << i;
            }
        }
    }

    // A double click on either chart opens the logbook.
    for (ChartScreen *screen : {static_cast<ChartScreen *>(&dev), static_cast<ChartScreen *>(&avg)}) {
        ctx->frmMain->actShowWindowExecute(screen);
        QTest::mouseDClick(screen->cht1, Qt::LeftButton, {}, QPoint(200, 200));
        EXPECT_TRUE(ctx->screen<TfrmDataList>()->isVisible()) << screen->metaObject()->className();
    }
}

// A longer translation of a scale caption moves its button instead of being cut.
TEST_F(ChartScreens, ScaleCaptionsMakeRoomForTheirTexts)
{
    QFile english(dir.filePath("English.lng"));
    ASSERT_TRUE(english.open(QIODevice::ReadOnly));
    QStringList lines = QString::fromUtf8(english.readAll()).split(QStringLiteral("\r\n"));
    english.close();
    ASSERT_GT(lines.size(), 149);
    lines[137] = QStringLiteral("Settimana");
    lines[96] = QStringLiteral("Zeitraum");
    lines[149] = QStringLiteral("24 Stunden");
    QFile longer(dir.filePath("Longer.lng"));
    ASSERT_TRUE(longer.open(QIODevice::WriteOnly));
    longer.write(lines.join(QStringLiteral("\r\n")).toUtf8());
    // Closing writes out buffered data, so the load that follows reads the complete file.
    longer.close();
    ctx->texts().loadFile(longer.fileName());

    for (ChartScreen *screen : {static_cast<ChartScreen *>(ctx->screen<TfrmGraphDev>()), static_cast<ChartScreen *>(ctx->screen<TfrmGraphAvg>())}) {
        const std::string name = screen->metaObject()->className();
        ASSERT_EQ(screen->lWeek->text(), QStringLiteral("Settimana")) << name;
        const std::pair<QToolButton *, QLabel *> row[] = {
            {screen->btn24Hour, screen->l24Hour}, {screen->btnWeek, screen->lWeek}, {screen->btnPeriod, screen->lPeriod}};
        // Holds the right edge of the item before. Each button must start beyond it, each label
        // must start no earlier than its button's right edge and be wide enough for its text, and
        // the last label must end within the screen.
        int left = screen->cbDataInterval->geometry().right();
        for (const auto &[button, label] : row) {
            EXPECT_GT(button->x(), left) << name;
            EXPECT_GE(label->x(), button->geometry().right()) << name;
            EXPECT_GE(label->width(), label->sizeHint().width()) << name;
            left = label->geometry().right();
        }
        EXPECT_LE(left, screen->width()) << name;
    }
}

TEST(ChartZoomLimits, PerScale)
{
    // Ranges are given as left, right, bottom, top. In the first case the right edge 30 is cut to
    // 24, and the height of 50 grows to 200 upwards from 100. In the last, cutting 30 to 24 leaves
    // it below the left edge 25, so the two swap.
    const struct
    {
        const char *name;
        TimeScale scale;
        AxisRanges dragged;
        AxisRanges expected;
    } cases[] = {
        {"hours_capped_height_widened", TimeScale::Hour24, {20, 30, 100, 150}, {20, 24, 100, 300}},
        {"week_capped", TimeScale::Week, {2, 9, 0, 400}, {2, 8, 0, 400}},
        {"negative_to_zero", TimeScale::Hour24, {-2, 5, -50, 300}, {0, 5, 0, 300}},
        {"period_not_capped", TimeScale::Period, {39000, 39100, 0, 650}, {39000, 39100, 0, 650}},
        {"past_the_cap_swapped", TimeScale::Hour24, {25, 30, 0, 400}, {24, 25, 0, 400}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(zoomLimits(c.scale, c.dragged), c.expected) << c.name;
}

TEST_F(ChartScreens, OneLevelZoomByRubberBand)
{
    TfrmGraphDev &dev = *ctx->screen<TfrmGraphDev>();
    ChartFrame &chart = *dev.cht1;
    // A fixed size makes the pixel distances in the drags below predictable.
    chart.resize(830, 420);
    dev.btn24HourClick();
    // Taken before any zoom, so at() converts through the full axes. It may be used again only
    // once the zoom is undone.
    const ChartGeometry g = chart.geometry();
    const auto at = [&](double x, double y) { return QPoint(int(std::lround(g.x(x))), int(std::lround(g.y(y)))); };

    // The drag runs right and down, the direction that zooms in. Hour 30 lies beyond the end of
    // the axis and is cut to 24, while the height of 50 is raised to 200.
    QTest::mousePress(&chart, Qt::LeftButton, {}, at(20, 150));
    QTest::mouseMove(&chart, at(30, 100));
    QTest::mouseRelease(&chart, Qt::LeftButton, {}, at(30, 100));
    ASSERT_TRUE(chart.isZoomed());
    EXPECT_DOUBLE_EQ(chart.bottomAxis.maximum, 24);
    // Mouse positions are whole pixels, so the dragged edges come back slightly off, whereas the
    // limited ones are exact.
    EXPECT_NEAR(chart.bottomAxis.minimum, 20, 0.1);
    EXPECT_NEAR(chart.leftAxis.minimum, 100, 2);
    EXPECT_DOUBLE_EQ(chart.leftAxis.maximum, chart.leftAxis.minimum + 200);
    const double left = chart.leftAxis.minimum;
    const double bottom = chart.bottomAxis.minimum;

    // A second zoom returns to exactly the first.
    const ChartGeometry zoomed = chart.geometry();
    // This drag picks hours 21 to 23 within the zoomed chart, yet the axes keep the first zoom's
    // range: there is only one level.
    chart.dragZoom(QPoint(int(zoomed.x(21)), int(zoomed.y(250))), QPoint(int(zoomed.x(23)), int(zoomed.y(150))));
    EXPECT_DOUBLE_EQ(chart.bottomAxis.minimum, bottom);
    EXPECT_DOUBLE_EQ(chart.leftAxis.minimum, left);

    // A small drag does nothing; any other direction undoes.
    chart.dragZoom(QPoint(300, 200), QPoint(310, 260));
    EXPECT_TRUE(chart.isZoomed());
    chart.dragZoom(QPoint(300, 200), QPoint(200, 300));
    EXPECT_FALSE(chart.isZoomed());
    EXPECT_DOUBLE_EQ(chart.bottomAxis.minimum, 0);
    EXPECT_DOUBLE_EQ(chart.bottomAxis.maximum, 24);
    EXPECT_DOUBLE_EQ(chart.leftAxis.minimum, 0);
    EXPECT_DOUBLE_EQ(chart.leftAxis.maximum, 650);

    // After an undo the next zoom takes its own rectangle again.
    chart.dragZoom(at(2, 600), at(6, 300));
    EXPECT_NEAR(chart.bottomAxis.minimum, 2, 0.1);
    EXPECT_NEAR(chart.leftAxis.maximum, 600, 2);
}

// Notes belong to a reading file, a chart and a scale. Without a current reading file the text box
// and its save button are disabled.
TEST_F(ChartScreens, NotesSavedAndLoadedPerScale)
{
    TfrmGraphDev &dev = *ctx->screen<TfrmGraphDev>();
    TfrmGraphAvg &avg = *ctx->screen<TfrmGraphAvg>();
    dev.btn24HourClick();
    EXPECT_FALSE(dev.mm1->isEnabled());
    EXPECT_FALSE(dev.NxGlyphButton5->isEnabled());

    // Only the name matters, as the note file takes its folder and base name from it. The next
    // scale click is what enables the note box.
    ctx->mainDM->currentFileName = dir.filePath(QStringLiteral("20090101_20090315.CSV"));
    dev.btn24HourClick();
    ASSERT_TRUE(dev.mm1->isEnabled());
    dev.mm1->setPlainText(QStringLiteral("after lunch walk\nsecond line"));
    dev.NxGlyphButton5->click();
    QFile file(dir.filePath(QStringLiteral("20090101_20090315.D24")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The note is stored as two-byte characters, low byte first, with a CR LF added after the last
    // line. The length of 6 is given because the zero bytes would otherwise end the string early.
    EXPECT_TRUE(file.readAll().endsWith(QByteArray("e\0\r\0\n\0", 6)));

    // Unsaved text is lost at a scale switch; each scale has its own file.
    dev.btnWeekClick();
    EXPECT_TRUE(dev.mm1->toPlainText().isEmpty());
    dev.mm1->setPlainText(QStringLiteral("unsaved"));
    dev.btn24HourClick();
    EXPECT_EQ(dev.mm1->toPlainText(), QStringLiteral("after lunch walk\nsecond line"));

    // The dot chart's file of the same scale is another one, read in any marked encoding.
    QFile dot(dir.filePath(QStringLiteral("20090101_20090315.A24")));
    ASSERT_TRUE(dot.open(QIODevice::WriteOnly));
    // The literal is split after the byte order mark because the letters c, a and f are hex digits
    // and would be read as part of the escape before them.
    dot.write("\xEF\xBB\xBF" "caf\xC3\xA9\r\n");
    dot.close();
    avg.btn24HourClick();
    EXPECT_EQ(avg.mm1->toPlainText(), QStringLiteral("caf\u00e9"));
}

} // namespace
