#pragma once

#include <QString>

#include <array>

namespace glucalog {

// Text table lines of the eleven language names, in language-number order. The
// list shown with the screen and the list after a save use different lines.
inline constexpr std::array<int, 11> kLanguageLinesOnShow = {45, 50, 57, 153, 151, 154, 99, 152, 181, 179, 180};
inline constexpr std::array<int, 11> kLanguageLinesAfterSave = {45, 163, 165, 153, 151, 154, 164, 152, 181, 179, 180};

// A limit as its box shows it: no decimals in mg/dL, one in mmol/L.
QString limitDisplayText(double value, bool mmol);

} // namespace glucalog
