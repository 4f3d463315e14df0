#include "ui/KeyboardAccess.h"

#include "ui/AccessibleRoles.h"
#include "ui/ErrorBoundary.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QPainter>
#include <QRadioButton>
#include <QScrollArea>
#include <QShortcut>

namespace glucalog {

namespace {

// Dark ink on a white halo: at least 3 : 1 against every background of the
// screens, the white of the fields and the blue of the table headings alike.
const QColor kRingInk(0x0b, 0x2a, 0x4a);
constexpr int kRingOutset = 3;

bool plainTab(const QKeyEvent *key)
{
    return (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
           && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

bool isEnter(const QKeyEvent *key)
{
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
           && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier));
}

// What the ring goes round: a scroll area's whole content (the report's page) is
// seen through the area, so the ring goes round the area, in view.
QWidget *ringTarget(QWidget *focus)
{
    auto *area = focus->parentWidget() ? qobject_cast<QScrollArea *>(focus->parentWidget()->parentWidget()) : nullptr;
    return area && area->widget() == focus ? area : focus;
}

QString tooltipWithKey(const QString &caption, const QKeySequence &key)
{
    if (key.isEmpty())
        return caption;
    return QStringLiteral("%1 (%2)").arg(caption, key.toString(QKeySequence::NativeText));
}

} // namespace

// Drawn around the focused control, over its neighbours, as its sibling so that
// it scrolls with it; the pointer passes through.
class FocusRing : public QWidget
{
public:
    FocusRing()
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setObjectName(QStringLiteral("focusRing"));
    }

    void surround(QWidget *target)
    {
        if (parentWidget() != target->parentWidget())
            setParent(target->parentWidget());
        setGeometry(target->geometry().adjusted(-kRingOutset, -kRingOutset, kRingOutset, kRingOutset));
        raise();
        show();
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(Qt::NoBrush);
        const QRectF outer = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
        p.setPen(QPen(Qt::white, 3));
        p.drawRoundedRect(outer, 4, 4);
        p.setPen(QPen(kRingInk, 2));
        p.drawRoundedRect(outer, 4, 4);
    }
};

KeyboardAccess::KeyboardAccess(QObject *parent) : QObject(parent)
{
    installAccessibleRoles();
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, guarded([this](QWidget *, QWidget *now) { followFocus(now); }));
}

KeyboardAccess::~KeyboardAccess()
{
    delete m_ring;
}

void KeyboardAccess::followFocus(QWidget *focus)
{
    m_target = focus ? ringTarget(focus) : nullptr;
    // No ring on a window itself (nothing chosen yet) or in a popup list.
    if (!focus || focus->isWindow() || !focus->isVisible() || focus->window()->windowFlags().testFlag(Qt::Popup)) {
        if (m_ring)
            m_ring->hide();
        return;
    }
    if (!m_ring)
        m_ring = new FocusRing;
    m_ring->surround(m_target);
    // A window that scrolls (a small screen, large scaling) brings the focus into view.
    // A scroll area's whole content (the report's page) stands for the area: its own
    // scrolling stays where the user left it, never jumps to the page's middle.
    QWidget *shown = focus;
    for (QWidget *p = focus->parentWidget(); p; p = p->parentWidget()) {
        auto *area = qobject_cast<QScrollArea *>(p);
        if (!area || !area->widget())
            continue;
        if (area->widget() == shown) {
            shown = area;
        } else if (area->widget()->isAncestorOf(shown)) {
            area->ensureWidgetVisible(shown, 2 * kRingOutset, 2 * kRingOutset);
            break;
        }
    }
}

bool KeyboardAccess::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        QWidget *focus = QApplication::focusWidget();
        if (watched != focus)
            break;
        // A date picker is one stop: Tab would walk its day, month and year.
        if (plainTab(key) && qobject_cast<QDateTimeEdit *>(focus)) {
            QKeyEvent tab(QEvent::KeyPress, key->key(), key->modifiers());
            QCoreApplication::sendEvent(focus->window(), &tab);
            return true;
        }
        // Enter presses a focused button as Space does (check boxes keep Space alone).
        if (isEnter(key) && !key->isAutoRepeat()) {
            auto *button = qobject_cast<QAbstractButton *>(focus);
            if (button && !qobject_cast<QCheckBox *>(button) && !qobject_cast<QRadioButton *>(button)
                && button->isEnabled()) {
                button->click();
                return true;
            }
        }
        break;
    }
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
        if (watched == m_target && m_ring)
            m_ring->surround(m_target);
        break;
    case QEvent::Hide:
        if (watched == m_target && m_ring)
            m_ring->hide();
        break;
    default: break;
    }
    return false;
}

void captionPictureButton(QAbstractButton *button, const QString &caption, const QKeySequence &key)
{
    button->setFocusPolicy(Qt::StrongFocus);
    button->setAccessibleName(caption);
    button->setToolTip(tooltipWithKey(caption, key));
    if (!key.isEmpty())
        setButtonKey(button, key);
}

QShortcut *setButtonKey(QAbstractButton *button, const QKeySequence &key)
{
    auto *shortcut = button->findChild<QShortcut *>(QString(), Qt::FindDirectChildrenOnly);
    if (!shortcut) {
        // Active while the button is shown and enabled, whatever has the focus.
        shortcut = new QShortcut(button);
        QObject::connect(shortcut, &QShortcut::activated, button, guarded([button] {
            if (button->isEnabled())
                button->click();
        }));
    }
    shortcut->setKey(key);
    if (!button->text().isEmpty())
        button->setToolTip(tooltipWithKey(QString(button->text()).remove(QLatin1Char('&')), key));
    return shortcut;
}

void letTabLeave(QAbstractItemView *view)
{
    view->setTabKeyNavigation(false);
    view->setFocusPolicy(Qt::StrongFocus);
}

void tabStopOnChecked(QButtonGroup *group)
{
    const auto update = [group] {
        const QList<QAbstractButton *> buttons = group->buttons();
        QAbstractButton *stop = group->checkedButton();
        if (!stop && !buttons.isEmpty())
            stop = buttons.first();
        for (QAbstractButton *button : buttons)
            button->setFocusPolicy(button == stop ? Qt::StrongFocus : Qt::ClickFocus);
    };
    QObject::connect(group, &QButtonGroup::buttonToggled, group, guarded(update));
    update();
}

FocusReturn::FocusReturn() : m_focus(QApplication::focusWidget()) {}

FocusReturn::~FocusReturn()
{
    giveFocusBack(m_focus);
}

void giveFocusBack(QWidget *control)
{
    if (!control || !control->isVisible() || !control->isEnabled())
        return;
    control->activateWindow();
    control->setFocus(Qt::OtherFocusReason);
}

void focusFirstControl(QWidget *screen)
{
    for (QWidget *w = screen->nextInFocusChain(); w && w != screen; w = w->nextInFocusChain()) {
        if (screen->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled()) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

} // namespace glucalog
