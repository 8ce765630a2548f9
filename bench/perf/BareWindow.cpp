// The reference for the note's start-up time: a frameless tool window of the note's size with
// nothing in it, shown as soon as the toolkit is up. With --timer, also the reference for the
// wake-ups of a follower: the same window with a 100 ms timer that does nothing.

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstring>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget window(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    window.setAttribute(Qt::WA_ShowWithoutActivating);
    window.resize(245, 139);
    window.show();
    QTimer timer;
    if (argc > 1 && std::strcmp(argv[1], "--timer") == 0) {
        timer.setInterval(100);
        timer.start();
    }
    return QApplication::exec();
}
