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

    // Where escaped failures go; a message box unless replaced.
    std::function<void(const QString &)> showFailure;
};

} // namespace glucalog
