// idcodetool: sets the installation's identify code in the main program's
// settings file beside it, then ends.

#include "idcodetool/IdCodeWindow.h"
#include "store/Paths.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString settingsFile = glucalog::joinPath(QCoreApplication::applicationDirPath(),
                                                    glucalog::AppPaths::mainProgramName() + QStringLiteral(".INI"));
    glucalog::IdCodeWindow window(settingsFile);
    window.show();
    return app.exec();
}
