// "Orvex VEV": the desktop program.

#include "context/TMainDM.h"
#include "shell/SingleInstance.h"
#include "shell/ui/AppShell.h"
#include "shell/ui/GlucalogApplication.h"
#include "shell/ui/TfrmMain.h"

#include <QFileInfo>

using namespace glucalog;

int main(int argc, char **argv)
{
    GlucalogApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Glucalog"));
    QApplication::setApplicationDisplayName(QStringLiteral("Orvex VEV V1.3"));

    // --port DEV names the meter's serial port (another cable, a simulator)
    // in place of the search for the meter cable.
    QString fixedPort;
    const QStringList args = QCoreApplication::arguments();
    const qsizetype portArg = args.indexOf(QStringLiteral("--port"));
    if (portArg > 0 && portArg + 1 < args.size())
        fixedPort = args.at(portArg + 1);

    SingleInstance instance;
    if (!instance.acquire())
        return 0; // another copy runs: end without a window

    return app.run([&] {
        const AppPaths paths = AppPaths::forProgram(
            QCoreApplication::applicationDirPath(),
            QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
        AppShell ctx(paths);
        ctx.mainDM->download.setFixedPort(fixedPort);
        ctx.frmMain->show();
        return QApplication::exec();
    });
}
