#include "charts/ui/TfrmGraphAvg.h"
#include "charts/ui/TfrmGraphDev.h"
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
#include <QFile>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSet>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace glucalog;

namespace {

constexpr int kEnglish = 0;
constexpr int kGerman = 2;

QString describe(const QWidget *w)
{
    return QStringLiteral("%1 (%2)").arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()));
}

// The parts of a compound control (a combo's edit, a table's viewport) are not controls of their own.
bool isPartOfControl(const QWidget *w, const QWidget *root)
{
    for (const QWidget *p = w->parentWidget(); p && p != root; p = p->parentWidget())
        if (qobject_cast<const QAbstractSpinBox *>(p) || qobject_cast<const QComboBox *>(p)
            || qobject_cast<const QAbstractItemView *>(p) || qobject_cast<const QPlainTextEdit *>(p))
            return true;
    return false;
}

bool isControl(const QWidget *w)
{
    const auto *button = qobject_cast<const QAbstractButton *>(w);
    return (w->focusPolicy() & Qt::TabFocus) || (button && button->isCheckable());
}

// Every control a user can reach on the shown screen and the button column.
QList<QWidget *> shownControls(QWidget *window)
{
    QList<QWidget *> controls;
    for (QWidget *w : window->findChildren<QWidget *>())
        if (w->isVisible() && w->isEnabled() && isControl(w) && !isPartOfControl(w, window))
            controls << w;
    return controls;
}

QString accessibleName(QWidget *w)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
    return iface ? iface->text(QAccessible::Name).trimmed() : QString();
}

// The widgets Tab (or Shift+Tab) visits from `start` until the focus is back on it; a
// walk that never comes back (a trap) stops after `limit` keys and says so.
struct Walk
{
    QList<QWidget *> visited;
    bool closed = false;
};

Walk walkTabChain(QWidget *start, bool backwards, int limit = 400)
{
    Walk walk;
    start->setFocus(Qt::OtherFocusReason);
    for (int i = 0; i < limit; ++i) {
        QWidget *focus = QApplication::focusWidget();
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
    QList<QAbstractButton *> members;
    if (radio->group())
        members = radio->group()->buttons();
    else if (radio->autoExclusive())
        for (QRadioButton *sibling : radio->parentWidget()->findChildren<QRadioButton *>(Qt::FindDirectChildrenOnly))
            if (sibling->autoExclusive())
                members << sibling;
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
        writeFile(dir.filePath(QStringLiteral("Orvex VEV.INI")),
                  "[System]\r\nSave Folder=" + saveFolder().toUtf8() + "\r\nLangType="
                      + QByteArray::number(GetParam()) + "\r\n[Default]\r\nGraph=0\r\n");
        addPatient(QStringLiteral("1111-1111-1111-1111"), QStringLiteral("Anna"));
        addReadingFile(QStringLiteral("1111-1111-1111-1111"), QStringLiteral("Anna"), QDate(2009, 3, 1),
                       QDate(2009, 3, 20), at(2009, 3, 21));
        ctx = std::make_unique<AppShell>(AppPaths{dir.path(), QStringLiteral("Orvex VEV")},
                                           std::make_unique<MemorySecrets>(),
                                           [this](const QString &text) { messages << text; });
        ctx->frmMain->show();
        ctx->frmMain->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(ctx->frmMain));
        ASSERT_EQ(ctx->frmMain->btnDownload->text(), GetParam() == kGerman ? "HERUNTERLADEN" : "DOWNLOAD");
    }

    // Names and Tab order of the screen now shown.
    void checkShownScreen(const QString &screen)
    {
        SCOPED_TRACE(screen.toStdString());
        const QList<QWidget *> controls = shownControls(ctx->frmMain);
        ASSERT_FALSE(controls.isEmpty());
        for (QWidget *w : controls)
            EXPECT_FALSE(accessibleName(w).isEmpty()) << "no accessible name: " << describe(w).toStdString();

        for (const bool backwards : {false, true}) {
            const Walk walk = walkTabChain(ctx->frmMain->btnDownload, backwards);
            EXPECT_TRUE(walk.closed) << (backwards ? "Shift+Tab" : "Tab") << " never returns: trapped in "
                                     << (walk.visited.isEmpty() ? std::string("nothing")
                                                                : describe(walk.visited.last()).toStdString());
            const QSet<QWidget *> visited(walk.visited.cbegin(), walk.visited.cend());
            for (QWidget *w : controls) {
                if (w != ctx->frmMain->btnDownload) {
                    EXPECT_TRUE(visited.contains(w) || reachedThroughGroup(w, visited))
                        << (backwards ? "Shift+Tab" : "Tab") << " misses " << describe(w).toStdString();
                }
            }
        }
    }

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
    ASSERT_TRUE(ctx->screen<TfrmDataView>()->tntstrngrd1->isEnabled());
    checkShownScreen(QStringLiteral("patient list"));
    // The patient's readings, in the logbook and the charts.
    ASSERT_TRUE(ctx->screen<TfrmDataView>()->openCurrentRow());
    ASSERT_GT(ctx->screen<TfrmDataList>()->grdDataList->model()->rowCount(), 0);
    const QList<ScreenForm *> screens = {ctx->screen<TfrmNewUser>(), ctx->screen<TfrmDataList>(), ctx->screen<TfrmGraphDev>(),
                                         ctx->screen<TfrmGraphPie>(), ctx->screen<TfrmGraphAvg>()};
    for (ScreenForm *screen : screens) {
        main.actShowWindowExecute(screen);
        checkShownScreen(screen->objectName());
    }
    main.actBtnReportExecute();
    checkShownScreen(QStringLiteral("report"));
    main.actBtnSettingExecute();
    TfrmSetup &setup = *ctx->screen<TfrmSetup>();
    for (QAbstractButton *page : {setup.btnSystem, setup.btnDisplay, setup.btnPrint, setup.btnTransfer}) {
        page->click();
        checkShownScreen(QStringLiteral("settings: ") + accessibleName(page));
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, Accessibility, ::testing::Values(kEnglish, kGerman),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return languageName(info.param).toStdString();
                         });
