#include "DisplayCheck.h"
#include "Form1.h"
#include "WindowServices.h"
#include "config.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

QtMessageHandler toolkitHandler = nullptr;

// When the X server goes away, the toolkit warns and then Xlib prints two lines of its own before
// it exits. A warning while the display cannot be reached any more means just that: say it once,
// in our words, and end at once, before the rest of that chatter or any clean-up against a dead
// connection.
void EndWhenTheDisplayIsLost(QtMsgType type, const QMessageLogContext& context,
                             const QString& message) {
    static std::atomic<bool> ending = false;
    if (type != QtDebugMsg && type != QtInfoMsg && !kleevo::DisplayProblem().empty()) {
        if (!ending.exchange(true))
            std::fprintf(stderr, "kleevo: lost the connection to the X display \"%s\"\n",
                         qgetenv("DISPLAY").constData());
        std::_Exit(EXIT_FAILURE);
    }
    if (toolkitHandler)
        toolkitHandler(type, context, message);
}

} // namespace

int main(int argc, char* argv[]) {
    // Without a display the toolkit would abort; say why in one line instead.
    // A platform chosen by hand (offscreen, say) is the user's business.
    kleevo::ChooseWindowSystem();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        const std::string problem = kleevo::DisplayProblem();
        if (!problem.empty()) {
            std::fprintf(stderr, "%s\n", problem.c_str());
            return EXIT_FAILURE;
        }
    }

#ifdef SIGPIPE
    // A write to an X server that has gone away must fail and be reported as above, not end
    // the program by a signal before it can say why: whichever connection writes first (the
    // toolkit's, or the window services' own at a follow tick) would raise it.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    QApplication app(argc, argv);
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        toolkitHandler = qInstallMessageHandler(EndWhenTheDisplayIsLost);
    QApplication::setApplicationName(QStringLiteral("Kleevo"));
    // The note hides and shows itself while it follows; only the cross ends the program.
    QApplication::setQuitOnLastWindowClosed(false);

    kleevo::AttachmentState state;
    const std::unique_ptr<kleevo::WindowServices> services = kleevo::CreateWindowServices();
    Form1 note(state, *services);
    new ConfigLauncher(state, *services, note);
    note.show();
    // The icon is a 256-pixel picture that the toolkit decodes in full as soon as it is named:
    // a fifth of the work before the note could show. It is put on the windows once the loop
    // runs, while the window manager maps the note.
    QTimer::singleShot(
        0, &app, [] { QApplication::setWindowIcon(QIcon(QStringLiteral(":/kleevo-256.png"))); });
    return QApplication::exec();
}
