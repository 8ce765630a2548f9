// The real note and dialog (Form1, config) on a real X display with the real X11 window services:
// what one follow tick costs, idle and moving, and what opening the dialog costs beyond the
// window snapshot it takes. Run on Xvfb with openbox (run-all.sh makes the desktop; the
// dialog benchmark lists whatever windows are there).
//
// Counters per iteration: round_trips (waits for the X server), paints (paint events of the note
// and its controls), moves (position writes), placements and topmosts (calls the note made).

#include "app/ServicesNotifier.h"
#include "bench/perf/CountingServices.h"
#include "core/WindowList.h"
#include "dialog/config.h"
#include "note/Form1.h"
#include "note/Picture.h"
#include "platform/x11/X11WindowServices.h"
#include "tests/support/FakeDesktop.h"
#include "tests/x11/client/TestDesktop.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using namespace kleevo;
using namespace kleevo::perf;

kleevo::test::TestDesktop& OtherProgram() {
    static kleevo::test::TestDesktop desktop;
    return desktop;
}

xcb_window_t TargetWindow() {
    static const xcb_window_t window = [] {
        const xcb_window_t made = OtherProgram().Create(
            {.NetWmName = "perf target", .X = 200, .Y = 150, .Width = 400, .Height = 300});
        OtherProgram().WaitManaged(std::span(&made, 1));
        return made;
    }();
    return window;
}

// What the follow timer does at each timeout, and what the event loop then does with it.
void Tick(Form1& note) {
    QMetaObject::invokeMethod(note.App_Move(), "timeout", Qt::DirectConnection);
    QCoreApplication::processEvents();
}

void Settle(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

// The note shown and stuck to the target the way an apply sticks it, then left to the ticks of
// the benchmark alone: the timer is stopped so that it adds none of its own.
struct AttachedNote {
    AttachmentState attachment;
    std::unique_ptr<ServicesNotifier> notifier;
    std::unique_ptr<Form1> note;

    AttachedNote(WindowServices& services, WindowHandle target) {
        notifier = std::make_unique<ServicesNotifier>(services);
        note = std::make_unique<Form1>(attachment, services);
        note->show();
        RunUntil([&] { return note->isVisible(); });
        Settle(200);
        WindowPlacement placement;
        services.GetWindowPlacement(target, placement);
        ComputeOffsets(attachment, note->LeftTwips(), note->TopTwips(),
                       placement.rcNormalPosition.Left, placement.rcNormalPosition.Top,
                       note->ScreenUnits());
        attachment.TargetWindow = target;
        note->SetFollowing(true);
        Tick(*note);
        Settle(200);
        note->App_Move()->stop();
    }
};

void SetPerIteration(benchmark::State& state, const char* name, double total) {
    state.counters[name] = benchmark::Counter(total, benchmark::Counter::kAvgIterations);
}

void BM_FollowTickIdle(benchmark::State& state) {
    X11WindowServices x11;
    if (!x11.Connected()) {
        state.SkipWithError("no X display");
        return;
    }
    CountingServices services(x11);
    AttachedNote attached(services, static_cast<WindowHandle>(TargetWindow()));
    PaintCounter paints(*attached.note);
    services.Calls = {};
    const std::uint64_t trips = x11.RoundTrips();
    for (auto _ : state)
        Tick(*attached.note);
    SetPerIteration(state, "round_trips", static_cast<double>(x11.RoundTrips() - trips));
    SetPerIteration(state, "paints", static_cast<double>(paints.Paints));
    SetPerIteration(state, "moves", static_cast<double>(services.Calls.Move));
    SetPerIteration(state, "placements", static_cast<double>(services.Calls.Placement));
    SetPerIteration(state, "topmosts", static_cast<double>(services.Calls.Topmost));
}

// The target moves diagonally between two places before every tick (untimed), and the tick
// carries the note after it.
void BM_FollowTickMoved(benchmark::State& state) {
    X11WindowServices x11;
    X11WindowServices observer;
    if (!x11.Connected()) {
        state.SkipWithError("no X display");
        return;
    }
    CountingServices services(x11);
    const xcb_window_t target = TargetWindow();
    AttachedNote attached(services, static_cast<WindowHandle>(target));
    PaintCounter paints(*attached.note);
    services.Calls = {};
    std::uint64_t trips = 0;
    int step = 0;
    for (auto _ : state) {
        ++step;
        const std::uint32_t to[] = {static_cast<std::uint32_t>(200 + 20 * (step % 2)),
                                    static_cast<std::uint32_t>(150 + 20 * (step % 2))};
        xcb_configure_window(OtherProgram().Connection(), target,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, to);
        OtherProgram().Sync();
        WindowPlacement seen;
        const bool moved = RunUntil([&] {
            return observer.GetWindowPlacement(static_cast<WindowHandle>(target), seen) &&
                   seen.rcNormalPosition.Left != attached.note->State().LastTargetLeft;
        });
        if (!moved) {
            state.SkipWithError("the window manager did not move the target");
            break;
        }
        const std::uint64_t before = x11.RoundTrips();
        const auto start = std::chrono::steady_clock::now();
        Tick(*attached.note);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        trips += x11.RoundTrips() - before;
    }
    SetPerIteration(state, "round_trips", static_cast<double>(trips));
    SetPerIteration(state, "paints", static_cast<double>(paints.Paints));
    SetPerIteration(state, "moves", static_cast<double>(services.Calls.Move));
    SetPerIteration(state, "placements", static_cast<double>(services.Calls.Placement));
}

// The same idle tick against the fake desktop: the calls it makes, with no window system.
void BM_FollowTickFake(benchmark::State& state) {
    test::FakeDesktop desktop;
    const WindowHandle target = desktop.Add("target", {100, 40, 500, 340});
    AttachedNote attached(desktop, target);
    desktop.Calls = {};
    for (auto _ : state)
        Tick(*attached.note);
    SetPerIteration(state, "placements", desktop.Calls.Placement);
    SetPerIteration(state, "topmosts", desktop.Calls.Topmost);
    SetPerIteration(state, "moves", desktop.Calls.Move);
}

// Records when the star was pressed and when the dialog last painted, on one clock.
class DialogPaints : public QObject {
public:
    QElapsedTimer clock;
    qint64 pressNs = -1;
    qint64 lastPaintNs = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget)
            return false;
        if (event->type() == QEvent::Paint && qobject_cast<config*>(widget->window()))
            lastPaintNs = clock.nsecsElapsed();
        if ((event->type() == QEvent::MouseButtonPress ||
             event->type() == QEvent::MouseButtonDblClick) &&
            pressNs < 0)
            pressNs = clock.nsecsElapsed();
        return false;
    }
};

// A real click, from outside: the window manager gives the focus only to a window that a user's
// input with a server timestamp asked for, so a click sent inside the program would open the
// dialog without ever activating it.
void ClickAt(QPoint global) {
    const std::string command = "xdotool mousemove " + std::to_string(global.x()) + " " +
                                std::to_string(global.y()) + " click 1 &";
    if (std::system(command.c_str()) != 0)
        std::fputs("kleevo_note_bench: cannot run xdotool\n", stderr);
}

// From the star press until the dialog is shown, active, painted and its list filled; then the
// snapshot alone on the same desktop. Arg 0: the first press, which makes the dialog; arg 1: a
// later press, which shows the hidden dialog again.
void BM_DialogOpen(benchmark::State& state) {
    X11WindowServices services;
    if (!services.Connected()) {
        state.SkipWithError("no X display");
        return;
    }
    const bool reopen = state.range(0) == 1;
    double totalMs = 0;
    double snapshotMs = 0;
    int entries = 0;
    DialogPaints paints;
    qApp->installEventFilter(&paints);
    for (auto _ : state) {
        AttachmentState attachment;
        auto notifier = std::make_unique<ServicesNotifier>(services);
        auto note = std::make_unique<Form1>(attachment, services);
        auto* launcher = new ConfigLauncher(attachment, services, *note);
        // Clear of the window list's windows, and of a note of the real program that may be up at
        // the centre of the screen and would take the click.
        note->move(950, 600);
        note->show();
        // On a crowded desktop the window manager takes a while to put a new window up.
        RunUntil([&] { return note->windowHandle() && note->windowHandle()->isExposed(); });
        Settle(100);
        TakeWindowSnapshot(attachment, services, note->Handle());
        const int expected = static_cast<int>(ChooserEntries(attachment).size());
        // The left half of the picture at the top right: the star. Where the note is comes from
        // the window system; the toolkit's copy can lag behind the window manager.
        WindowPlacement placed;
        services.GetWindowPlacement(note->Handle(), placed);
        const QPoint star = QPoint(placed.rcNormalPosition.Left, placed.rcNormalPosition.Top) +
                            note->Image1()->mapTo(note.get(), QPoint(6, 5));
        if (reopen) {
            ClickAt(star);
            if (!RunUntil(
                    [&] { return launcher->Dialog() && launcher->Dialog()->isActiveWindow(); })) {
                state.SkipWithError("the star opened no dialog");
                break;
            }
            // Closed as the user closes it, by a click on Apply: hidden behind the program's back
            // instead, it was not made active again at the next press under openbox.
            config* dialog = launcher->Dialog();
            // Active by now, so the toolkit knows where the window manager put it.
            ClickAt(dialog->Check1()->mapToGlobal(dialog->Check1()->rect().center()));
            if (!RunUntil([&] { return !dialog->isVisible(); })) {
                state.SkipWithError("Apply did not close the dialog");
                break;
            }
            // Longer than a double click, which the star would take as a second press anyway.
            Settle(600);
        }

        paints.clock.start();
        paints.lastPaintNs = -1;
        paints.pressNs = -1;
        ClickAt(star);
        const bool filled = RunUntil([&] {
            const config* dialog = launcher->Dialog();
            return dialog && dialog->isActiveWindow() && dialog->Combo1()->count() >= expected;
        });
        const qint64 filledNs = paints.clock.nsecsElapsed();
        // The paint that shows the filled list comes in a later pass.
        Settle(60);
        if (!filled || paints.lastPaintNs < 0 || paints.pressNs < 0) {
            state.SkipWithError("the dialog did not open with its list");
            break;
        }
        const double shownMs =
            static_cast<double>(std::max(filledNs, paints.lastPaintNs) - paints.pressNs) / 1e6;

        QElapsedTimer snapshot;
        snapshot.start();
        TakeWindowSnapshot(attachment, services, note->Handle());
        const double aloneMs = static_cast<double>(snapshot.nsecsElapsed()) / 1e6;

        state.SetIterationTime(shownMs / 1000);
        totalMs += shownMs;
        snapshotMs += aloneMs;
        entries = expected;
        note.reset();
        notifier.reset();
        Settle(100);
    }
    qApp->removeEventFilter(&paints);
    SetPerIteration(state, "snapshot_ms", snapshotMs);
    SetPerIteration(state, "beyond_snapshot_ms", totalMs - snapshotMs);
    state.counters["entries"] = entries;
}

// The reference for the dialog: how long the window manager takes to put up an empty window of
// the dialog's kind on the same desktop, from show until exposed, with nothing listed at all.
void BM_BareShow(benchmark::State& state) {
    for (auto _ : state) {
        QWidget window(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        window.resize(298, 143);
        QElapsedTimer clock;
        clock.start();
        window.show();
        if (!RunUntil([&] { return window.windowHandle()->isExposed(); })) {
            state.SkipWithError("the window was never exposed");
            break;
        }
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        window.hide();
        Settle(100);
    }
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("BM_FollowTickIdle", BM_FollowTickIdle)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_FollowTickMoved", BM_FollowTickMoved)
        ->Unit(benchmark::kMicrosecond)
        ->UseManualTime()
        ->Iterations(200);
    benchmark::RegisterBenchmark("BM_FollowTickFake", BM_FollowTickFake)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_DialogOpen", BM_DialogOpen)
        ->Arg(0)
        ->Arg(1)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(5);
    benchmark::RegisterBenchmark("BM_BareShow", BM_BareShow)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(5);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
