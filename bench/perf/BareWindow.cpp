// The reference for the note's start-up time: a frameless tool window of the note's size with
// nothing in it, shown as soon as the toolkit is up.

#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget window(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    window.setAttribute(Qt::WA_ShowWithoutActivating);
    window.resize(245, 139);
    window.show();
    return QApplication::exec();
}
