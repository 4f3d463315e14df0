/*
 * Runs the pie screen inside a complete application shell that works in a temporary directory, and
 * checks its labels, slices, captions, painted pixels and notes. A test puts readings and settings
 * into the shared main data module, then shows the screen or clicks a day button. That step makes
 * the screen compute its results, so new readings have no effect on the checked values before it.
 * The results are read from the pie area object, the painted ones from a grab of the widget.
 */
#include "../ChartFixtures.h"
#include "support/MemorySecrets.h"

#include "charts/ui/TfrmGraphPie.h"
#include "context/TMainDM.h"
#include "shell/ui/AppShell.h"
#include "shell/ui/TfrmMain.h"
#include "store/DateTime.h"
#include "store/TextTable.h"

#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace glucalog;
using glucalog::testing::at;
using glucalog::testing::readingSet;

namespace {

using NoSecrets = MemorySecrets;

// The default patient: hypo 60, target 100 to 400 mg/dL, Monday to Friday
// working, default meal times. 2009-03-02 is a Monday, 2009-03-07 a Saturday.
class PieScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The shell is built on this directory, so both files have to be in place before it is
        // constructed.
        for (const char *name : {"English.lng", "resKR.rcc"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(GLUCALOG_DIST_DIR "/") + name, dir.filePath(name))) << name;
        // Messages to the user are collected in a list instead of being shown, which lets a test
        // assert that none came up.
        ctx = std::make_unique<AppShell>(AppPaths{dir.path(), QStringLiteral("Orvex VEV")},
                                           std::make_unique<NoSecrets>(),
                                           [this](const QString &text) { messages << text; });
        // The tests start from the data view of a visible main window, the state from which the
        // pie screen is then entered.
        ctx->frmMain->show();
        ctx->frmMain->actBtnDataViewExecute();
    }

    // Overwrites the contents of the existing set and leaves the pointer alone, so whoever holds
    // that set sees the new readings. Nothing is recomputed here: follow it with a showing or a
    // day button click.
    void useReadings(std::initializer_list<glucalog::testing::Reading> readings)
    {
        *ctx->mainDM->readingSet = *readingSet(readings);
    }

    TfrmGraphPie &pie() { return *ctx->screen<TfrmGraphPie>(); }

    // Declared before the shell, so the directory is removed after the shell that uses it has been
    // destroyed.
    QTemporaryDir dir;
    std::unique_ptr<AppShell> ctx;
    QStringList messages;
};

} // namespace

TEST_F(PieScreen, DayButtonsSwitchTheSelectionTitleAndCounts)
{
    // Five of the six records count, three on Monday and two at the weekend; the control
    // measurement is left out. With limits 60, 100 and 400, 450 is above, 150 within, 80 below and
    // 50 hypo.
    useReadings({
        {"2009-03-02 07:30", 150}, // Monday, before breakfast, within
        {"2009-03-02 12:00", 450}, // Monday, before lunch, above
        {"2009-03-02 23:10", 50},  // Monday, night, hypo
        {"2009-03-07 09:30", 80},  // Saturday, after breakfast, below
        {"2009-03-07 18:00", 200, glucalog::testing::Control},
        {"2009-03-08 15:00", 80},  // Sunday, after lunch, below
    });
    ctx->mainDM->settings.defaultDay = 0;
    ctx->mainDM->actGraphPieShow();
    TfrmGraphPie &p = pie();
    ASSERT_TRUE(p.isVisible());
    EXPECT_TRUE(p.btnPieGraph->isChecked());
    EXPECT_TRUE(p.btnWork->isChecked());
    EXPECT_EQ(p.tntlTitle->text(), ctx->texts().text(138));
    // Monday alone gives 3 readings, one each above, within and hypo, so each share is 33.3 and is
    // cut to 33. The slice arrays hold the counts in the order above, below, within, hypo.
    EXPECT_EQ(p.area().lTotal, "N =   3");
    EXPECT_EQ(p.area().lAboveTarget, "N =   1 (  33% )");
    EXPECT_EQ(p.area().lBelowTarget, "N =   0 (   0% )");
    EXPECT_EQ(p.area().lWithinTarget, "N =   1 (  33% )");
    EXPECT_EQ(p.area().lHypoglycemic, "N =   1 (  33% )");
    EXPECT_EQ(p.area().chtBfBreakfast.slices, (std::array<std::int32_t, 4>{0, 0, 1, 0}));
    EXPECT_EQ(p.area().chtBfLunch.slices, (std::array<std::int32_t, 4>{1, 0, 0, 0}));
    EXPECT_EQ(p.area().chtMidnight.slices, (std::array<std::int32_t, 4>{0, 0, 0, 1}));
    EXPECT_EQ(p.area().chtTotalResult.slices, (std::array<std::int32_t, 4>{1, 0, 1, 1}));

    QTest::mouseClick(p.btnNotWork, Qt::LeftButton);
    EXPECT_EQ(p.daySelection(), DaySelection::NonWorking);
    EXPECT_TRUE(p.btnNotWork->isChecked());
    EXPECT_FALSE(p.btnWork->isChecked());
    EXPECT_FALSE(p.btnAllDay->isChecked());
    EXPECT_EQ(p.tntlTitle->text(), ctx->texts().text(88));
    // Saturday 09:30 and Sunday 15:00 are both 80, so below target takes 2 of 2. The
    // before-breakfast pie has to fall back to zero, because its one reading belongs to Monday.
    EXPECT_EQ(p.area().lTotal, "N =   2");
    EXPECT_EQ(p.area().lBelowTarget, "N =   2 ( 100% )");
    EXPECT_EQ(p.area().chtAfBreakfast.slices, (std::array<std::int32_t, 4>{0, 1, 0, 0}));
    EXPECT_EQ(p.area().chtAfLunch.slices, (std::array<std::int32_t, 4>{0, 1, 0, 0}));
    EXPECT_EQ(p.area().chtBfBreakfast.total(), 0);

    QTest::mouseClick(p.btnAllDay, Qt::LeftButton);
    EXPECT_EQ(p.daySelection(), DaySelection::All);
    EXPECT_TRUE(p.btnAllDay->isChecked());
    EXPECT_FALSE(p.btnNotWork->isChecked());
    // The title for all days joins the two single titles, and the counts are the sums of both
    // selections: 3 + 2 = 5, with 2 of 5 below target making 40%.
    EXPECT_EQ(p.tntlTitle->text(), ctx->texts().text(138) + " & " + ctx->texts().text(88));
    EXPECT_EQ(p.area().lTotal, "N =   5");
    EXPECT_EQ(p.area().lBelowTarget, "N =   2 (  40% )");

    // Clicking the checked button again keeps it checked.
    QTest::mouseClick(p.btnAllDay, Qt::LeftButton);
    EXPECT_TRUE(p.btnAllDay->isChecked());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(PieScreen, CategoryCaptionsComeFromTheLanguageFile)
{
    // The captions are already filled although the screen has been neither shown nor clicked in
    // this test.
    EXPECT_EQ(pie().area().categoryCaptions[size_t(RangeCategory::Above)], "Above Target");
    ctx->texts().loadFile(QStringLiteral(GLUCALOG_SOURCE_DIR "/resources/lang/German.lng"));
    pie().btnAllDayClick(); // the screen reads its captions with each selection
    const auto &captions = pie().area().categoryCaptions;
    EXPECT_EQ(captions[size_t(RangeCategory::Above)], ctx->texts().text(TextLine::PieAbove));
    EXPECT_EQ(captions[size_t(RangeCategory::Hypo)], QStringLiteral("Hypoglykämie"));
}

TEST_F(PieScreen, NoReadingOfTheSelectionShowsZeroLabelsButTheDatesOfAllReadings)
{
    // The three dates are a Tuesday, a Thursday and a Wednesday, so the non-working selection
    // finds nothing. They are listed out of order, and the period still has to run from the
    // earliest to the latest.
    useReadings({{"2009-03-03 08:00", 120}, {"2009-03-05 20:00", 130}, {"2009-03-04 10:00", 140}});
    ctx->mainDM->currentDateFormat = QStringLiteral("dd-MM-yyyy");
    ctx->mainDM->settings.defaultDay = 1;
    ctx->mainDM->actGraphPieShow();
    TfrmGraphPie &p = pie();
    EXPECT_TRUE(p.btnNotWork->isChecked());
    EXPECT_EQ(p.area().lTotal, "N =   0");
    // With a total of zero the category labels are a bare 0, while the total keeps its padded
    // form.
    for (const QString &label : {p.area().lAboveTarget, p.area().lBelowTarget, p.area().lWithinTarget,
                                 p.area().lHypoglycemic})
        EXPECT_EQ(label, "0");
    // Year first, whatever the display format.
    EXPECT_EQ(p.area().lFirstPeriod, "2009-03-03");
    EXPECT_EQ(p.area().lLastPeriod, "2009-03-05");
    EXPECT_EQ(p.area().chtTotalResult.total(), 0);

    // Nothing qualifies: no period at all, never today or 1899-12-30 made up.
    useReadings({{"2009-03-03 08:00", 120, glucalog::testing::Control}, {"2009-03-04 08:00", 130, glucalog::testing::Control}});
    p.btnAllDayClick();
    EXPECT_EQ(p.area().lTotal, "N =   0");
    EXPECT_EQ(p.area().lFirstPeriod, QString());
    EXPECT_EQ(p.area().lLastPeriod, QString());
}

TEST_F(PieScreen, OneReadingComputesNothingAndKeepsNothingOfTheSetBefore)
{
    useReadings({{"2009-03-02 08:00", 120}, {"2009-03-02 09:00", 130}});
    ctx->mainDM->actGraphPieShow();
    TfrmGraphPie &p = pie();
    // Proves that there are results to clear; without it the zeros below could simply be the
    // initial state.
    ASSERT_EQ(p.area().lTotal, "N =   2");

    // One reading is below the minimum of two for a computation. The click must still reset
    // labels, period and slices, or the figures of the two earlier readings would stay on the
    // screen.
    useReadings({{"2009-03-02 08:00", 120}});
    p.btnAllDayClick();
    EXPECT_EQ(p.area().lTotal, "N =   0");
    EXPECT_EQ(p.area().lFirstPeriod, QString());
    EXPECT_EQ(p.area().chtTotalResult.total(), 0);
    EXPECT_EQ(p.area().chtBfBreakfast.total(), 0);
}

TEST_F(PieScreen, EntryPressesTheDefaultDayButton)
{
    // One working day and one non-working day, so a total of 2 stands for all days and a total of
    // 1 for either single selection.
    useReadings({{"2009-03-02 08:00", 120}, {"2009-03-07 09:00", 130}});
    struct Case
    {
        int defaultDay;
        DaySelection want;
    };
    // Start from non-working days each time; an unknown default runs no button,
    // leaving the showing's own computation of the checked one.
    for (const Case c : {Case{0, DaySelection::Working}, Case{1, DaySelection::NonWorking},
                         Case{2, DaySelection::All}, Case{7, DaySelection::NonWorking}}) {
        pie().btnNotWorkClick();
        // Going to the data list in between makes the next call a new entry to the pie screen,
        // which is when the default day is applied.
        ctx->mainDM->actDataListView();
        ctx->mainDM->settings.defaultDay = c.defaultDay;
        ctx->mainDM->actGraphPieShow();
        EXPECT_EQ(pie().daySelection(), c.want) << c.defaultDay;
        EXPECT_EQ(pie().btnAllDay->isChecked(), c.want == DaySelection::All) << c.defaultDay;
        EXPECT_EQ(pie().area().lTotal, c.want == DaySelection::All ? "N =   2" : "N =   1") << c.defaultDay;
    }
}

TEST_F(PieScreen, TheScreenPaintsTheSliceColoursInThePieArea)
{
    // Two readings fall before breakfast and one before lunch, all over the limit of 400. The
    // total pie is therefore one full yellow circle, and the after-meal pies stay empty.
    useReadings({{"2009-03-02 08:00", 450}, {"2009-03-02 08:30", 450}, {"2009-03-02 12:00", 450}});
    ctx->mainDM->settings.defaultDay = 2;
    ctx->mainDM->actGraphPieShow();
    TfrmGraphPie &p = pie();
    // The area where the report takes its pie picture from.
    EXPECT_EQ(p.pnlPieArea->geometry(), QRect(15, 192, 832, 437));
    const QImage screen = p.grab().toImage();
    // Pie rectangles are relative to the area, whereas the grab covers the whole screen, so the
    // area's top left corner is added. If the area moves, this offset and the ones below have to
    // move with it.
    const auto onScreen = [&](const QPoint &inArea) { return screen.pixelColor(inArea + QPoint(15, 192)); };
    // Everything above target: the large pie and the before-breakfast pie are yellow.
    const QRect total = pieCircleRect(pieAreaTotalRect(), p.area().chtTotalResult);
    const QRect bfBreakfast = pieCircleRect(pieAreaMealRect(MealWindow::BeforeBreakfast), p.area().chtBfBreakfast);
    for (const QRect &circle : {total, bfBreakfast})
        EXPECT_EQ(onScreen(circle.center() + QPoint(circle.width() / 4, 0)), QColor(0xFF, 0xD2, 0x1D));
    // The empty after-breakfast pie keeps its white cell, the after-lunch one its grey cell.
    const QRect empty = pieCircleRect(pieAreaMealRect(MealWindow::AfterBreakfast), p.area().chtAfBreakfast);
    EXPECT_EQ(onScreen(empty.center() - QPoint(0, empty.height() / 4)), QColor(Qt::white));
    const QRect afLunch = pieAreaMealRect(MealWindow::AfterLunch);
    // Two pixels in from the corner is inside the cell but outside its circle, so this reads the
    // cell colour.
    EXPECT_EQ(onScreen(afLunch.bottomLeft() + QPoint(2, -2)), QColor(0xEB, 0xEB, 0xEB));
    // Every meal window pie lies where the screen shows it, clear of the notes below.
    for (int w = 0; w < kMealWindowCount; ++w) {
        const QRect cell = pieAreaMealRect(MealWindow(w)).translated(15, 192);
        EXPECT_TRUE(p.rect().contains(cell)) << w;
        EXPECT_LT(cell.bottom(), p.mm1->y()) << w;
    }
}

TEST_F(PieScreen, NotesFollowTheDaySelectionBesideTheReadingFile)
{
    useReadings({{"2009-03-02 08:00", 120}, {"2009-03-07 09:00", 130}});
    TfrmGraphPie &p = pie();
    ctx->mainDM->currentFileName = QString();
    ctx->mainDM->actGraphPieShow();
    // Nothing to name the notes after.
    EXPECT_FALSE(p.mm1->isEnabled());
    EXPECT_FALSE(p.NxGlyphButton5->isEnabled());

    // The notes file takes the reading file's name and folder, with an extension that depends on
    // the day selection: PN for non-working days, PA for all days. The name is picked up at the
    // next selection, hence the click after it.
    ctx->mainDM->currentFileName = dir.filePath("20090101_20090315.CSV");
    p.btnNotWorkClick();
    ASSERT_TRUE(p.mm1->isEnabled());
    EXPECT_TRUE(p.mm1->toPlainText().isEmpty());
    p.mm1->setPlainText(QStringLiteral("weekend\nsnacks"));
    QTest::mouseClick(p.NxGlyphButton5, Qt::LeftButton);
    QFile saved(dir.filePath("20090101_20090315.PN"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // These two bytes are the byte order mark of little-endian UTF-16.
    EXPECT_TRUE(saved.readAll().startsWith("\xFF\xFE"));

    // Each selection has its own notes, so the text for non-working days must not show here.
    // Looking at a selection without saving must not create its file either. Going back brings the
    // saved text up again.
    p.btnAllDayClick();
    EXPECT_TRUE(p.mm1->toPlainText().isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath("20090101_20090315.PA")));
    p.btnNotWorkClick();
    EXPECT_EQ(p.mm1->toPlainText(), "weekend\nsnacks");
}
