#pragma once

#include <QApplication>

#include <functional>

namespace glucalog {

// The application: a failure that escapes a handler is shown in a message box
// and the program keeps running.
class GlucalogApplication : public QApplication
{
    Q_OBJECT

public:
    GlucalogApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // Runs the program's start-up and message loop; a failure of any kind that
    // escapes it is shown, and the program ends with 1.
    int run(const std::function<int()> &startUp);

    // Where escaped failures go; a message box unless replaced.
    std::function<void(const QString &)> showFailure;
};

} // namespace glucalog
