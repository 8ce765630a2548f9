// What the program asks of the X11 window services, on a real desktop: the snapshot behind the
// window chooser, and the placement read of every follow tick. Time is wall time (the cost is
// waiting for the X server, not our CPU); round_trips is per iteration.

#include "TestDesktop.h"
#include "X11WindowServices.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

using kleevo::WindowHandle;
using kleevo::WindowPlacement;
using kleevo::X11WindowServices;

int CountWindows(X11WindowServices& services) {
    int count = 0;
    services.EnumWindows([&](WindowHandle) {
        ++count;
        return true;
    });
    return count;
}

// Windows of our own, for a desktop that has fewer than a benchmark wants. They stay until the
// process ends, so the larger desktops build on the smaller ones.
kleevo::testkit::TestDesktop& OwnWindows() {
    static kleevo::testkit::TestDesktop desktop;
    return desktop;
}

bool EnsureWindows(X11WindowServices& services, int wanted) {
    std::vector<xcb_window_t> made;
    for (int have = CountWindows(services); have + static_cast<int>(made.size()) < wanted;) {
        const int number = have + static_cast<int>(made.size()) + 1;
        made.push_back(OwnWindows().Create({.netWmName = "bench window " + std::to_string(number),
                                            .x = 10 + number % 400,
                                            .y = 10 + number % 300,
                                            .width = 200,
                                            .height = 100}));
    }
    return made.empty() || OwnWindows().WaitManaged(made, std::chrono::minutes(5));
}

void SetRoundTrips(benchmark::State& state, std::uint64_t roundTrips) {
    state.counters["round_trips"] =
        benchmark::Counter(static_cast<double>(roundTrips), benchmark::Counter::kAvgIterations);
}

// Every top-level window with its title and placement, as the window chooser reads them.
void BM_Snapshot(benchmark::State& state) {
    X11WindowServices services;
    if (!services.Connected()) {
        state.SkipWithError("no X display");
        return;
    }
    if (!EnsureWindows(services, static_cast<int>(state.range(0)))) {
        state.SkipWithError("the window manager did not take the windows");
        return;
    }
    int windows = 0;
    std::uint64_t roundTrips = 0;
    for (auto _ : state) {
        const std::uint64_t before = services.RoundTrips();
        windows = 0;
        services.EnumWindows([&](WindowHandle window) {
            std::string title;
            WindowPlacement placement;
            services.GetWindowText(window, title);
            services.GetWindowPlacement(window, placement);
            benchmark::DoNotOptimize(title.data());
            benchmark::DoNotOptimize(placement);
            ++windows;
            return true;
        });
        roundTrips += services.RoundTrips() - before;
    }
    state.counters["windows"] = windows;
    SetRoundTrips(state, roundTrips);
}

xcb_window_t FollowedWindow() {
    static const xcb_window_t window = [] {
        const xcb_window_t made = OwnWindows().Create({.netWmName = "followed window"});
        OwnWindows().WaitManaged(std::span(&made, 1));
        return made;
    }();
    return window;
}

// One read of the followed window, over and over, with the round trips it costs. Read returns
// false when the window cannot be read.
template <typename Read> void TimeRead(benchmark::State& state, Read read) {
    X11WindowServices services;
    if (!services.Connected()) {
        state.SkipWithError("no X display");
        return;
    }
    const auto window = static_cast<WindowHandle>(FollowedWindow());
    const std::uint64_t before = services.RoundTrips();
    for (auto _ : state) {
        if (!read(services, window)) {
            state.SkipWithError("the window cannot be read");
            break;
        }
    }
    SetRoundTrips(state, services.RoundTrips() - before);
}

// The read a follow tick makes of the window the note is stuck to.
void BM_PlacementRead(benchmark::State& state) {
    TimeRead(state, [](X11WindowServices& services, WindowHandle window) {
        WindowPlacement placement;
        const bool read = services.GetWindowPlacement(window, placement);
        benchmark::DoNotOptimize(placement);
        return read;
    });
}

// The read the chooser makes of every window.
void BM_TitleRead(benchmark::State& state) {
    TimeRead(state, [](X11WindowServices& services, WindowHandle window) {
        std::string title;
        services.GetWindowText(window, title);
        benchmark::DoNotOptimize(title.data());
        return true;
    });
}

} // namespace

// Desktop sizes for BM_Snapshot: KLEEVO_BENCH_WINDOWS="50 500 2000" (the default) or any other
// list, so the run script can measure the desktop it has just made.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    auto* snapshot = benchmark::RegisterBenchmark("BM_Snapshot", BM_Snapshot);
    snapshot->Unit(benchmark::kMillisecond)->UseRealTime();
    const char* sizes = std::getenv("KLEEVO_BENCH_WINDOWS");
    std::istringstream list(sizes && *sizes ? sizes : "50 500 2000");
    for (long count; list >> count;) {
        snapshot->Arg(count);
    }
    // After the snapshots, whose desktops their window must not join.
    benchmark::RegisterBenchmark("BM_PlacementRead", BM_PlacementRead)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_TitleRead", BM_TitleRead)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
