#include "tests/support/DesktopFixture.h"

#include <functional>

namespace kleevo::test {
namespace {

struct SnapshotCost {
    std::uint64_t roundTrips = 0;
    std::uint64_t roundTripsInVisits = 0;
    int windows = 0;
};

// What the program does to fill its window chooser: list, and read every window.
SnapshotCost TakeSnapshot(X11WindowServices& services) {
    SnapshotCost cost;
    const std::uint64_t before = services.RoundTrips();
    services.EnumWindows([&](WindowHandle window) {
        const std::uint64_t visitStart = services.RoundTrips();
        std::string title;
        WindowPlacement placement;
        services.GetWindowText(window, title);
        services.GetWindowPlacement(window, placement);
        cost.roundTripsInVisits += services.RoundTrips() - visitStart;
        ++cost.windows;
        return true;
    });
    cost.roundTrips = services.RoundTrips() - before;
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
    {"SetTopmost", [](WindowServices& s, WindowHandle w) { s.SetTopmost(w); }, 0},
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
