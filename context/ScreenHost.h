#pragma once

#include <QString>

class QWidget;

namespace glucalog {

class ScreenForm;

// The nine screens by name, so that a screen can reach another one without
// knowing who builds them.
enum class ScreenId {
    Setup,
    Download,
    DataView,
    Report,
    NewUser,
    GraphDev,
    GraphPie,
    GraphAvg,
    DataList,
};

// What the main window does for the screens: hands out a screen by its id and
// shows the patient panel. The shell implements it.
class ScreenHost
{
public:
    virtual ~ScreenHost() = default;

    virtual QWidget *mainWindow() = 0;
    // The screen, built when first asked for.
    virtual ScreenForm *screen(ScreenId id) = 0;
    // The screen if it was built, else null.
    virtual ScreenForm *builtScreen(ScreenId id) const = 0;

    // Shows the current patient in the panel.
    virtual void showPatient(const QString &id, const QString &name) = 0;
    // The mark beside the identifier: the patient was identified by the meter.
    virtual void setIdMarkShown(bool shown) = 0;
};

} // namespace glucalog
