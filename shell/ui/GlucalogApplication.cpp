/*
 * Brings failures to the user through showFailure, which can be replaced: run() catches what
 * escapes start-up and the message loop, while notify() passes event delivery through
 * runHandler().
 */
#include "shell/ui/GlucalogApplication.h"

#include "store/Errors.h"

#include <QMessageBox>

namespace glucalog {

GlucalogApplication::GlucalogApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    showFailure = [](const QString &message) {
        QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationDisplayName(), message);
    };
}

bool GlucalogApplication::notify(QObject *receiver, QEvent *event)
{
    // Stays false when a failure cuts the delivery short, so the event then counts as not handled.
    bool handled = false;
    runHandler([&] { handled = QApplication::notify(receiver, event); }, showFailure);
    return handled;
}

int GlucalogApplication::run(const std::function<int()> &startUp)
{
    try {
        return startUp();
    } catch (const GlucalogError &e) {
        showFailure(e.message());
    } catch (const std::exception &e) {
        showFailure(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        showFailure(QStringLiteral("The program could not start: an unexpected error occurred."));
    }
    return 1;
}

} // namespace glucalog
