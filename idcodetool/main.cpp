// idcodetool: sets the installation's identify code in the main program's
// settings file (beside it, or the user's when installed), then ends.

#include "idcodetool/IdCodeWindow.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    glucalog::IdCodeWindow window(glucalog::idCodeSettingsFile(QCoreApplication::applicationDirPath()));
    window.show();
    return app.exec();
}
