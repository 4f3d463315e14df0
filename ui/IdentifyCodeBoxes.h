#pragma once

#include <QObject>
#include <QString>

#include <array>

class QKeyEvent;
class QLineEdit;

namespace glucalog {

// Three one-character boxes that read as one identify code, as a person types
// it: a typed character fills the box and moves on to the next, a pasted code
// fills all three, Backspace with nothing before the cursor goes back to the box
// before and clears it, and Enter gets past the boxes only with a whole code.
// Keys that are no code character are dropped.
class IdentifyCodeBoxes : public QObject
{
public:
    // The boxes stay the caller's widgets; they get their rules here. The caller
    // passes their key presses to keyPress() from its own key handler.
    IdentifyCodeBoxes(const std::array<QLineEdit *, 3> &boxes, QObject *parent);

    // The boxes' texts joined; an empty box makes the code shorter.
    QString code() const;
    bool isComplete() const;

    // True when the key was handled here and must not reach the box; false for
    // a key it leaves to the box, and for any widget that is not one of the boxes.
    bool keyPress(const QObject *box, const QKeyEvent *key);

private:
    int indexOf(const QObject *box) const;
    // Code characters from box index on; anything else leaves every box as it was.
    void fill(int index, const QString &text);
    // What an edit other than a key (a menu paste, an input method) put into a box.
    void edited(int index, const QString &text);
    void focusBox(int index, int cursor);

    std::array<QLineEdit *, 3> m_boxes;
    std::array<QString, 3> m_held; // each box's text before the user's last edit
};

} // namespace glucalog
