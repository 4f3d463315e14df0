#pragma once

#include <QIcon>

namespace glucalog {

// Glyphs of the chart screens' navigation buttons.
enum class NavGlyph { Trend, Pie, Dots, List, Patients, Save };

// The navigation buttons carry small drawn glyphs; the texts go to the tooltips.
QIcon navIcon(NavGlyph glyph);

} // namespace glucalog
