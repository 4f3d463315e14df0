/*
 * Runs the whole application window on a temporary save folder with one patient and drives it as a
 * keyboard or screen reader user would. The fixture writes the settings and data first, then
 * builds the shell, and each test moves from screen to screen through it. On each screen the shown
 * controls are collected, their accessible names and roles checked, and the Tab chain walked in
 * both directions. Further tests follow the focus after shortcuts, the key list, the text read out
 * for charts and report, and the layout at small window sizes. The window must be active
 * throughout, since focus is read from the application.
 */
#include "charts/ui/TfrmGraphAvg.h"
#include "charts/ui/TfrmGraphDev.h"
#include "charts/ui/PieRender.h"
#include "charts/ui/TfrmGraphPie.h"
#include "context/TMainDM.h"
#include "meter/ui/TfrmDownload.h"
#include "report/ui/TfrmReport.h"
#include "shell/ui/AppShell.h"
#include "shell/ui/TfrmMain.h"
#include "shell/ui/TfrmSetup.h"
#include "store/TextTable.h"
#include "support/MemorySecrets.h"
#include "views/PatientListFixture.h"
#include "views/ui/TfrmDataList.h"
#include "views/ui/TfrmDataView.h"
#include "views/ui/TfrmNewUser.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QHash>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QMap>
#include <QSet>
#include <QTabBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace glucalog;

namespace {

// These numbers go into the LangType setting and to languageName(), so they must match the
// program's own language numbers.
constexpr int kEnglish = 0;
constexpr int kGerman = 2;

QString describe(const QWidget *w)
{
    return QStringLiteral("%1 (%2)").arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()));
}

// The parts of a compound control (a combo's edit, a table's viewport) are not controls of their own.
bool isPartOfControl(const QWidget *w, const QWidget *root)
{
    // Starts at the parent, so a combo box or table is not taken for a part of itself, and stops
    // at the root without testing it.
    for (const QWidget *p = w->parentWidget(); p && p != root; p = p->parentWidget())
        if (qobject_cast<const QAbstractSpinBox *>(p) || qobject_cast<const QComboBox *>(p)
            || qobject_cast<const QAbstractItemView *>(p) || qobject_cast<const QPlainTextEdit *>(p))
            return true;
    return false;
}

bool isControl(const QWidget *w)
{
    const auto *button = qobject_cast<const QAbstractButton *>(w);
    // Checkable buttons count even without a Tab stop of their own: one that can be reached
    // neither by Tab nor through its group should be reported, not left out.
    return (w->focusPolicy() & Qt::TabFocus) || (button && button->isCheckable());
}

// Every control a user can reach on the shown screen and the button column.
QList<QWidget *> shownControls(QWidget *window)
{
    QList<QWidget *> controls;
    // The search covers the children of all screens; isVisible() narrows it to the one on show.
    // Disabled controls are left out because Tab passes over them.
    for (QWidget *w : window->findChildren<QWidget *>())
        if (w->isVisible() && w->isEnabled() && isControl(w) && !isPartOfControl(w, window))
            controls << w;
    return controls;
}

// Asks the accessibility interface, which is what a screen reader gets, instead of the widget's
// property. A widget without an interface yields an empty name and fails like an unnamed one.
QString accessibleName(QWidget *w)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
    return iface ? iface->text(QAccessible::Name).trimmed() : QString();
}

// A name that says only what the control holds or its caption shows ("1", "OFF")
// rather than what it sets. Choices are named with their group.
bool namedByValue(QWidget *w, const QString &name)
{
    // A name without a single letter, such as "1" or "+", cannot say what a control sets. An empty
    // name ends here too.
    if (!std::any_of(name.cbegin(), name.cend(), [](QChar c) { return c.isLetter(); }))
        return true;
    if (qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QComboBox *>(w)) {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
        if (iface && name == iface->text(QAccessible::Value).trimmed())
            return true;
    }
    const auto *radio = qobject_cast<const QRadioButton *>(w);
    // The caption is compared without its shortcut mark, so a button captioned "O&FF" and named
    // "OFF" is reported, while a name that adds the group passes.
    return radio && !radio->text().isEmpty() && name == QString(radio->text()).remove(QLatin1Char('&')).trimmed();
}

// The widgets Tab (or Shift+Tab) visits from `start` until the focus is back on it; a
// walk that never comes back (a trap) stops after `limit` keys and says so.
struct Walk
{
    // Does not include the start widget. When the walk is not closed, the last entry shows where
    // it got stuck.
    QList<QWidget *> visited;
    bool closed = false;
};

// Sends real key presses, so a widget that handles Tab itself shows up as it would for a user.
// Such a widget keeps the focus and is recorded again and again until the limit ends the walk.
Walk walkTabChain(QWidget *start, bool backwards, int limit = 400)
{
    Walk walk;
    start->setFocus(Qt::OtherFocusReason);
    for (int i = 0; i < limit; ++i) {
        QWidget *focus = QApplication::focusWidget();
        // Without a focused widget there is nothing to send the key to; the walk ends as not
        // closed.
        if (!focus)
            return walk;
        QTest::keyClick(focus, backwards ? Qt::Key_Backtab : Qt::Key_Tab,
                        backwards ? Qt::ShiftModifier : Qt::NoModifier);
        QWidget *now = QApplication::focusWidget();
        if (now == start) {
            walk.closed = true;
            return walk;
        }
        if (now)
            walk.visited << now;
    }
    return walk;
}

// A radio button off its group's Tab stop is reached with the arrow keys from the checked one.
bool reachedThroughGroup(QWidget *w, const QSet<QWidget *> &visited)
{
    const auto *radio = qobject_cast<const QRadioButton *>(w);
    if (!radio)
        return false;
    // The group is either an explicit QButtonGroup or, without one, the auto-exclusive radio
    // buttons under the same parent, which Qt treats as one group.
    QList<QAbstractButton *> members;
    if (radio->group())
        members = radio->group()->buttons();
    else if (radio->autoExclusive())
        for (QRadioButton *sibling : radio->parentWidget()->findChildren<QRadioButton *>(Qt::FindDirectChildrenOnly))
            if (sibling->autoExclusive())
                members << sibling;
    // Another member on the Tab path is enough. With three choices of which only the checked one
    // is a Tab stop, the other two pass through it.
    return std::any_of(members.cbegin(), members.cend(),
                       [&](QAbstractButton *b) { return b != w && visited.contains(b); });
}

// The program in a language, on a save folder of one patient with readings, so
// that the tables are filled.
class Accessibility : public ::testing::TestWithParam<int>, public test::PatientListFixture
{
protected:
    void SetUp() override
    {
        for (const char *name : {"English.lng", "German.lng", "resKR.rcc"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(GLUCALOG_DIST_DIR "/") + name, dir.filePath(name))) << name;
        // Must be written before the shell is built, as the check at the end of this method
        // expects the window to come up in this language already.
        writeFile(dir.filePath(QStringLiteral("Orvex VEV.INI")),
                  "[System]\r\nSave Folder=" + saveFolder().toUtf8() + "\r\nLangType="
                      + QByteArray::number(GetParam()) + "\r\n[Default]\r\nGraph=0\r\n");
        addPatient(QStringLiteral("1111-1111-1111-1111"), QStringLiteral("Anna"));
        addReadingFile(QStringLiteral("1111-1111-1111-1111"), QStringLiteral("Anna"), QDate(2009, 3, 1),
                       QDate(2009, 3, 20), at(2009, 3, 21));
        // Secrets are kept in memory and messages collected in a list, so the test neither touches
        // a real store nor stops at a message box.
        ctx = std::make_unique<AppShell>(AppPaths{dir.path(), QStringLiteral("Orvex VEV")},
                                           std::make_unique<MemorySecrets>(),
                                           [this](const QString &text) { messages << text; });
        ctx->frmMain->show();
        ctx->frmMain->activateWindow();
        // Qt reports a focus widget only for an active window; without this wait the Tab walks
        // could start with no focus.
        ASSERT_TRUE(QTest::qWaitForWindowActive(ctx->frmMain));
        // Proves that the language setting took effect. Otherwise the German run could pass while
        // checking the English texts.
        ASSERT_EQ(ctx->frmMain->btnDownload->text(), GetParam() == kGerman ? "HERUNTERLADEN" : "DOWNLOAD");
    }

    // Names and Tab order of the screen now shown.
    void checkShownScreen(const QString &screen)
    {
        SCOPED_TRACE(screen.toStdString());
        const QList<QWidget *> controls = shownControls(ctx->frmMain);
        ASSERT_FALSE(controls.isEmpty());
        // Maps each name to the control that carries it, to find two controls a listener could not
        // tell apart.
        QHash<QString, QWidget *> named;
        for (QWidget *w : controls) {
            const QString name = accessibleName(w);
            EXPECT_FALSE(name.isEmpty()) << "no accessible name: " << describe(w).toStdString();
            EXPECT_FALSE(namedByValue(w, name)) << describe(w).toStdString() << " is named by its value: "
                                                << name.toStdString();
            if (QWidget *twin = named.value(name))
                ADD_FAILURE() << describe(w).toStdString() << " and " << describe(twin).toStdString()
                              << " are both named " << name.toStdString();
            // Replaces an earlier control of the same name, so a third one is reported against the
            // second.
            named.insert(name, w);
            // Buttons read as buttons, choices as radio buttons, whether or not they stay pressed.
            const QAccessible::Role role = QAccessible::queryAccessibleInterface(w)->role();
            // Tested first and apart from the other buttons, so that a choice is not accepted as a
            // plain push button.
            if (qobject_cast<QRadioButton *>(w)) {
                EXPECT_EQ(role, QAccessible::RadioButton) << describe(w).toStdString();
            } else if (qobject_cast<QToolButton *>(w) || qobject_cast<QPushButton *>(w)) {
                EXPECT_EQ(role, QAccessible::PushButton) << describe(w).toStdString();
            }
        }

        // Both directions are walked, as a control can let Tab through and still hold Shift+Tab.
        for (const bool backwards : {false, true}) {
            // The walk starts at a button of the column that stays in place on each screen, so the
            // same start serves them all.
            const Walk walk = walkTabChain(ctx->frmMain->btnDownload, backwards);
            EXPECT_TRUE(walk.closed) << (backwards ? "Shift+Tab" : "Tab") << " never returns: trapped in "
                                     << (walk.visited.isEmpty() ? std::string("nothing")
                                                                : describe(walk.visited.last()).toStdString());
            const QSet<QWidget *> visited(walk.visited.cbegin(), walk.visited.cend());
            // The bare window is no stop: a screen reader would only say its title.
            EXPECT_FALSE(visited.contains(ctx->frmMain)) << (backwards ? "Shift+Tab" : "Tab") << " stops on the window";
            for (QWidget *w : controls) {
                // The start is left out of the visited list, so looking for it there would always
                // fail.
                if (w != ctx->frmMain->btnDownload) {
                    EXPECT_TRUE(visited.contains(w) || reachedThroughGroup(w, visited))
                        << (backwards ? "Shift+Tab" : "Tab") << " misses " << describe(w).toStdString();
                }
            }
        }
    }

    // Declared before ctx and so destroyed after it: the files stay in place until the shell is
    // gone.
    QTemporaryDir dir;
    std::unique_ptr<AppShell> ctx;
    QStringList messages;
};

} // namespace

TEST_P(Accessibility, EveryControlOfEveryScreenIsNamedAndInTheTabChain)
{
    TfrmMain &main = *ctx->frmMain;
    checkShownScreen(QStringLiteral("welcome"));
    main.actBtnDownloadExecute();
    checkShownScreen(QStringLiteral("download"));
    main.actBtnDataViewExecute();
    // An empty or disabled table would drop out of the controls to check, and the patient list
    // would pass without its main control.
    ASSERT_TRUE(ctx->screen<TfrmDataView>()->tntstrngrd1->isEnabled());
    checkShownScreen(QStringLiteral("patient list"));
    // The patient's readings, in the logbook and the charts.
    ASSERT_TRUE(ctx->screen<TfrmDataView>()->openCurrentRow());
    // Opening the row has to load readings first, so that the screens that follow are checked with
    // content in them.
    ASSERT_GT(ctx->screen<TfrmDataList>()->grdDataList->model()->rowCount(), 0);
    const QList<ScreenForm *> screens = {ctx->screen<TfrmNewUser>(), ctx->screen<TfrmDataList>(), ctx->screen<TfrmGraphDev>(),
                                         ctx->screen<TfrmGraphPie>(), ctx->screen<TfrmGraphAvg>()};
    for (ScreenForm *screen : screens) {
        // Only the screen on show has visible controls, so each one is brought up before it is
        // checked.
        main.actShowWindowExecute(screen);
        checkShownScreen(screen->objectName());
    }
    main.actBtnReportExecute();
    checkShownScreen(QStringLiteral("report"));
    main.actBtnSettingExecute();
    TfrmSetup &setup = *ctx->screen<TfrmSetup>();
    // The settings show one page at a time. Each page button is clicked in turn, and its
    // accessible name labels the page in a failure message.
    for (QAbstractButton *page : {setup.btnSystem, setup.btnDisplay, setup.btnPrint, setup.btnTransfer}) {
        page->click();
        checkShownScreen(QStringLiteral("settings: ") + accessibleName(page));
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, Accessibility, ::testing::Values(kEnglish, kGerman),
                         [](const ::testing::TestParamInfo<int> &info) {
                             // The language name becomes the suffix of the test name, so it may
                             // hold only characters that GoogleTest allows there.
                             return languageName(info.param).toStdString();
                         });

namespace {

// Where the keys go after each way of reaching a screen: a control of that
// screen (or, on a screen without one, its button), never the bare window.
QWidget *focusNow(QWidget *window)
{
    // Falls back to the widget the window remembers when the application has no focus at the
    // moment, for example while the window is not active.
    return QApplication::focusWidget() ? QApplication::focusWidget() : window->focusWidget();
}

// Keys go to the focused widget, as they would from a keyboard, and to the window itself only when
// nothing has the focus.
void press(QWidget *window, const QKeySequence &key)
{
    QWidget *focus = focusNow(window);
    QTest::keySequence(focus ? focus : window, key);
}

// The target is looked up by a function that the test calls only after go() has run, when the
// screen in question has been reached.
struct FocusStep
{
    const char *name;
    std::function<void(AppShell &)> go;
    std::function<QWidget *(AppShell &)> expected;
};

// The steps build on each other and run in this order on one shell: Enter needs the list that F3
// opened, and the Ctrl keys need the patient that Enter opened. Ctrl+2 comes after Ctrl+5 because
// Enter already led to that chart, so the focus has to move back to it.
std::vector<FocusStep> focusSteps()
{
    // Turns a key sequence into a step. The outer lambda's argument is captured by value, since
    // the step runs long after this call has returned.
    const auto key = [](QKeySequence k) { return [k](AppShell &c) { press(c.frmMain, k); }; };
    return {
        {"F2 on a fresh start", key(QKeySequence(Qt::Key_F2)), [](AppShell &c) -> QWidget * { return c.frmMain->btnDownload; }},
        {"F3", key(QKeySequence(Qt::Key_F3)), [](AppShell &c) -> QWidget * { return c.screen<TfrmDataView>()->tntstrngrd1; }},
        {"Enter on a patient",
         [](AppShell &c) { QTest::keyClick(c.screen<TfrmDataView>()->tntstrngrd1, Qt::Key_Return); },
         [](AppShell &c) -> QWidget * { return c.screen<TfrmGraphDev>()->btn24Hour; }},
        {"Ctrl+3", key(QKeySequence(Qt::CTRL | Qt::Key_3)), [](AppShell &c) -> QWidget * { return c.screen<TfrmGraphPie>()->btnWork; }},
        {"Ctrl+4", key(QKeySequence(Qt::CTRL | Qt::Key_4)), [](AppShell &c) -> QWidget * { return c.screen<TfrmGraphAvg>()->btn24Hour; }},
        {"Ctrl+5", key(QKeySequence(Qt::CTRL | Qt::Key_5)), [](AppShell &c) -> QWidget * { return c.screen<TfrmDataList>()->grdDataList; }},
        {"Ctrl+2", key(QKeySequence(Qt::CTRL | Qt::Key_2)), [](AppShell &c) -> QWidget * { return c.screen<TfrmGraphDev>()->btn24Hour; }},
        {"F4", key(QKeySequence(Qt::Key_F4)), [](AppShell &c) -> QWidget * { return c.screen<TfrmReport>()->pb1; }},
        {"F5", key(QKeySequence(Qt::Key_F5)), [](AppShell &c) -> QWidget * { return c.screen<TfrmSetup>()->btnSystem; }},
        {"a click on DATA VIEW", [](AppShell &c) { c.frmMain->btnDataView->click(); },
         [](AppShell &c) -> QWidget * { return c.screen<TfrmDataView>()->tntstrngrd1; }},
    };
}


} // namespace

TEST_P(Accessibility, EveryWayToAScreenPutsTheFocusOnItsFirstUsefulControl)
{
    for (const FocusStep &step : focusSteps()) {
        SCOPED_TRACE(step.name);
        step.go(*ctx);
        QWidget *expected = step.expected(*ctx);
        // Waits because the focus may move only once pending events have been handled. ASSERT ends
        // the test at the first miss, as the later steps start from this screen.
        ASSERT_TRUE(QTest::qWaitFor([&] { return focusNow(ctx->frmMain) == expected; }, 5000))
            << "focus on " << (focusNow(ctx->frmMain) ? describe(focusNow(ctx->frmMain)).toStdString() : "nothing")
            << ", not on " << describe(expected).toStdString();
    }
}

// F1 lists the keys of the screen shown, with what they do; the list closes with
// Escape and the focus is back where it was.
TEST_P(Accessibility, F1ListsTheKeysOfTheShownScreenAndGivesTheFocusBack)
{
    ctx->frmMain->actBtnDataViewExecute();
    ASSERT_TRUE(ctx->screen<TfrmDataView>()->openCurrentRow());
    ctx->mainDM->actGraphAvgShow();
    TfrmGraphAvg &dots = *ctx->screen<TfrmGraphAvg>();
    // A control other than the screen's first one, so that the check at the end can tell a
    // restored focus from a newly set one.
    dots.btnWeek->setFocus(Qt::TabFocusReason);
    press(ctx->frmMain, QKeySequence(Qt::Key_F1));
    auto *list = ctx->frmMain->findChild<QDialog *>(QStringLiteral("keyList"));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(list));
    EXPECT_EQ(list->windowTitle(), ctx->texts().text(TextLine::KeysTitle));
    auto *table = list->findChild<QTableWidget *>();
    ASSERT_NE(table, nullptr);
    // Key text to description, in any table order; the order is checked apart from this on the
    // first row.
    QMap<QString, QString> rows;
    for (int r = 0; r < table->rowCount(); ++r)
        rows.insert(table->item(r, 0)->text(), table->item(r, 1)->text());
    // The table shows keys in the platform's own spelling, so the expected texts are formed in the
    // same way.
    const auto keyText = [](QKeySequence k) { return k.toString(QKeySequence::NativeText); };
    // The left column's keys first, then the screen's.
    EXPECT_EQ(table->item(0, 0)->text(), keyText(QKeySequence(Qt::Key_F2)));
    EXPECT_EQ(rows.value(keyText(QKeySequence(Qt::Key_F2))), ctx->frmMain->btnDownload->text());
    // The descriptions are compared with the names of the buttons themselves, which ties the list
    // to the screen in either language.
    EXPECT_EQ(rows.value(keyText(QKeySequence(Qt::ALT | Qt::Key_2))), dots.btnWeek->accessibleName());
    EXPECT_EQ(rows.value(keyText(QKeySequence(Qt::CTRL | Qt::Key_3))), dots.btnPieGraph->accessibleName());
    EXPECT_EQ(rows.value(keyText(QKeySequence(Qt::Key_F1))), ctx->texts().text(TextLine::KeyHelp));
    // Nothing of a screen not shown: the report's keys are not on the dot chart.
    EXPECT_FALSE(rows.contains(keyText(QKeySequence(Qt::CTRL | Qt::Key_P))));
    EXPECT_FALSE(rows.contains(keyText(QKeySequence(Qt::Key_PageDown))));

    QTest::keyClick(table, Qt::Key_Escape);
    // Waits until the dialog has been deleted, not merely hidden. From here on list and table no
    // longer point to anything.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ctx->frmMain->findChild<QDialog *>(QStringLiteral("keyList")); }, 5000));
    // Back in the window, even with nothing (no window manager) to activate it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(ctx->frmMain));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == dots.btnWeek; }, 5000))
        << (QApplication::focusWidget() ? describe(QApplication::focusWidget()).toStdString() : "nothing");
}

// The chart's summary is its own description, on a Tab stop; a change of scale
// changes it. (That a screen reader is told is seen over the accessibility bus:
// the test platform has none.)
TEST_P(Accessibility, TheChartSpeaksItsSummaryAndAChangeOfScale)
{
    ctx->frmMain->actBtnDataViewExecute();
    ASSERT_TRUE(ctx->screen<TfrmDataView>()->openCurrentRow());
    ctx->mainDM->actGraphDevShow();
    TfrmGraphDev &trend = *ctx->screen<TfrmGraphDev>();
    ASSERT_TRUE(trend.isVisible());
    // The description is of use only if the keyboard can reach the chart.
    EXPECT_TRUE(trend.cht1->focusPolicy() & Qt::TabFocus);
    QAccessibleInterface *chart = QAccessible::queryAccessibleInterface(trend.cht1);
    ASSERT_NE(chart, nullptr);
    const QString daySummary = chart->text(QAccessible::Description);
    // The summary opens with the name of the scale in use, which is how a listener learns which
    // view is on.
    EXPECT_TRUE(daySummary.startsWith(trend.btn24Hour->accessibleName())) << daySummary.toStdString();
    EXPECT_TRUE(daySummary.contains(ctx->texts().text(TextLine::Readings) + ": ")) << daySummary.toStdString();

    trend.cht1->setFocus(Qt::TabFocusReason);
    // The shortcut is pressed with the focus on the chart, so the scale changes without leaving
    // it.
    press(ctx->frmMain, QKeySequence(Qt::ALT | Qt::Key_2));
    EXPECT_TRUE(trend.btnWeek->isChecked());
    // Read again through the same interface, which shows that the text follows the chart and is
    // not fixed when the interface is made.
    const QString weekSummary = chart->text(QAccessible::Description);
    EXPECT_NE(weekSummary, daySummary);
    EXPECT_TRUE(weekSummary.startsWith(trend.btnWeek->accessibleName())) << weekSummary.toStdString();
}

// The pie's seven meal windows and the report page read as text.
TEST_P(Accessibility, ThePiesMealWindowsAndTheReportPageReadAsText)
{
    ctx->frmMain->actBtnDataViewExecute();
    ASSERT_TRUE(ctx->screen<TfrmDataView>()->openCurrentRow());
    ctx->mainDM->actGraphPieShow();
    TfrmGraphPie &pie = *ctx->screen<TfrmGraphPie>();
    // Selects all days first, so that the counts read below and the labels describe the same
    // selection.
    pie.btnAllDayClick();
    const PieCounts &counts = pie.counts();
    for (int w = 0; w < kMealWindowCount; ++w) {
        const QString text = accessibleName(pie.mealCounts[size_t(w)]);
        SCOPED_TRACE(text.toStdString());
        EXPECT_TRUE(text.startsWith(ctx->texts().text(TextLine::MealTimes[size_t(w)]) + ": "));
        // The total of a meal window is the sum over its range categories, and the percentages in
        // the text refer to it.
        std::int32_t total = 0;
        for (int c = 0; c < kRangeCategoryCount; ++c)
            total += counts.count(MealWindow(w), RangeCategory(c));
        // A window without readings is checked for its caption only, as there are no shares to
        // state.
        if (total > 0) {
            EXPECT_TRUE(text.contains(pieTotalLabelText(total)));
            // The expected text comes from the same helpers the chart uses, with the first caption
            // standing for the Above category.
            EXPECT_TRUE(text.contains(pie.area().categoryCaptions[0] + ' '
                                      + pieLegendText(counts.count(MealWindow(w), RangeCategory::Above), total)));
        }
    }

    ctx->frmMain->actBtnReportExecute();
    TfrmReport &report = *ctx->screen<TfrmReport>();
    // The report opens on its first page, so the description must begin with that page's title.
    const QString page = QAccessible::queryAccessibleInterface(report.pb1)->text(QAccessible::Description);
    EXPECT_TRUE(page.startsWith(ctx->texts().text(TextLine::Deviation))) << page.toStdString();
    EXPECT_TRUE(page.contains(ctx->texts().text(TextLine::Readings) + ": " + QString::number(ctx->mainDM->readingSet->count)))
        << page.toStdString();
    // The spin box counts pages from 1, so pageCount() selects the last one, where the logbook is
    // expected. The description is fetched anew because the page has changed.
    report.sSpinEdit1->setValue(report.pageCount());
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(report.pb1)->text(QAccessible::Description)
                    .startsWith(ctx->texts().text(TextLine::Logbook)));
}

// A 1920 x 1080 screen at 150 % and 200 % leaves the window 1280 x 690 and
// 960 x 510 pixels of its own under the title bar: the button column stays
// whole in view, and the screens scroll only up and down.
TEST_P(Accessibility, AtLargeScalingTheButtonsStayInViewAndTheContentScrollsOneWay)
{
    TfrmMain &main = *ctx->frmMain;
    main.actBtnSettingExecute();
    for (const QSize size : {QSize(1280, 690), QSize(960, 510)}) {
        SCOPED_TRACE(size.width());
        main.resize(size);
        // The window cannot grow past its maximum size, so the wait is for the smaller of the two
        // sizes.
        ASSERT_TRUE(QTest::qWaitFor([&] { return main.size() == size.boundedTo(main.maximumSize()); }, 5000));
        // Lets the layout settle after the resize, so that the positions and scroll ranges below
        // are the final ones.
        QApplication::processEvents();
        for (QToolButton *button : {main.btnDownload, main.btnDataView, main.btnReport, main.btnSetting, main.btnExit}) {
            // A button's own coordinates are relative to its parent; mapping them to the window
            // allows the comparison with the window's area.
            const QRect inWindow(button->mapTo(&main, QPoint(0, 0)), button->size());
            EXPECT_TRUE(main.rect().contains(inWindow)) << describe(button).toStdString();
            // U+2026 is the ellipsis that marks a shortened caption. A button can lie fully in
            // view and still have its text cut.
            EXPECT_FALSE(button->text().endsWith(QChar(0x2026))) << button->text().toStdString();
        }
        // A maximum of 0 means there is nothing to scroll sideways. The vertical check shows that
        // the content really is taller than the view, so the test is not passing on a window with
        // room to spare.
        EXPECT_EQ(main.canvasArea->horizontalScrollBar()->maximum(), 0);
        EXPECT_GT(main.canvasArea->verticalScrollBar()->maximum(), 0);
    }
}
