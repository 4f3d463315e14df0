#pragma once

#include <QChar>
#include <QString>

namespace glucalog {

// The installation's identify code: up to three characters, each a digit or an
// ASCII letter. The main program compares it with every meter's code.

// Digits 0-9 and ASCII letters only; "é" or a full-width "Ａ" are not code characters.
bool isIdentifyCodeCharacter(QChar c);

// What the identify-code tool's three edits start with.
QString defaultIdentifyCode();

// Sets key "HID" of section "system" in the settings file and nothing else;
// creates the file when missing. Throws GlucalogError when it cannot be written.
void writeIdentifyCode(const QString &settingsFile, const QString &code);

} // namespace glucalog
