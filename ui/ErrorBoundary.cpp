/*
 * Picks an outlet for the failure text by testing what kind of application object is running, the
 * plain error output coming last.
 */
#include "ui/ErrorBoundary.h"

#include <QApplication>
#include <QMessageBox>

namespace glucalog {

void showHandlerFailure(const QString &message)
{
    // FailureDisplay is no QObject, hence dynamic_cast; without an application object both casts
    // give null and the message is logged.
    if (auto *display = dynamic_cast<FailureDisplay *>(QCoreApplication::instance())) {
        display->displayFailure(message);
    } else if (qobject_cast<QApplication *>(QCoreApplication::instance())
               && QGuiApplication::platformName() != QLatin1String("offscreen")) {
        QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationDisplayName(), message);
    } else {
        qCritical("%s", qUtf8Printable(message));
    }
}

} // namespace glucalog
