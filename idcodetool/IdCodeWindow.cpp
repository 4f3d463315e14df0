/*
 * Shows a small dialog for a three-letter identify code and saves it to the main program's
 * settings file. Each letter has its own edit, and IdentifyCodeBoxes joins them into one code and
 * gets their key presses first, through the dialog's event filter. Save closes the dialog only
 * after the file is written; a failed write is reported through showError and the letters stay for
 * another try.
 */
#include "idcodetool/IdCodeWindow.h"

#include "store/Errors.h"
#include "store/IdentifyCode.h"
#include "store/Paths.h"
#include "ui/ErrorBoundary.h"
#include "ui/IdentifyCodeBoxes.h"
#include "ui/KeyboardAccess.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace glucalog {

namespace {
// Side of each square box in pixels. Three boxes and two gaps of 12 take 3 * 56 + 2 * 12 = 192 of
// the 340 left between the side margins of the 380 wide window.
constexpr int kBoxSize = 56;
}

// The path is built from the main program's name, not this tool's own, so that both use the same
// file.
QString idCodeSettingsFile(const QString &programDir)
{
    return AppPaths::forProgram(programDir, AppPaths::mainProgramName()).settingsFile();
}

IdCodeWindow::IdCodeWindow(const QString &settingsFile, QWidget *parent)
    : QDialog(parent), m_settingsFile(settingsFile)
{
    setWindowTitle(QStringLiteral("Information"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    showError = [this](const QString &message) {
        QMessageBox::critical(this, QGuiApplication::applicationDisplayName(), message);
    };

    l1 = new QLabel(QStringLiteral("Please enter your Identify Code ."), this);
    l1->setObjectName(QStringLiteral("l1"));
    l1->setWordWrap(true);
    l2 = new QLabel(QStringLiteral("The code character can be use only alphabet & number.\nEx) A~Z , a~z , 0~9"),
                    this);
    l2->setObjectName(QStringLiteral("l2"));
    l2->setWordWrap(true);

    // The boxes start from the default code; the settings file is not consulted here. The code
    // must have at least three characters, as at() does not allow an index past the end.
    const QString initial = defaultIdentifyCode();
    QFrame *box1 = nullptr;
    QFrame *box2 = nullptr;
    QFrame *box3 = nullptr;
    ed1 = makeCodeEdit(initial.at(0), &box1);
    ed2 = makeCodeEdit(initial.at(1), &box2);
    ed3 = makeCodeEdit(initial.at(2), &box3);
    ed1->setObjectName(QStringLiteral("ed1"));
    ed2->setObjectName(QStringLiteral("ed2"));
    ed3->setObjectName(QStringLiteral("ed3"));
    // One letter each: the name says which, so a screen reader does not read
    // three boxes called by the letters they hold.
    for (int i = 0; QLineEdit *edit : {ed1, ed2, ed3})
        edit->setAccessibleName(QStringLiteral("Identify code, letter %1 of 3").arg(++i));
    // Must exist before the first key press: the edits already have their event filter, and
    // ed1KeyPress goes straight through this pointer.
    m_codeBoxes = new IdentifyCodeBoxes({ed1, ed2, ed3}, this);

    // The program's ring round the focused control: Save shows when it has the focus.
    new KeyboardAccess(this);

    btn1 = new QPushButton(QStringLiteral("Save"), this);
    btn1->setObjectName(QStringLiteral("btn1"));
    btn1->setDefault(true);
    connect(btn1, &QPushButton::clicked, this, guarded([this] { btn1Click(); }));

    auto *boxes = new QHBoxLayout;
    boxes->setSpacing(12);
    boxes->addStretch();
    boxes->addWidget(box1);
    boxes->addWidget(box2);
    boxes->addWidget(box3);
    boxes->addStretch();

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btn1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(10);
    layout->addWidget(l1);
    layout->addWidget(l2);
    layout->addSpacing(6);
    layout->addLayout(boxes);
    layout->addSpacing(6);
    layout->addLayout(buttons);

    setTabOrder(ed1, ed2);
    setTabOrder(ed2, ed3);
    setTabOrder(ed3, btn1);
    ed1->setFocus();

    // Wide enough for l2's first line on common fonts; the labels wrap if not.
    setFixedSize(QSize(380, heightForWidth(380) > 0 ? heightForWidth(380) : sizeHint().height()));
    // Only now is the size final, and the centring works from it.
    centreOnScreen();
}

// Returns the edit and hands its frame back through box. The caller lays out the frame, which is
// the edit's parent and so carries it along and deletes it.
QLineEdit *IdCodeWindow::makeCodeEdit(QChar initial, QFrame **box)
{
    *box = new QFrame(this);
    (*box)->setFrameShape(QFrame::StyledPanel);
    (*box)->setFrameShadow(QFrame::Sunken);
    (*box)->setFixedSize(kBoxSize, kBoxSize);
    // The whole box reads as the field, not just the edit inside it.
    (*box)->setBackgroundRole(QPalette::Base);
    (*box)->setAutoFillBackground(true);

    auto *edit = new QLineEdit(QString(initial), *box);
    // The surrounding box draws the border; a second one inside would spoil the look of a single
    // field.
    edit->setFrame(false);
    edit->setAlignment(Qt::AlignCenter);
    QFont font = edit->font();
    font.setPointSize(20);
    font.setBold(true);
    edit->setFont(font);
    edit->installEventFilter(this);

    auto *inner = new QVBoxLayout(*box);
    inner->setContentsMargins(3, 3, 3, 3);
    inner->addWidget(edit);
    return edit;
}

void IdCodeWindow::centreOnScreen()
{
    const QScreen *s = screen();
    if (!s)
        return;
    // The frame's rectangle is used because move() places the frame's corner, not the client
    // area's. In a free area of 1920 by 1040 at the origin, a 380 by 300 window has its centre
    // moved to 959, 519 and its corner to 770, 370.
    QRect r = frameGeometry();
    r.moveCenter(s->availableGeometry().center());
    move(r.topLeft());
}

QString IdCodeWindow::code() const
{
    return m_codeBoxes->code();
}

bool IdCodeWindow::ed1KeyPress(QObject *edit, const QKeyEvent *event)
{
    return m_codeBoxes->keyPress(edit, event);
}

bool IdCodeWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The type is tested first, which makes the cast valid. Returning true swallows the key, so
    // the edit never sees it; a key that was not handled goes on as usual.
    if (event->type() == QEvent::KeyPress && ed1KeyPress(watched, static_cast<QKeyEvent *>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

void IdCodeWindow::btn1Click()
{
    try {
        writeIdentifyCode(m_settingsFile, code());
    } catch (const GlucalogError &e) {
        showError(e.message());
        // Leaves before accept(), so the dialog stays open. Other exception types are not caught
        // here and pass up to the guarded wrapper on the button's connection.
        return;
    }
    accept();
}

} // namespace glucalog
