// The start-up bench's second figure: a bare Qt Widgets window of the program's
// window size, shown as soon as the application exists, with no text at all.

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
