#pragma once

#include <QFont>
#include <QString>

class QAbstractButton;
class QLabel;

namespace glucalog {

// Captions come from the language files, and some languages say in 25 letters
// what English says in 8. A text that would not fit its place gets smaller type
// (down to a readable minimum) rather than being cut off.

// base, or base in a smaller pixel size, so that text fits in room pixels.
QFont fittingFont(const QFont &base, const QString &text, int room);

// Sets the text and a font that fits the widget's width; base is the font the
// widget has when the text fits.
void setFittingText(QLabel *label, const QFont &base, const QString &text);
void setFittingText(QAbstractButton *button, const QFont &base, const QString &text);
// For a label that wraps: every word fits a line and the lines fit the label's height.
void setFittingWrappedText(QLabel *label, const QFont &base, const QString &text);

} // namespace glucalog
