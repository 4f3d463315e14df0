/*
 * Drives the identify code window with real key, mouse and clipboard events, then checks what ends
 * up in the settings file, in the three boxes and on screen. The base fixture gives each test a
 * fresh temporary folder and an already shown window, and collects the window's error messages in
 * a list. The typing cases run on a derived fixture that plays a list of steps and compares the
 * saved code, the boxes and the focus. Other tests build windows of their own on other folders,
 * and two of them run the command line program on the same folder to see that it reads the same
 * code.
 */
#include "idcodetool/IdCodeWindow.h"

#include "cli/CliRunner.h"

#include "store/IdentifyCode.h"
#include "store/IniFile.h"
#include "store/Paths.h"
#include "support/UnreadableFile.h"
#include "support/XdgFolders.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace glucalog;

namespace {

class IdCodeWindowTest : public ::testing::Test
{
protected:
    // A fatal failure in here makes gtest skip the test body, so the bodies can use window without
    // checking it. The handler is set before the window is shown, so that no message escapes the
    // list.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        window = std::make_unique<IdCodeWindow>(settingsFile());
        window->showError = [this](const QString &message) { errors << message; };
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    QString settingsFile() const { return dir.filePath(QStringLiteral("Orvex VEV.INI")); }

    QString savedCode() const
    {
        return IniFile(settingsFile()).readString(QStringLiteral("system"), QStringLiteral("HID"), QStringLiteral("<none>"));
    }

    // A key press with the text a keyboard layout would give, through the normal event path.
    static void typeText(QLineEdit *edit, Qt::Key key, const QString &text)
    {
        // Key and text are given separately, so a test can send text that no key constant stands
        // for, such as the full-width A with Key_unknown. sendEvent delivers at once and to this
        // edit, whichever box has the focus.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(edit, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(edit, &release);
    }

    // Declared before window, so it is destroyed after it: the folder is still there while the
    // window is torn down.
    QTemporaryDir dir;
    std::unique_ptr<IdCodeWindow> window;
    QStringList errors;
};

TEST_F(IdCodeWindowTest, StartsWithTheDefaultCodeOneCharacterPerEdit)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Information"));
    EXPECT_EQ(window->code(), defaultIdentifyCode());
    for (QLineEdit *edit : {window->ed1, window->ed2, window->ed3})
        EXPECT_EQ(edit->text().size(), 1);
    // QWidget::focusWidget() names the child that has or would get the focus, so this holds even
    // when the window is not the active one.
    EXPECT_EQ(window->focusWidget(), window->ed1);
}

// A screen reader tells the three boxes apart by name, never by the letters in
// them, and a keyboard user sees when Save has the focus.
TEST_F(IdCodeWindowTest, TheBoxesAreNamedAndSaveShowsItsFocus)
{
    const QList<QLineEdit *> boxes = {window->ed1, window->ed2, window->ed3};
    for (int i = 0; i < 3; ++i) {
        // Queried from the widget as a screen reader would get it. The loop counts from 0 and the
        // names from 1: boxes[0] must be "Identify code, letter 1 of 3".
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(boxes[i]);
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Identify code, letter %1 of 3").arg(i + 1));
    }
    // hasFocus() is true only inside the active window, so the waits below would time out without
    // this activation.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // Six pixels more on each side, so that a ring drawn outside the button's own edge is in the
    // picture too.
    const QRect aroundSave = window->btn1->geometry().adjusted(-6, -6, 6, 6);
    window->ed1->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->ed1->hasFocus(); }, 5000));
    const QImage unfocused = window->grab(aroundSave).toImage();
    window->btn1->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->btn1->hasFocus(); }, 5000));
    const QImage focused = window->grab(aroundSave).toImage();
    // The loops below read both images at the same coordinates, which is valid only when the sizes
    // match.
    ASSERT_EQ(focused.size(), unfocused.size());
    int changed = 0;
    for (int y = 0; y < focused.height(); ++y)
        for (int x = 0; x < focused.width(); ++x)
            changed += focused.pixel(x, y) != unfocused.pixel(x, y);
    // A ring all round the button, not a pixel or two of the style's own.
    EXPECT_GT(changed, 2 * (aroundSave.width() + aroundSave.height()));
}

TEST_F(IdCodeWindowTest, CharacterKeysOtherThanDigitsAndLettersAreDropped)
{
    struct Key
    {
        Qt::Key key;
        QString text;
    };
    const Key rejected[] = {
        {Qt::Key_Space, QStringLiteral(" ")},      {Qt::Key_Period, QStringLiteral(".")},
        {Qt::Key_Comma, QStringLiteral(",")},      {Qt::Key_AsciiTilde, QStringLiteral("~")},
        {Qt::Key_Minus, QStringLiteral("-")},      {Qt::Key_Slash, QStringLiteral("/")},
        {Qt::Key_Exclam, QStringLiteral("!")},     {Qt::Key_Eacute, QStringLiteral("\u00e9")},
        {Qt::Key_unknown, QStringLiteral("\uff21")}, // full-width A from an input method
    };
    // The key filter alone, without the validator behind it (pasting checks that one).
    window->ed1->setValidator(nullptr);
    // The second box is tested empty and the first one full, so both lose their validator.
    window->ed2->setValidator(nullptr);
    for (const Key &k : rejected) {
        SCOPED_TRACE(qPrintable(k.text));
        window->ed2->clear();
        typeText(window->ed2, k.key, k.text);
        EXPECT_EQ(window->ed2->text(), QString());

        // Dropped by the filter, not by the length limit: a selected character stays.
        window->ed1->setText(QStringLiteral("G"));
        window->ed1->selectAll();
        // With the "G" selected, an accepted character would replace it. The box still reading "G"
        // therefore means that the key itself was refused.
        typeText(window->ed1, k.key, k.text);
        EXPECT_EQ(window->ed1->text(), QStringLiteral("G"));
    }
}

TEST_F(IdCodeWindowTest, DigitsAndLettersGoIntoAnEmptiedEdit)
{
    // Both cases of letters are covered, and the comparison is exact: 'a' must stay 'a' and not
    // become 'A'.
    const char keys[] = {'7', '0', 'a', 'Z'};
    for (const char c : keys) {
        window->ed3->clear();
        QTest::keyClick(window->ed3, c);
        EXPECT_EQ(window->ed3->text(), QString(QLatin1Char(c)));
    }
}

TEST_F(IdCodeWindowTest, AnEditHoldingACharacterTakesNoSecondOne)
{
    // The typed character takes the place of the one held, wherever the cursor is.
    window->ed1->setText(QStringLiteral("G"));
    // Home puts the cursor before the "G", and end(false) below puts it behind the "k" without
    // selecting it. Replacing has to work from both sides.
    QTest::keyClick(window->ed1, Qt::Key_Home);
    QTest::keyClick(window->ed1, 'k');
    EXPECT_EQ(window->ed1->text(), QStringLiteral("k"));
    window->ed1->end(false);
    QTest::keyClick(window->ed1, '7');
    EXPECT_EQ(window->ed1->text(), QStringLiteral("7"));
}

// What a person does at the keyboard, each key going to the box that has the
// focus then, as the window system sends it.
struct Step
{
    // Paste sends Ctrl+V through the key handling, while MenuPaste calls the edit's paste()
    // directly, as a context menu does. The two can take different paths in the window, so both
    // are played.
    enum Kind { Type, Key, Paste, MenuPaste } kind;
    QString text;
    Qt::Key key = Qt::Key_unknown;
};
Step type(const char *text) { return {Step::Type, QLatin1String(text)}; }
Step key(Qt::Key k) { return {Step::Key, QString(), k}; }
// Pasted text is read as UTF-8 because a case pastes an accented letter; typed text is Latin-1.
Step paste(const char *text) { return {Step::Paste, QString::fromUtf8(text)}; }
Step menuPaste(const char *text) { return {Step::MenuPaste, QString::fromUtf8(text)}; }

struct TypingCase
{
    const char *name;
    std::vector<Step> steps;
    const char *saved;  // what Enter saved, or nullptr: the window is still open
    const char *boxes;  // the three boxes at the end
    int focusedBox;     // 0..2
};

// Found by gtest through overload lookup: a failing case is reported by its name instead of a dump
// of the struct's bytes.
void PrintTo(const TypingCase &c, std::ostream *os)
{
    *os << c.name;
}

class IdCodeTyping : public IdCodeWindowTest, public ::testing::WithParamInterface<TypingCase>
{
protected:
    void play(const Step &step)
    {
        // The window's own record of the focus is used, so the steps do not depend on the window
        // being active.
        QWidget *focused = window->focusWidget();
        ASSERT_NE(focused, nullptr);
        switch (step.kind) {
        case Step::Type:
            // One key at a time: the focus moves between them.
            for (const QChar c : step.text)
                QTest::keyClicks(window->focusWidget(), QString(c));
            break;
        case Step::Key:
            QTest::keyClick(focused, step.key);
            break;
        case Step::Paste:
            QGuiApplication::clipboard()->setText(step.text);
            QTest::keyClick(focused, Qt::Key_V, Qt::ControlModifier);
            break;
        case Step::MenuPaste:
            QGuiApplication::clipboard()->setText(step.text);
            // The cast holds only while a box has the focus. A case that tabs on to the Save
            // button must not use this step.
            static_cast<QLineEdit *>(focused)->paste();
            break;
        }
    }
};

// A trace: "XY" fills the first two boxes and moves the focus to the third, which holds "C". Three
// Backspaces then empty box two, empty box one and find nothing more. Enter saves nothing, "9"
// goes into box one, and Enter again saves nothing because box two is empty. The boxes read "9||C"
// with the focus on index 1.
TEST_P(IdCodeTyping, TheBoxesReadAsOneCode)
{
    const TypingCase &c = GetParam();
    for (const Step &step : c.steps) {
        // A successful Enter closes the window, and steps after that would go to a hidden one.
        if (!window->isVisible())
            break;
        play(step);
    }
    EXPECT_EQ(savedCode(), c.saved ? QLatin1String(c.saved) : QStringLiteral("<none>"));
    EXPECT_EQ(window->isVisible(), c.saved == nullptr);
    // The bars keep the boxes apart, so an empty one shows: "9||C" cannot be mistaken for "|9|C".
    EXPECT_EQ(window->ed1->text() + '|' + window->ed2->text() + '|' + window->ed3->text(), QLatin1String(c.boxes));
    QLineEdit *const boxes[] = {window->ed1, window->ed2, window->ed3};
    // The focus is compared only while the window is still open.
    if (!c.saved) {
        EXPECT_EQ(window->focusWidget(), boxes[c.focusedBox]);
    }
    EXPECT_TRUE(errors.isEmpty());
}

// The boxes start with the default code "GLC", the first one focused.
INSTANTIATE_TEST_SUITE_P(
    Keys, IdCodeTyping,
    ::testing::Values(
        TypingCase{"TypedCodeThenEnter", {type("XYZ"), key(Qt::Key_Return)}, "XYZ", "X|Y|Z", 2},
        TypingCase{"KeypadEnter", {type("a1b"), key(Qt::Key_Enter)}, "a1b", "a|1|b", 2},
        TypingCase{"PunctuationMovesNothing", {type("X#Y. Z"), key(Qt::Key_Return)}, "XYZ", "X|Y|Z", 2},
        TypingCase{"TwoTypedKeepTheThird", {type("XY"), key(Qt::Key_Return)}, "XYC", "X|Y|C", 2},
        TypingCase{"BackspaceGoesBack", {type("XY"), key(Qt::Key_Backspace), type("QZ"), key(Qt::Key_Return)}, "XQZ",
                   "X|Q|Z", 2},
        TypingCase{"BackspaceInTheLastBoxClearsItFirst",
                   {type("XYZ"), key(Qt::Key_Backspace), key(Qt::Key_Backspace), type("78")}, nullptr, "X|7|8", 2},
        TypingCase{"EnterWithAnEmptyBoxSavesNothing",
                   {type("XY"), key(Qt::Key_Backspace), key(Qt::Key_Backspace), key(Qt::Key_Backspace),
                    key(Qt::Key_Return), type("9"), key(Qt::Key_Return)},
                   nullptr, "9||C", 1},
        TypingCase{"EnterOnceWholeAgain",
                   {type("XY"), key(Qt::Key_Backspace), key(Qt::Key_Return), type("8"), key(Qt::Key_Return)}, "X8C",
                   "X|8|C", 2},
        TypingCase{"PastedCodeFillsAllThree", {key(Qt::Key_Tab), paste(" XYZ\n"), key(Qt::Key_Return)}, "XYZ", "X|Y|Z", 2},
        TypingCase{"MenuPastedCodeFillsAllThree", {key(Qt::Key_Tab), key(Qt::Key_End), menuPaste("Q7x")}, nullptr, "Q|7|x", 2},
        TypingCase{"PastedPartFillsFromTheBox", {key(Qt::Key_Tab), paste("Q7")}, nullptr, "G|Q|7", 2},
        TypingCase{"PastedPartThatDoesNotFitChangesNothing", {key(Qt::Key_Tab), key(Qt::Key_Tab), paste("Q7")}, nullptr,
                   "G|L|C", 2},
        TypingCase{"PastedTextOutsideTheRuleChangesNothing", {paste("X#Z"), paste("\u00e9"), paste("ABCD")}, nullptr,
                   "G|L|C", 0}),
    [](const ::testing::TestParamInfo<TypingCase> &info) { return std::string(info.param.name); });

TEST_F(IdCodeWindowTest, EditingKeysStillWork)
{
    window->ed2->setText(QStringLiteral("L"));
    QTest::keyClick(window->ed2, Qt::Key_Backspace);
    EXPECT_EQ(window->ed2->text(), QString());

    window->ed2->setText(QStringLiteral("L"));
    // setText leaves the cursor at the end, where Delete has nothing to remove. Left moves it in
    // front of the "L" first.
    QTest::keyClick(window->ed2, Qt::Key_Left);
    QTest::keyClick(window->ed2, Qt::Key_Delete);
    EXPECT_EQ(window->ed2->text(), QString());

    window->ed1->setFocus();
    QTest::keyClick(window->ed1, Qt::Key_Tab);
    EXPECT_EQ(window->focusWidget(), window->ed2);
    // Qt reports Shift+Tab as the key Backtab with the Shift modifier, not as Tab.
    QTest::keyClick(window->ed2, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(window->focusWidget(), window->ed1);
}

TEST_F(IdCodeWindowTest, PastedTextOutsideTheRuleIsRejected)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    window->ed1->clear();
    clipboard->setText(QStringLiteral("#"));
    window->ed1->paste();
    EXPECT_EQ(window->ed1->text(), QString());

    clipboard->setText(QStringLiteral("\u00e9"));
    window->ed1->paste();
    EXPECT_EQ(window->ed1->text(), QString());

    // The counterpart of the two refusals: a valid character does arrive by the same route, so the
    // empty box above was not just a paste that never worked.
    clipboard->setText(QStringLiteral("k"));
    window->ed1->paste();
    EXPECT_EQ(window->ed1->text(), QStringLiteral("k"));
}

TEST_F(IdCodeWindowTest, SaveWritesTheInitialCodeAndEndsTheProgram)
{
    // Run the program's event loop: closing its only window must end it.
    QTimer::singleShot(0, window.get(), [this] { QTest::mouseClick(window->btn1, Qt::LeftButton); });
    QTimer::singleShot(60000, qApp, [] { QCoreApplication::exit(99); }); // a limit, not a wait
    // The click is queued with a zero timer and so happens only once this loop runs. Qt leaves the
    // loop with 0 when the last visible window closes; if it does not close, the timer above ends
    // it with 99 and the test fails instead of hanging.
    EXPECT_EQ(QApplication::exec(), 0);

    EXPECT_EQ(savedCode(), defaultIdentifyCode());
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(IdCodeWindowTest, EnterInAnEditSaves)
{
    window->ed3->setFocus();
    window->ed3->clear();
    QTest::keyClick(window->ed3, '4');
    QTest::keyClick(window->ed3, Qt::Key_Return);
    // With the default "GLC" this is "GL4": the two boxes not touched keep their characters.
    EXPECT_EQ(savedCode(), defaultIdentifyCode().left(2) + QLatin1Char('4'));
    EXPECT_FALSE(window->isVisible());
}

TEST_F(IdCodeWindowTest, WritesTheSettingsFileTheProgramAndTheCliRead)
{
    QTemporaryDir folder;
    // The extension is in lower case, unlike the "Orvex VEV.INI" used elsewhere. On a
    // case-sensitive file system the two are different files, so the tool has to find the existing
    // one by itself.
    const QString copied = folder.filePath(QStringLiteral("Orvex VEV.ini")); // from another system
    {
        QFile f(copied);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[System]\r\nLangType=2\r\n");
    }
    IdCodeWindow tool(idCodeSettingsFile(folder.path()));
    tool.showError = [this](const QString &message) { errors << message; };
    tool.ed3->setText(QStringLiteral("7"));
    tool.btn1->click();
    EXPECT_TRUE(errors.isEmpty());
    // A second file beside the copied one would leave the language in one and the code in the
    // other.
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("Orvex VEV.INI"))));
    // Saving the code must keep the entries that were there before.
    EXPECT_EQ(IniFile(copied).readString(QStringLiteral("System"), QStringLiteral("LangType"), QString()), "2");

    const test::CliResult r = test::runCli(folder.path(), {QStringLiteral("settings"), QStringLiteral("--json")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject settings = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(settings[QStringLiteral("identify_code")].toString(), defaultIdentifyCode().left(2) + QStringLiteral("7"));
    EXPECT_EQ(settings[QStringLiteral("language")].toInt(), 2);
}

// An installed program's folder is not the user's: the tool writes the code into
// the user's settings file, where glucalog-cli and the program read it.
TEST_F(IdCodeWindowTest, AllThreeProgramsAgreeOnTheSettingsFileOfAnInstalledProgram)
{
    QTemporaryDir root;
    const QString programDir = root.filePath(QStringLiteral("program"));
    ASSERT_TRUE(QDir().mkpath(programDir));
    const XdgFolders userFolders(root.path());
    const QString userSettings = root.filePath(QStringLiteral("config/glucalog/Orvex VEV.INI"));
    {
        // The guard lasts for this block, so the tool, the path lookup and the command line
        // program all meet the same read-only folder.
        ReadOnlyFolder installed(programDir);
        IdCodeWindow tool(idCodeSettingsFile(programDir));
        EXPECT_EQ(tool.settingsFile(), userSettings);
        tool.showError = [this](const QString &message) { errors << message; };
        tool.ed1->setText(QStringLiteral("Q"));
        tool.ed2->setText(QStringLiteral("7"));
        tool.ed3->setText(QStringLiteral("x"));
        tool.btn1->click();
        EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.join(u'\n'));

        // The program names its settings file after its own file, "Orvex VEV".
        EXPECT_EQ(AppPaths::forProgram(programDir, QStringLiteral("Orvex VEV")).settingsFile(), userSettings);

        const test::CliResult r = test::runCli(programDir, {QStringLiteral("settings"), QStringLiteral("--json")},
                                               20000, true);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QJsonObject settings = QJsonDocument::fromJson(r.out.toUtf8()).object();
        EXPECT_EQ(settings[QStringLiteral("identify_code")].toString(), QStringLiteral("Q7x"));
        EXPECT_EQ(settings[QStringLiteral("save_folder")].toString(), root.filePath(QStringLiteral("data/glucalog/Data Files")));
    }
    // None of the programs may have left an entry in the program folder.
    EXPECT_EQ(QDir(programDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

// The Save button differs from Enter here: Enter with an empty box saves nothing, while a click
// joins what there is. The default "GLC" without its middle letter is saved as "GC".
TEST_F(IdCodeWindowTest, EmptiedMiddleEditWritesTwoCharacters)
{
    window->ed2->clear();
    window->btn1->click();
    const QString d = defaultIdentifyCode();
    EXPECT_EQ(savedCode(), QString(d.at(0)) + d.at(2));
}

TEST_F(IdCodeWindowTest, ClosingWithoutSaveWritesNothing)
{
    window->ed1->setText(QStringLiteral("X"));
    window->close();
    // The folder starts out empty, so this also shows that opening the window does not create the
    // file.
    EXPECT_FALSE(QFile::exists(settingsFile()));
}

TEST_F(IdCodeWindowTest, FailedWriteIsShownAndTheWindowStaysOpen)
{
    // The parent folder does not exist yet, which makes the write fail without any change of
    // permissions.
    IdCodeWindow inMissingFolder(dir.filePath(QStringLiteral("missing/Orvex VEV.INI")));
    QStringList shown;
    inMissingFolder.showError = [&shown](const QString &message) { shown << message; };
    inMissingFolder.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&inMissingFolder));

    inMissingFolder.btn1->click();
    // Fatal, because first() below needs an element.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.first().contains(QStringLiteral("missing/Orvex VEV.INI"))) << qPrintable(shown.first());
    EXPECT_TRUE(inMissingFolder.isVisible());

    // Once the folder is there, the same window saves.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("missing")));
    inMissingFolder.btn1->click();
    // Still one message, the old one: the second click reported nothing new.
    EXPECT_EQ(shown.size(), 1);
    EXPECT_FALSE(inMissingFolder.isVisible());
}

TEST_F(IdCodeWindowTest, LayoutFitsTheWindow)
{
    QWidget *w = window.get();
    const QRect inside = w->rect();
    for (QLabel *label : {window->l1, window->l2}) {
        // mapTo gives the position in window coordinates, which is needed because a label may sit
        // inside another widget.
        EXPECT_TRUE(inside.contains(QRect(label->mapTo(w, QPoint(0, 0)), label->size())));
        // Wrapped text is not cut off (l2 holds two lines at least).
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << qPrintable(label->objectName());
    }
    EXPECT_GE(window->l2->height(), 2 * window->l2->fontMetrics().lineSpacing());
    EXPECT_GE(window->btn1->height(), window->btn1->sizeHint().height());

    // Three boxes in one row, centred, the Save button below them at the right.
    QList<QRect> boxes;
    for (QLineEdit *edit : {window->ed1, window->ed2, window->ed3}) {
        // The frame that counts as the box is the edit's parent, so the row is measured on the
        // parents and only the text height on the edits.
        const QWidget *box = edit->parentWidget();
        boxes << QRect(box->mapTo(w, QPoint(0, 0)), box->size());
        EXPECT_TRUE(inside.contains(boxes.last()));
        EXPECT_GE(edit->height(), edit->fontMetrics().height());
    }
    EXPECT_EQ(boxes[0].top(), boxes[2].top());
    // QRect::right() is left + width - 1. A box at 10 with width 20 ends at 29, so a neighbour
    // starting at 30 passes: the boxes may touch but not overlap.
    EXPECT_LT(boxes[0].right(), boxes[1].left());
    EXPECT_LT(boxes[1].right(), boxes[2].left());
    // QRect::center() rounds to whole pixels, so a small difference is allowed.
    EXPECT_LE(std::abs(boxes[1].center().x() - inside.center().x()), 2);
    const QRect save(window->btn1->mapTo(w, QPoint(0, 0)), window->btn1->size());
    EXPECT_TRUE(inside.contains(save));
    EXPECT_GT(save.top(), boxes[0].bottom());
    EXPECT_GT(save.left(), inside.center().x());

    const QPoint offCentre = w->frameGeometry().center() - w->screen()->availableGeometry().center();
    // The Manhattan length adds both distances: 15 pixels across and 20 down make 35 and pass, 25
    // and 20 make 45 and fail. The frame is measured with its title bar, against the screen area
    // free of panels.
    EXPECT_LE(offCentre.manhattanLength(), 40) << offCentre.x() << "," << offCentre.y();

    // A look at the window: IDCODETOOL_SCREENSHOT=/tmp/idcode.png
    const QString shot = qEnvironmentVariable("IDCODETOOL_SCREENSHOT");
    // A picture is written only when the variable names a file; otherwise the test leaves nothing
    // behind.
    if (!shot.isEmpty()) {
        EXPECT_TRUE(w->grab().save(shot));
    }
}

} // namespace
