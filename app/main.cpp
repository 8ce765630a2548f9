#include "app/ServicesNotifier.h"
#include "app/ToolkitMessages.h"
#include "core/SizeReports.h"
#include "dialog/config.h"
#include "note/Form1.h"
#include "note/Picture.h"
#include "platform/ChooseWindowSystem.h"
#include "platform/CompositorServices.h"
#include "platform/DestroyedWindow.h"
#include "platform/DisplayCheck.h"
#include "platform/FontsAhead.h"
#include "platform/FreedMemory.h"
#include "platform/ReportedGeometry.h"
#include "platform/RunningMark.h"
#include "platform/ShowStamp.h"
#include "platform/WindowServices.h"
#include "platform/YieldingThreads.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QIcon>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

namespace {

QtMessageHandler toolkitHandler = nullptr;

// When the X server goes away, the toolkit warns and then Xlib prints two lines of its own before
// it exits; when another client kills the program's connection (as `xdotool windowkill` does),
// the toolkit warns and exits, and the exit's clean-up runs against a dead connection. Either
// way: say it once, in our words, and end at once, before the rest of that chatter or any
// clean-up.
[[noreturn]] void EndForTheDisplay(bool displayLost) {
    static std::atomic<bool> ending = false;
    if (!ending.exchange(true)) {
        const QByteArray display = qgetenv("DISPLAY");
        if (displayLost)
            std::fprintf(stderr, "kleevo: lost the connection to the X display \"%s\"\n",
                         display.constData());
        else
            std::fprintf(stderr,
                         "kleevo: another program cut the note's connection to the X display "
                         "\"%s\"\n",
                         display.constData());
    }
    std::_Exit(EXIT_FAILURE);
}

// What other X clients can make the toolkit say is dropped: they would fill our stderr. A warning
// while the display cannot be reached any more means just that.
void OnToolkitMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtDebugMsg && type != QtInfoMsg) {
        const QByteArray text = message.toUtf8();
        switch (
            Classify(context.category ? context.category : "default",
                     std::string_view(text.constData(), static_cast<std::size_t>(text.size())))) {
        case ToolkitMessage::OtherClientsChatter:
            return;
        case ToolkitMessage::ConnectionBroken:
            EndForTheDisplay(!kleevo::DisplayProblem().empty());
        case ToolkitMessage::Print:
            if (!kleevo::DisplayProblem().empty())
                EndForTheDisplay(true);
            break;
        }
    }
    if (toolkitHandler)
        toolkitHandler(type, context, message);
}

// Any other X client may destroy the note's window. The toolkit would run on without it: no
// note on the screen, nothing left for the user to close. Say so in one line and end, as when
// the display goes away; the toolkit's own clean-up would only fail against the missing window.
class EndWhenTheNoteIsDestroyed final : public QAbstractNativeEventFilter {
public:
    explicit EndWhenTheNoteIsDestroyed(const QWidget& note) : note_(note) {}

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        // Zero once the toolkit destroys the window itself, before its notice comes back.
        const WId window = note_.internalWinId();
        if (window != 0 &&
            kleevo::NativeEventEndsWindow(
                std::string_view(eventType.constData(), static_cast<std::size_t>(eventType.size())),
                message, static_cast<std::uintptr_t>(window))) {
            std::fputs("kleevo: the note window was destroyed by another program\n", stderr);
            std::_Exit(EXIT_FAILURE);
        }
        return false;
    }

private:
    const QWidget& note_;
};

// Hands the note the time stamp its show waits for, when the toolkit's connection receives it.
class PassTimeStamps final : public QAbstractNativeEventFilter {
public:
    explicit PassTimeStamps(Form1& note) : note_(note) {}

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        const std::uint32_t mark = note_.AwaitedTimeStamp();
        if (mark != 0 &&
            kleevo::NativeEventIsTimeStamp(
                std::string_view(eventType.constData(), static_cast<std::size_t>(eventType.size())),
                message, static_cast<std::uintptr_t>(note_.internalWinId()), mark))
            note_.OnTimeStampSeen();
        return false;
    }

private:
    Form1& note_;
};

// Hands the note the window system's record of each pointer event on it, before the toolkit
// reports the event.
class PassPointerEvents final : public QAbstractNativeEventFilter {
public:
    PassPointerEvents(Form1& note, const kleevo::WindowServices& services)
        : note_(note), services_(services) {}

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (const auto reading = services_.PointerEventOf(
                std::string_view(eventType.constData(), static_cast<std::size_t>(eventType.size())),
                message))
            note_.PointerEventSeen(*reading);
        return false;
    }

private:
    Form1& note_;
    const kleevo::WindowServices& services_;
};

// The toolkit's reports of its windows' sizes pass through SizeReports, which drops those that
// other programs made up, or puts the window's real size in one. (Where a sent one says the
// window is does not matter: the note asks the window system for its place.)
class KeepMadeUpSizesOut final : public QAbstractNativeEventFilter {
public:
    explicit KeepMadeUpSizesOut(kleevo::WindowServices& services) : reports_(services) {}

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        const std::string_view type(eventType.constData(),
                                    static_cast<std::size_t>(eventType.size()));
        const auto size = kleevo::ReportedSizeOf(type, message);
        if (!size)
            return false;
        QWidget* widget = QWidget::find(static_cast<WId>(size->Window));
        const qreal scale = widget ? widget->devicePixelRatioF() : 1;
        std::optional<std::pair<int, int>> held;
        if (widget)
            held.emplace(qRound(widget->width() * scale), qRound(widget->height() * scale));
        const auto passed = reports_.SizeToPass(*size, held);
        if (!passed)
            return true;
        // The real size, in a report that gave another: at the place the toolkit holds, not the
        // one the report made up.
        if (widget && *passed != std::pair(size->Width, size->Height))
            kleevo::SetReportedGeometry(type, message, qRound(widget->x() * scale),
                                        qRound(widget->y() * scale), passed->first, passed->second);
        if (widget)
            RepaintWhenResizedUnseen(*widget, size->Window, *passed, *held);
        return false;
    }

private:
    // At a fractional scale a window's size in device pixels may change while its size in the
    // toolkit's pixels stays (KWin holds the note to its size steps only after its first paint:
    // 208 rows where 209 were painted, both 139 at 150 %). The toolkit then neither resizes nor
    // repaints it, and a window that shrinks is not exposed: the note's outline, laid on the
    // window's real edges, stayed painted off its bottom or right edge. Until the first report,
    // the window is taken to have the size the toolkit made it with.
    void RepaintWhenResizedUnseen(QWidget& widget, std::uintptr_t window, std::pair<int, int> size,
                                  std::pair<int, int> held) {
        const auto known = devicePixels_.try_emplace(window, held).first;
        if (known->second == size)
            return;
        known->second = size;
        widget.update();
    }

    kleevo::SizeReports reports_;
    // The size each of the program's windows last had in device pixels: a few windows.
    std::map<std::uintptr_t, std::pair<int, int>> devicePixels_;
};

// Runs a job once the widget has been painted the first time, in the next pass of the loop, for
// work that must not hold up what the user sees first.
class AfterFirstPaint final : public QObject {
public:
    AfterFirstPaint(QWidget& widget, std::function<void()> job)
        : QObject(&widget), job_(std::move(job)) {
        widget.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QMetaObject::invokeMethod(
                this,
                [this] {
                    job_();
                    deleteLater();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    std::function<void()> job_;
};

} // namespace

int main(int argc, char* argv[]) {
    kleevo::KeepFreedMemoryTogether();
    // First of all: an installer that starts while the program is still starting must see it.
    kleevo::MarkProgramRunning();
    // On a Wayland session whose compositor serves the windows, the program runs on Wayland
    // itself and asks the compositor; else the window system serves them (XWayland's, if any).
    const bool fromCompositor = kleevo::UseCompositorServices();
    // Without a display the toolkit would abort; say why in one line instead.
    // A platform chosen by hand (offscreen, say) is the user's business.
    if (!fromCompositor)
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
    // Read while the toolkit starts, on a thread of its own: read when the note's first text is
    // measured, it would hold up the note's first picture by as long.
    kleevo::FontsAhead fonts;
    // The toolkit starts its reader of the window system's news as it connects; once the note is
    // on the screen, that reader becomes a batch thread (YieldingThreads.h), so that its wake-ups
    // leave the X server the CPU it is using.
    kleevo::YieldingThreads yielding;
    QApplication app(argc, argv);
    yielding.StopNoting();
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        toolkitHandler = qInstallMessageHandler(OnToolkitMessage);
    QApplication::setApplicationName(QStringLiteral("Kleevo"));
    // The note hides and shows itself while it follows; only the cross ends the program.
    QApplication::setQuitOnLastWindowClosed(false);

    kleevo::AttachmentState state;
    std::unique_ptr<kleevo::WindowServices> services;
    if (fromCompositor)
        services = kleevo::CreateCompositorServices();
    if (!services)
        services = kleevo::CreateWindowServices();
    ServicesNotifier notifier(*services);
    Form1 note(state, *services);
    new ConfigLauncher(state, *services, note);
    services->PrepareOwnWindow(note.Handle());
    EndWhenTheNoteIsDestroyed noteGuard(note);
    app.installNativeEventFilter(&noteGuard);
    PassTimeStamps timeStamps(note);
    app.installNativeEventFilter(&timeStamps);
    KeepMadeUpSizesOut sizeGuard(*services);
    app.installNativeEventFilter(&sizeGuard);
    PassPointerEvents pointerEvents(note, *services);
    app.installNativeEventFilter(&pointerEvents);
    // The window icon in the sizes window managers show it at (title bars, task switchers): the
    // toolkit keeps each size decoded and copies it onto every window, so the 256-pixel picture
    // of the menus' icon would cost a quarter of a megabyte for the life of the program. It is
    // put on the windows once the note has been painted: the loop would otherwise decode it and
    // copy it onto the window before it handled the note's first expose.
    new AfterFirstPaint(note, [&yielding] {
        yielding.Yield();
        QIcon icon;
        for (const int size : {16, 32, 48})
            icon.addPixmap(LoadPicture(QStringLiteral(":/kleevo-%1.png").arg(size)));
        QApplication::setWindowIcon(icon);
    });
    // The fonts are looked up and the pictures decoded before the map, so that the window is
    // painted as soon as it is up and its first picture is the whole note: mapped first, it
    // would stand empty on the screen for as long as that work takes.
    fonts.Wait();
    note.PrepareFirstPaint();
    note.ShowNote();
    return QApplication::exec();
}
