#pragma once

#include "ui/ErrorBoundary.h"

#include <QApplication>

#include <functional>

namespace glucalog {

// The application: a failure that ends a handler is shown in a message box and
// the program keeps running. Slots stop their failures at their own boundary
// (guarded()); notify is the last resort for an event handler's.
class GlucalogApplication : public QApplication, public FailureDisplay
{
    Q_OBJECT

public:
    GlucalogApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
    void displayFailure(const QString &message) override { showFailure(message); }

    // Runs the program's start-up and message loop; a failure of any kind that
    // escapes it is shown, and the program ends with 1.
    int run(const std::function<int()> &startUp);

    // Where failures go; a message box unless replaced.
    std::function<void(const QString &)> showFailure;
};

} // namespace glucalog
