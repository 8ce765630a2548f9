#include "DisplayCheck.h"
#include "Form1.h"
#include "WindowServices.h"
#include "config.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>
#include <cstdlib>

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

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kleevo"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/kleevo-256.png")));
    // The note hides and shows itself while it follows; only the cross ends the program.
    QApplication::setQuitOnLastWindowClosed(false);

    kleevo::AttachmentState state;
    const std::unique_ptr<kleevo::WindowServices> services = kleevo::CreateWindowServices();
    Form1 note(state, *services);
    new ConfigLauncher(state, *services, note);
    note.show();
    return QApplication::exec();
}
