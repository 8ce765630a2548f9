// What the program asks of the X11 window services, on a real desktop: the snapshot behind the
// window chooser, and the placement read of every follow tick. Time is wall time (the cost is
// waiting for the X server, not our CPU); round_trips is per iteration.

#include "platform/x11/X11WindowServices.h"
#include "tests/x11/client/TestDesktop.h"

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <sstream>
#include <string>
#include <string_view>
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
kleevo::test::TestDesktop& OwnWindows() {
    static kleevo::test::TestDesktop desktop;
    return desktop;
}

bool EnsureWindows(X11WindowServices& services, int wanted) {
    std::vector<xcb_window_t> made;
    for (int have = CountWindows(services); have + static_cast<int>(made.size()) < wanted;) {
        const int number = have + static_cast<int>(made.size()) + 1;
        made.push_back(OwnWindows().Create({.NetWmName = "bench window " + std::to_string(number),
                                            .X = 10 + number % 400,
                                            .Y = 10 + number % 300,
                                            .Width = 200,
                                            .Height = 100}));
    }
    return made.empty() || OwnWindows().WaitManaged(made, std::chrono::minutes(5));
}

// Whether the benchmark can run: connected, and the desktop holding at least `windows` top-level
// windows (made if missing); otherwise the benchmark is skipped with the reason.
bool DesktopReady(benchmark::State& state, X11WindowServices& services, int windows = 0) {
    if (!services.Connected()) {
        state.SkipWithError("no X display");
        return false;
    }
    if (windows > 0 && !EnsureWindows(services, windows)) {
        state.SkipWithError("the window manager did not take the windows");
        return false;
    }
    return true;
}

void SetRoundTrips(benchmark::State& state, std::uint64_t roundTrips) {
    state.counters["round_trips"] =
        benchmark::Counter(static_cast<double>(roundTrips), benchmark::Counter::kAvgIterations);
}

// Every top-level window with its title, as the window chooser reads them: whether it is one of
// the program's own, and the title of every other.
void BM_Snapshot(benchmark::State& state) {
    X11WindowServices services;
    if (!DesktopReady(state, services, static_cast<int>(state.range(0))))
        return;
    int windows = 0;
    std::uint64_t roundTrips = 0;
    for (auto _ : state) {
        const std::uint64_t before = services.RoundTrips();
        windows = 0;
        services.EnumWindows([&](WindowHandle window) {
            std::string title;
            if (!services.IsProgramsOwnWindow(window))
                services.GetWindowText(window, title);
            benchmark::DoNotOptimize(title.data());
            ++windows;
            return true;
        });
        roundTrips += services.RoundTrips() - before;
    }
    state.counters["windows"] = windows;
    SetRoundTrips(state, roundTrips);
}

xcb_atom_t InternAtom(xcb_connection_t* c, std::string_view name) {
    const auto cookie = xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.data());
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

// The yardstick for the window list: the least a program can ask to list the same windows with
// their titles, in plain xcb on a connection of its own, with no checks and no decoding. The
// window manager's client list (without one, the root's children), then three requests a window
// (the title, WM_STATE and the origin), all of them sent before the first reply is read.
void BM_MinimalList(benchmark::State& state) {
    {
        X11WindowServices services;
        if (!DesktopReady(state, services, static_cast<int>(state.range(0))))
            return;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t clientList = InternAtom(c, "_NET_CLIENT_LIST");
    const xcb_atom_t netWmName = InternAtom(c, "_NET_WM_NAME");
    const xcb_atom_t wmState = InternAtom(c, "WM_STATE");
    struct Cookies {
        xcb_get_property_cookie_t title;
        xcb_get_property_cookie_t state;
        xcb_translate_coordinates_cookie_t origin;
    };
    std::vector<xcb_window_t> windows;
    std::vector<Cookies> cookies;
    int listed = 0;
    for (auto _ : state) {
        windows.clear();
        xcb_get_property_reply_t* list = xcb_get_property_reply(
            c, xcb_get_property(c, 0, root, clientList, XCB_ATOM_WINDOW, 0, 32767), nullptr);
        if (list && xcb_get_property_value_length(list) > 0) {
            const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(list));
            windows.assign(ids, ids + xcb_get_property_value_length(list) / 4);
        } else {
            xcb_query_tree_reply_t* tree =
                xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
            if (tree) {
                const xcb_window_t* children = xcb_query_tree_children(tree);
                windows.assign(children, children + xcb_query_tree_children_length(tree));
            }
            std::free(tree);
        }
        std::free(list);
        cookies.clear();
        for (const xcb_window_t window : windows) {
            cookies.push_back(
                {xcb_get_property(c, 0, window, netWmName, XCB_GET_PROPERTY_TYPE_ANY, 0, 64),
                 xcb_get_property(c, 0, window, wmState, XCB_GET_PROPERTY_TYPE_ANY, 0, 2),
                 xcb_translate_coordinates(c, window, root, 0, 0)});
        }
        listed = 0;
        for (const Cookies& k : cookies) {
            xcb_get_property_reply_t* title = xcb_get_property_reply(c, k.title, nullptr);
            xcb_get_property_reply_t* managed = xcb_get_property_reply(c, k.state, nullptr);
            xcb_translate_coordinates_reply_t* origin =
                xcb_translate_coordinates_reply(c, k.origin, nullptr);
            listed += title && managed && managed->value_len > 0 && origin;
            benchmark::DoNotOptimize(title);
            std::free(title);
            std::free(managed);
            std::free(origin);
        }
    }
    state.counters["windows"] = listed;
    xcb_disconnect(c);
}

xcb_window_t FollowedWindow() {
    static const xcb_window_t window = [] {
        const xcb_window_t made = OwnWindows().Create({.NetWmName = "followed window"});
        OwnWindows().WaitManaged(std::span(&made, 1));
        return made;
    }();
    return window;
}

// One read of the followed window, over and over, with the round trips it costs. Read returns
// false when the window cannot be read.
template <typename Read> void TimeRead(benchmark::State& state, Read read) {
    X11WindowServices services;
    if (!DesktopReady(state, services))
        return;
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

// The resident set of this process now, in MiB.
double ResidentMiB() {
    long pages = 0;
    long resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

// A window state of `atoms` atoms, the one that matters first.
std::vector<std::uint32_t> StateOf(std::size_t atoms) {
    std::vector<std::uint32_t> state(atoms, OwnWindows().Atom("_NET_WM_STATE_STICKY"));
    state[0] = OwnWindows().Atom("_NET_WM_STATE_ABOVE");
    return state;
}

// The listing on desktops that other programs have made hostile, as a star sees them: 0, one
// window with a 4 MB state named 500 times in the client list; 1, a million ids that name no
// window. Writes the root's client list, so run it on a session of its own
// (tests/support/with-xsession.sh) with --benchmark_filter=Hostile.
void BM_HostileSnapshot(benchmark::State& state) {
    X11WindowServices services;
    if (!DesktopReady(state, services))
        return;
    auto& desktop = OwnWindows();
    const xcb_window_t window = desktop.Create({.NetWmName = "hostile"});
    desktop.WaitManaged(std::span(&window, 1));
    const auto saved = desktop.ClientList();
    std::vector<std::uint32_t> list;
    if (state.range(0) == 0) {
        desktop.SetProperty32(window, "_NET_WM_STATE", "ATOM", StateOf(1 << 20));
        list.assign(500, window);
    } else {
        list.resize(1'000'000);
        std::iota(list.begin(), list.end(), 0x1F000000u);
        list[0] = window;
    }
    desktop.SetProperty32(desktop.Root(), "_NET_CLIENT_LIST", "WINDOW", list);
    const double residentBefore = ResidentMiB();
    int windows = 0;
    for (auto _ : state) {
        windows = CountWindows(services);
    }
    state.counters["windows"] = windows;
    state.counters["resident_mib_before"] = residentBefore;
    state.counters["resident_mib_after"] = ResidentMiB();
    desktop.SetProperty32(desktop.Root(), "_NET_CLIENT_LIST", "WINDOW", saved);
    desktop.Destroy(window);
}

// A follow tick's read of a target whose state another program rewrites before every tick:
// with a state of range(0) atoms (1: a sane one; 64: as much as is read; 1,048,576: 4 MB). The
// rewrite is not timed.
void BM_HostileTick(benchmark::State& state) {
    X11WindowServices services;
    if (!DesktopReady(state, services))
        return;
    const xcb_window_t window = FollowedWindow();
    const auto handle = static_cast<WindowHandle>(window);
    const auto written = StateOf(static_cast<std::size_t>(state.range(0)));
    services.WatchWindow(handle, [] {});
    const std::uint64_t bytesBefore = services.PropertyBytesRead();
    for (auto _ : state) {
        state.PauseTiming();
        OwnWindows().SetProperty32(window, "_NET_WM_STATE", "ATOM", written);
        state.ResumeTiming();
        services.DispatchEvents();
        WindowPlacement placement;
        services.GetWindowPlacement(handle, placement);
        benchmark::DoNotOptimize(placement);
    }
    state.counters["property_bytes"] =
        benchmark::Counter(static_cast<double>(services.PropertyBytesRead() - bytesBefore),
                           benchmark::Counter::kAvgIterations);
    services.WatchWindow(0, {});
}

} // namespace

// Desktop sizes for BM_Snapshot: KLEEVO_BENCH_WINDOWS="50 500 2000" (the default) or any other
// list, so the run script can measure the desktop it has just made.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const char* sizes = std::getenv("KLEEVO_BENCH_WINDOWS");
    std::istringstream list(sizes && *sizes ? sizes : "50 500 2000");
    // Each size's snapshot beside the minimal list of the same desktop, before the next size's
    // windows are made.
    for (long count; list >> count;) {
        benchmark::RegisterBenchmark("BM_Snapshot", BM_Snapshot)
            ->Arg(count)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark("BM_MinimalList", BM_MinimalList)
            ->Arg(count)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    // After the snapshots, whose desktops their window must not join.
    benchmark::RegisterBenchmark("BM_PlacementRead", BM_PlacementRead)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_TitleRead", BM_TitleRead)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_HostileTick", BM_HostileTick)
        ->Arg(1)
        ->Arg(64)
        ->Arg(1 << 20)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_HostileSnapshot", BM_HostileSnapshot)
        ->Arg(0)
        ->Arg(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
