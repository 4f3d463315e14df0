#pragma once

class QString;
class QWidget;

namespace glucalog {

// What a screen reader is told of some controls, where Qt's own reading misleads:
// picture and page buttons that stay pressed are buttons (pressed or not), and
// radio buttons radio buttons, not the check boxes Qt makes of any checkable
// button outside an exclusive group; a list box is called by its own name or
// its label's, not by its current entry ("1" for a month).
// Safe to call more than once.
void installAccessibleRoles();

// A new description, told to a screen reader (which reads it out on the control
// with the focus); Qt only stores it.
void setSpokenDescription(QWidget *widget, const QString &description);

} // namespace glucalog
