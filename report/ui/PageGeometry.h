#pragma once

namespace glucalog {

// The report page's margins and columns, as fractions of the surface's width W
// and height H. The long figures are pixels of a 1653 x 2352 page (119 / 1653 is
// 0.071990321). Where two edges differ by less than a pixel they stay apart:
// merging them would move a line by a pixel on some surfaces.
namespace PageGeometry {

// The rules across the page, the chart frames, the header band and the
// statistics page's body.
constexpr double Left = 0.072;
constexpr double Right = 0.927;
// The patient block's panel and title bar and the full-page note panel: pixels
// 119 to 1532.
constexpr double PanelLeft = 0.071990321;
constexpr double PanelRight = 0.926799758;

// The header's double rule and the footer's rule, the page band below it.
constexpr double HeaderRule = 0.078;
constexpr double HeaderSecondRule = 0.08;
constexpr double FooterRule = 0.98;

// The logbook table: its heading bar (pixels 118 to 1529, 53 high), the left
// edge of its first column (the bar's, in fewer digits: one pixel further left
// on a surface 1653 wide) and the rows' top (the bar's bottom, likewise on one
// 2352 high).
constexpr double TableLeft = 0.07138536;
constexpr double TableRight = 0.924984876;
constexpr double TableBarHeight = 0.022534014;
constexpr double TableColumnsLeft = 0.071385;
constexpr double TableRowsTop = 0.022534;
constexpr double TableRowHeight = 0.85 * 0.025;
// Widths of NO., DATE, TIME, GLUCOSE, Before/After and Note.
constexpr int TableColumnCount = 6;
constexpr double TableColumns[TableColumnCount] = {0.11857, 0.1107, 0.10949, 0.14942, 0.17483, 0.19358};

// Room between neighbouring texts, as a fraction of W.
constexpr double Gap = 0.006;

} // namespace PageGeometry

} // namespace glucalog
