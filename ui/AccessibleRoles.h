#pragma once

namespace glucalog {

// What a screen reader is told of some controls, where Qt's own reading misleads:
// picture and page buttons that stay pressed are buttons (pressed or not), not
// the check boxes Qt makes of every checkable tool button; a list box with a
// name of its own is called by it, not by its current entry ("1" for a month).
// Safe to call more than once.
void installAccessibleRoles();

} // namespace glucalog
