// The floor of the start-up bench: a bare Qt Widgets window of the program's
// window size, shown as soon as the application exists.

#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("minimal window"));
    window.setFixedSize(1024, 768);
    window.show();
    return QApplication::exec();
}
