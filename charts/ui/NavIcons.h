#pragma once

#include <QIcon>
#include <QKeySequence>
#include <QString>

class QToolButton;
class QWidget;

namespace glucalog {

class AppContext;
class TextTable;

// Glyphs of the chart screens' navigation buttons.
enum class NavGlyph { Trend, Pie, Dots, List, Patients, Save };

// The navigation buttons carry small drawn glyphs; the texts go to the tooltips.
QIcon navIcon(NavGlyph glyph);

// The key of the button with this glyph, the same on every screen.
QKeySequence navKey(NavGlyph glyph);

// One button of the row, checkable, at `left` on the row's line.
QToolButton *makeNavButton(QWidget *screen, const QString &name, int left);

// The navigation row along the top of the chart screens and the logbook.
struct NavRow
{
    QToolButton *dataSave = nullptr;     // btnDataSave, hidden
    QToolButton *dataView = nullptr;     // back to the patient list
    QToolButton *devGraph = nullptr;     // btnDevGraph
    QToolButton *pieGraph = nullptr;     // btnPieGraph
    QToolButton *avgGraph = nullptr;     // btnAvgGraph
    QToolButton *dataListView = nullptr; // btnDataListView
};

// Builds the row on `screen`, each glyph button bound to the data module's show
// action. `dataViewName` names the patient list button, which differs per screen;
// `own` is the glyph of the screen's own button: a click leaves that one checked
// and the clicked one of another screen unchecked, as the button shows where it
// leads rather than a state of its own.
NavRow makeNavRow(QWidget *screen, AppContext &ctx, const QString &dataViewName, NavGlyph own);

// The tooltips, again after the text table changed.
void captionNavRow(const NavRow &row, const TextTable &texts);

} // namespace glucalog
