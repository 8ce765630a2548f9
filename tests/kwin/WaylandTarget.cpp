// A plain window of another program for the tests on a Wayland compositor: a native Wayland
// window titled by its first argument, 400 x 300.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("Target"));
    window.resize(400, 300);
    window.show();
    return QApplication::exec();
}
