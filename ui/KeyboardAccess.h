#pragma once

#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QString>

class QAbstractButton;
class QAbstractItemView;
class QButtonGroup;
class QShortcut;
class QWidget;

namespace glucalog {

class FocusRing;

// What every screen shares for the keyboard, once for the whole program: Enter
// presses the focused button, Tab leaves a date picker as one stop rather than
// walking its fields, and a ring of high contrast shows where the focus is. It
// also has screen readers told what each button is (installAccessibleRoles).
class KeyboardAccess : public QObject
{
    Q_OBJECT

public:
    // Watches the application's events until this object goes.
    explicit KeyboardAccess(QObject *parent = nullptr);
    ~KeyboardAccess() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followFocus(QWidget *focus);

    QPointer<FocusRing> m_ring;
    QPointer<QWidget> m_target;
};

// A picture button: a Tab stop whose name for the screen reader is its caption, the
// same text as its tooltip, which also shows the key when it has one. The key
// works while the button is shown.
void captionPictureButton(QAbstractButton *button, const QString &caption, const QKeySequence &key = {});

// A button's key, working while the button is shown, and in its tooltip after its
// caption (set the caption first).
QShortcut *setButtonKey(QAbstractButton *button, const QKeySequence &key);

// Tab leaves the table rather than walking its cells; the arrow keys move between cells.
void letTabLeave(QAbstractItemView *view);

// Only the checked button of the group is a Tab stop (the first while none is
// checked); the arrow keys move within the group.
void tabStopOnChecked(QButtonGroup *group);

// The first control of `screen` that Tab would reach takes the focus.
void focusFirstControl(QWidget *screen);

// The focus back on a control after a dialog: its window takes the keys again
// from it, also where no window manager activates the window. Nothing for a
// control gone, hidden or disabled meanwhile.
void giveFocusBack(QWidget *control);

// Where the focus was when made, given back when destroyed (a box closed).
class FocusReturn
{
public:
    FocusReturn();
    ~FocusReturn();
    FocusReturn(const FocusReturn &) = delete;
    FocusReturn &operator=(const FocusReturn &) = delete;

private:
    QPointer<QWidget> m_focus;
};

} // namespace glucalog
