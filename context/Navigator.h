#pragma once

#include "context/ScreenHost.h"

#include <optional>

namespace glucalog {

enum class ChartKind { Trend, Dot, Pie };

// A view of each chart screen: trend and dot chart 0 one day, 1 week, 2 period;
// the pie 0 working days, 1 non-working days, 2 all days; none leaves it as it is.
struct ChartViews
{
    std::optional<int> trend;
    std::optional<int> dot;
    std::optional<int> pie;
};

// The screens' way to each other: a screen asks for another one by intent and
// the shell shows it. The main window's buttons follow from the screen shown.
class Navigator
{
public:
    // The scale a chart keeps when it is shown.
    static constexpr int kScaleAsShown = -1;
    // What the editor loads once it is shown.
    enum class EditorLoad {
        AsShown,        // nothing
        CurrentPatient, // the patient of its identifier, again
        NewPatient,     // the default patient, under its own identifier
    };

    virtual ~Navigator() = default;

    // Start download: the download screen, the search for the meter, no patient.
    virtual void startDownload() = 0;
    // The patient list with every patient.
    virtual void showPatientList() = 0;
    // The patient list as it was left, its selected entry opened again.
    virtual void returnToPatientList() = 0;
    virtual void showLogbook() = 0;
    // The end of a download: the logbook, filled, takes the download screen's
    // place; the buttons stay as they are, and so does the port.
    virtual void showLogbookAfterDownload() = 0;
    virtual void showEditor(EditorLoad load) = 0;
    // scale: trend and dot chart 0 one day, 1 week, 2 period; the pie 0 working
    // days, 1 non-working days, 2 all days; any other value the scale as shown.
    virtual void showChart(ChartKind kind, int scale) = 0;
    virtual void showReport() = 0;
    // The chart screens take the views, shown or not: the report's last view after
    // a print, an export or a preview, the trend and dot charts over the reading
    // set's whole span. Every view is taken; then the first failure (a notes file
    // that cannot be read) throws.
    virtual void leaveChartsOn(const ChartViews &views) = 0;
    virtual void showSettings() = 0;

    // The screen in the screen area; none before the first is shown.
    virtual std::optional<ScreenId> shownScreen() const = 0;
};

} // namespace glucalog
