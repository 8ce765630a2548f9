// The reference for the note's start-up time: a frameless tool window of the note's size with
// nothing in it, shown as soon as the toolkit is up. With --label, the same window showing one
// line of text in the note's face: what a window that draws text pays for the font database
// alone. With --timer, also the reference for the wake-ups of a follower: the same window with a
// 100 ms timer that does nothing.

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <cstring>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget window(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    window.setAttribute(Qt::WA_ShowWithoutActivating);
    window.resize(245, 139);
    // Found by its title under Wine (bench/wine/first-paint.sh).
    window.setWindowTitle(QStringLiteral("Bare window"));
    if (argc > 1 && std::strcmp(argv[1], "--label") == 0) {
        auto* label = new QLabel(QStringLiteral("Some text"), &window);
        QFont font;
        font.setFamilies({QStringLiteral("Comic Sans MS"), QStringLiteral("Comic Neue")});
        font.setPointSizeF(9);
        label->setFont(font);
        label->move(3, 13);
    }
    window.show();
    QTimer timer;
    if (argc > 1 && std::strcmp(argv[1], "--timer") == 0) {
        timer.setInterval(100);
        timer.start();
    }
    return QApplication::exec();
}
