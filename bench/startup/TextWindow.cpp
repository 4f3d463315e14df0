// The floor of the start-up bench: a Qt Widgets window of the program's window
// size that shows one line of bold text in the program's font family, as any
// window with words must. Font configuration, the font database and the first
// font engine are part of it.

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("text window"));
    window.setFixedSize(1024, 768);
    auto *label = new QLabel(QStringLiteral("DOWNLOAD"), &window);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(label, 0, Qt::AlignCenter);
    window.show();
    return QApplication::exec();
}
