#include "tests/support/DesktopFixture.h"

#include <functional>

#include <unistd.h>

namespace kleevo::test {
namespace {

struct SnapshotCost {
    std::uint64_t roundTrips = 0;
    std::uint64_t roundTripsInVisits = 0;
    std::uint64_t requests = 0;
    int windows = 0;
};

// What the program does to fill its window chooser: list, and read every window's title unless
// it is one of the program's own.
SnapshotCost TakeSnapshot(X11WindowServices& services) {
    SnapshotCost cost;
    const std::uint64_t before = services.RoundTrips();
    const std::uint64_t requestsBefore = services.RequestsSent();
    services.EnumWindows([&](WindowHandle window) {
        const std::uint64_t visitStart = services.RoundTrips();
        std::string title;
        if (!services.IsProgramsOwnWindow(window))
            services.GetWindowText(window, title);
        cost.roundTripsInVisits += services.RoundTrips() - visitStart;
        ++cost.windows;
        return true;
    });
    cost.roundTrips = services.RoundTrips() - before;
    cost.requests = services.RequestsSent() - requestsBefore;
    return cost;
}

using RoundTripTest = DesktopTest;

TEST_F(RoundTripTest, SnapshotCostsTheSameForFiveAndFiftyWindows) {
    OpenMany(5, "few");
    const SnapshotCost few = TakeSnapshot(services_);
    OpenMany(45, "many");
    const SnapshotCost many = TakeSnapshot(services_);

    ASSERT_GE(few.windows, 5);
    ASSERT_GE(many.windows, 50);
    EXPECT_EQ(few.roundTrips, many.roundTrips);
    // One for the root's properties, one for all the windows together.
    EXPECT_LE(many.roundTrips, 2u);
    EXPECT_EQ(many.roundTripsInVisits, 0u);
    // _NET_WM_NAME and _NET_WM_PID: where the windows stand is not read.
    EXPECT_EQ(many.requests - few.requests, 2u * static_cast<unsigned>(many.windows - few.windows));
}

// A window without a UTF-8 title costs its WM_NAME as well, asked of all such windows in one
// batch after the first; and so does a window that names this process, its WM_CLIENT_MACHINE.
TEST_F(RoundTripTest, OlderTitlesAndOurProcessIdCostOneBatchMore) {
    OpenMany(5, "plain");
    const SnapshotCost plain = TakeSnapshot(services_);
    std::vector<xcb_window_t> older;
    for (int i = 0; i < 10; ++i)
        older.push_back(Open({.WmName = "older " + std::to_string(i)}));
    const xcb_window_t named = Open({.NetWmName = "names our process"});
    const std::uint32_t pid[] = {static_cast<std::uint32_t>(getpid())};
    desktop_.SetProperty32(named, "_NET_WM_PID", "CARDINAL", pid);
    const SnapshotCost mixed = TakeSnapshot(services_);

    ASSERT_EQ(mixed.windows, plain.windows + 11);
    EXPECT_EQ(mixed.roundTrips, plain.roundTrips + 1);
    EXPECT_EQ(mixed.requests - plain.requests, 3u * 10 + 3u);
    EXPECT_EQ(mixed.roundTripsInVisits, 0u);
    std::string title;
    services_.EnumWindows([&](WindowHandle window) {
        if (window == static_cast<WindowHandle>(older[3]))
            services_.GetWindowText(window, title);
        return true;
    });
    EXPECT_EQ(title, "older 3");
}

// What a watch for windows that come and go reads: the handles alone, in the listing's order, at
// a cost that does not grow with the desktop.
TEST_F(RoundTripTest, HandlesAloneAreTheListingsAtTwoRoundTrips) {
    OpenMany(30, "handles");
    std::vector<WindowHandle> listed;
    services_.EnumWindows([&](WindowHandle window) {
        listed.push_back(window);
        return true;
    });
    std::vector<WindowHandle> handles;
    const std::uint64_t before = services_.RoundTrips();
    services_.EnumWindowHandles([&](WindowHandle window) {
        handles.push_back(window);
        return true;
    });
    EXPECT_EQ(services_.RoundTrips() - before, 2u);
    EXPECT_EQ(handles, listed);
}

struct CallCase {
    const char* name;
    std::function<void(WindowServices&, WindowHandle)> call;
    std::uint64_t roundTrips;
};

void PrintTo(const CallCase& c, std::ostream* out) {
    *out << c.name;
}

const CallCase callCases[] = {
    {"PlacementRead",
     [](WindowServices& s, WindowHandle w) {
         WindowPlacement placement;
         s.GetWindowPlacement(w, placement);
     },
     1},
    {"TitleRead",
     [](WindowServices& s, WindowHandle w) {
         std::string title;
         s.GetWindowText(w, title);
     },
     1},
    {"ProgramRead",
     [](WindowServices& s, WindowHandle w) {
         std::string program;
         s.GetWindowProgram(w, program);
     },
     1},
    // The first call reads whether the window is in the band, and whether a window manager has
    // it; the follow ticks after it cost nothing while it stays there (TopmostTest).
    {"SetTopmost", [](WindowServices& s, WindowHandle w) { s.SetTopmost(w); }, 1},
    // A follower that waited for its own move would lag behind by a round trip each time.
    {"MoveWindow", [](WindowServices& s, WindowHandle w) { s.MoveWindow(w, 40, 30); }, 0},
};

class CallCostTest : public DesktopTest, public ::testing::WithParamInterface<CallCase> {};

TEST_P(CallCostTest, CostsItsRoundTrips) {
    const xcb_window_t window = Open({.NetWmName = "cost", .WmName = "cost"});
    const std::uint64_t before = services_.RoundTrips();
    GetParam().call(services_, static_cast<WindowHandle>(window));
    EXPECT_EQ(services_.RoundTrips() - before, GetParam().roundTrips);
}

INSTANTIATE_TEST_SUITE_P(Calls, CallCostTest, ::testing::ValuesIn(callCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kleevo::test
