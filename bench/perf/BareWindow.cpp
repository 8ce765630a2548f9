// The reference for the note's start-up time: a frameless tool window of the note's size with
// nothing in it, shown as soon as the toolkit is up. With --label, the same window showing one
// line of text in the note's face: what a window that draws text pays for the font database
// alone. With --timer, also the reference for the wake-ups of a follower: the same window with a
// 100 ms timer that does nothing; with --timer --connection, that window with a second X
// connection of its own watched by the event loop as the note's window services are, which
// selects nothing and so stays quiet: what the note's idle tick costs beyond an empty slot.

#include <QApplication>
#include <QLabel>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

// The Windows tree builds this window too (bare_window.exe, bench/wine/first-paint.sh), where there
// is no X connection of its own to watch: --connection is a reference of the X11 note alone.
#ifndef _WIN32
#include <xcb/xcb.h>
#endif

#include <cstdlib>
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
#ifndef _WIN32
    xcb_connection_t* second = nullptr;
    if (argc > 2 && std::strcmp(argv[2], "--connection") == 0) {
        second = xcb_connect(nullptr, nullptr);
        auto* watch =
            new QSocketNotifier(xcb_get_file_descriptor(second), QSocketNotifier::Read, &window);
        QObject::connect(watch, &QSocketNotifier::activated, &window, [second] {
            while (xcb_generic_event_t* event = xcb_poll_for_event(second))
                std::free(event);
        });
    }
    const int status = QApplication::exec();
    if (second)
        xcb_disconnect(second);
    return status;
#else
    return QApplication::exec();
#endif
}
