#include "tests/support/DesktopFixture.h"

#include <poll.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace kleevo::test {
namespace {

// Reads the services' events as the program's event loop does, until done holds or the time is
// up; returns done's last answer. The bound only keeps a broken build from hanging.
bool DispatchUntil(X11WindowServices& services, const std::function<bool()>& done,
                   std::chrono::milliseconds limit = WaitDeadline()) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        pollfd descriptor{services.EventDescriptor(), POLLIN, 0};
        poll(&descriptor, 1, 50);
        services.DispatchEvents();
    }
    return done();
}

// Everything the server did for other clients before now has reached our queue: their events
// come before the reply to a request we send after them.
void CatchUp(TestDesktop& desktop, X11WindowServices& services, WindowHandle window) {
    desktop.Sync();
    std::string title;
    services.GetWindowText(window, title);
    services.DispatchEvents();
}

std::string WithWindow(std::string command, xcb_window_t window) {
    command.replace(command.find("%w"), 2, Hex(window));
    return command;
}

// An interactive move with the window manager's own binding (Alt and the left button): while
// the button is held openbox moves only its frame and tells the window nothing. openbox starts
// the move at a motion and moves the frame at a later one, most often the first and the second,
// but not always (on a loaded machine, the first drag of a fresh session took three): the
// pointer goes on in steps, each once openbox has taken the one before (it has answered a
// request sent after it), until the frame has moved, however long openbox takes to get to the
// pointer on a loaded machine. Waiting for the frame to move after a step that moves nothing
// instead would wait out the whole deadline.
class AltDrag {
public:
    // Takes the window by its middle: openbox places a new window where it finds room, not
    // always where the window asked to be.
    AltDrag(TestDesktop& desktop, xcb_window_t window) {
        const std::optional<PixelRect> start = XwininfoRect(window);
        if (!start)
            return;
        const int x = (start->Left + start->Right) / 2;
        const int y = (start->Top + start->Bottom) / 2;
        const auto moved = [&] {
            const std::optional<PixelRect> now = XwininfoRect(window);
            return now && (now->Left != start->Left || now->Top != start->Top);
        };
        RunCommand("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) +
                   " keydown alt mousedown 1");
        constexpr int steps = 6;
        for (int step = 1; step <= steps && !moved_; ++step) {
            RunCommand("xdotool mousemove " + std::to_string(x + 15 * step) + " " +
                       std::to_string(y + 10 * step));
            const bool taken = desktop.RoundTripThroughTheWindowManager();
            moved_ = taken && step < steps ? moved() : WaitUntil(moved);
        }
    }
    ~AltDrag() { RunCommand("xdotool mouseup 1 keyup alt"); }
    // Whether openbox moved the frame.
    bool Moved() const { return moved_; }

private:
    bool moved_ = false;
};

struct ChangeCase {
    const char* name;
    const char* command; // "%w" is the window id
    // The watched window then keeps reporting the rectangle it had before, as its restored one.
    bool keepsNormalRectangle = false;
};

void PrintTo(const ChangeCase& c, std::ostream* out) {
    *out << c.name;
}

using WatchTest = DesktopTest;

const ChangeCase changeCases[] = {
    {"MovedByAProgram", "xdotool windowmove %w 420 260"},
    {"MovedByTheWindowManager", "wmctrl -i -r %w -e 0,300,200,-1,-1"},
    {"Resized", "xdotool windowsize %w 500 300"},
    {"Minimized", "xdotool windowminimize %w"},
    {"Maximized", "wmctrl -i -r %w -b add,maximized_vert,maximized_horz", true},
};

class WatchWindowTest : public DesktopTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(WatchWindowTest, ReportsTheChange) {
    const xcb_window_t window = Open({.NetWmName = "watched"});
    int changes = 0;
    services_.WatchWindow(window, [&] { ++changes; });
    CatchUp(desktop_, services_, window);
    changes = 0;

    const std::string command = WithWindow(GetParam().command, window);
    const std::string output = RunCommand(command);
    EXPECT_TRUE(DispatchUntil(services_, [&] { return changes > 0; })) << command << ": " << output;
}

// The watched window's placement is read on every follow tick, and between its own events only
// its origin is asked for: after each kind of change the reading has to agree with one taken
// afresh on a connection that watches nothing (which knows no restored rectangle).
TEST_P(WatchWindowTest, PlacementAgreesWithAFreshReadingAfterTheChange) {
    const xcb_window_t window =
        Open({.NetWmName = "watched", .X = 100, .Y = 100, .Width = 300, .Height = 200});
    services_.WatchWindow(window, [] {});
    CatchUp(desktop_, services_, window);
    WindowPlacement before;
    ASSERT_TRUE(services_.GetWindowPlacement(window, before));

    const std::string command = WithWindow(GetParam().command, window);
    const std::string output = RunCommand(command);
    X11WindowServices fresh;
    WindowPlacement watched;
    WindowPlacement afresh;
    const auto expectedRectangle = [&] {
        return GetParam().keepsNormalRectangle ? before.rcNormalPosition : afresh.rcNormalPosition;
    };
    const bool agreed = WaitUntil([&] {
        services_.DispatchEvents();
        return services_.GetWindowPlacement(window, watched) &&
               fresh.GetWindowPlacement(window, afresh) &&
               (afresh.showCmd != before.showCmd ||
                !(afresh.rcNormalPosition == before.rcNormalPosition)) &&
               watched.showCmd == afresh.showCmd && watched.rcNormalPosition == expectedRectangle();
    });
    EXPECT_TRUE(agreed) << command << ": " << output;
    EXPECT_EQ(watched.showCmd, afresh.showCmd);
    EXPECT_EQ(watched.rcNormalPosition, expectedRectangle());
}

INSTANTIATE_TEST_SUITE_P(Changes, WatchWindowTest, ::testing::ValuesIn(changeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A follower reads the window after every move: once the frame's own events have been seen,
// they say where the window went, and the reading asks the server nothing.
TEST_F(WatchTest, MovesInARowAreReadFromTheFramesEventsAlone) {
    const xcb_window_t window =
        Open({.NetWmName = "moved", .X = 100, .Y = 100, .Width = 300, .Height = 200});
    int changes = 0;
    services_.WatchWindow(window, [&] { ++changes; });
    CatchUp(desktop_, services_, window);
    WindowPlacement placement;
    ASSERT_TRUE(services_.GetWindowPlacement(window, placement));
    X11WindowServices fresh;
    for (int i = 0; i < 4; ++i) {
        const std::string command =
            WithWindow("wmctrl -i -r %w -e 0," + std::to_string(150 + 40 * i) + "," +
                           std::to_string(120 + 30 * (i % 2)) + ",-1,-1",
                       window);
        changes = 0;
        RunCommand(command);
        ASSERT_TRUE(DispatchUntil(services_, [&] { return changes > 0; })) << command;
        // All that the window manager did for the move is in by now.
        CatchUp(desktop_, services_, window);
        const std::uint64_t roundTrips = services_.RoundTrips();
        ASSERT_TRUE(services_.GetWindowPlacement(window, placement));
        const std::uint64_t cost = services_.RoundTrips() - roundTrips;
        WindowPlacement afresh;
        ASSERT_TRUE(fresh.GetWindowPlacement(window, afresh));
        EXPECT_EQ(placement.rcNormalPosition, afresh.rcNormalPosition) << command;
        // The first move shows where the frame was; from then on its events carry the reading.
        if (i > 0) {
            EXPECT_EQ(cost, 0u) << command;
        }
    }
}

TEST_F(WatchTest, WatchSeesTheFrameMoveThatTheWindowIsNotToldOf) {
    const xcb_window_t window = Open({.NetWmName = "dragged", .X = 100, .Y = 100});
    int changes = 0;
    services_.WatchWindow(window, [&] { ++changes; });
    CatchUp(desktop_, services_, window);
    changes = 0;

    AltDrag drag(desktop_, window);
    ASSERT_TRUE(drag.Moved()) << "openbox did not move the frame";
    EXPECT_TRUE(DispatchUntil(services_, [&] { return changes > 0; }));
}

TEST_F(WatchTest, WatchReportsClosing) {
    const xcb_window_t window = Open({.NetWmName = "closed"});
    int changes = 0;
    services_.WatchWindow(window, [&] { ++changes; });
    desktop_.Destroy(window);
    EXPECT_TRUE(DispatchUntil(services_, [&] { return changes > 0; }));
}

TEST_F(WatchTest, WatchIgnoresOtherPropertiesAndEndsWithHandleZero) {
    const xcb_window_t window = Open({.NetWmName = "quiet"});
    int changes = 0;
    services_.WatchWindow(window, [&] { ++changes; });
    CatchUp(desktop_, services_, window);
    changes = 0;

    const std::string title = "renamed";
    xcb_change_property(desktop_.Connection(), XCB_PROP_MODE_REPLACE, window,
                        desktop_.Atom("_NET_WM_NAME"), desktop_.Atom("UTF8_STRING"), 8,
                        static_cast<std::uint32_t>(title.size()), title.data());
    CatchUp(desktop_, services_, window);
    EXPECT_EQ(changes, 0) << "a title change was reported";

    services_.WatchWindow(0, {});
    RunCommand(WithWindow("xdotool windowmove --sync %w 420 260", window));
    CatchUp(desktop_, services_, window);
    EXPECT_EQ(changes, 0) << "reported after the watch ended";
}

TEST_F(WatchTest, AWindowThatIsGoneIsNotWatched) {
    const xcb_window_t window = Open({.NetWmName = "gone"});
    desktop_.Destroy(window);
    int changes = 0;
    services_.WatchWindow(window, [&] { ++changes; });
    const xcb_window_t other = Open({.NetWmName = "other"});
    RunCommand(WithWindow("xdotool windowmove --sync %w 420 260", other));
    CatchUp(desktop_, services_, other);
    EXPECT_EQ(changes, 0);
    EXPECT_GE(services_.EventDescriptor(), 0);
}

// A session without a window manager: the window is the root's child when the watch starts, and
// in a frame once openbox comes.
using WatchNoWindowManagerTest = NoWindowManagerTest;

TEST_F(WatchNoWindowManagerTest, WatchMovesIntoTheFrameOfAWindowManagerThatComesLater) {
    const xcb_window_t window = desktop_.Create({.NetWmName = "framed later", .X = 100, .Y = 100});
    desktop_.Sync();
    int changes = 0;
    services_.WatchWindow(window, [&] { ++changes; });

    Openbox openbox;
    ASSERT_TRUE(desktop_.WaitManaged(std::span(&window, 1)));
    EXPECT_TRUE(DispatchUntil(services_, [&] { return changes > 0; })) << "the reparenting";
    CatchUp(desktop_, services_, window);
    changes = 0;

    AltDrag drag(desktop_, window);
    ASSERT_TRUE(drag.Moved()) << "openbox did not move the new frame";
    EXPECT_TRUE(DispatchUntil(services_, [&] { return changes > 0; })) << "a move of the new frame";
}

// With no window manager the window is its own frame, and each of its moves comes as a
// ConfigureNotify of the window itself: a move still needs no round trip, and a change of size
// is still read afresh.
TEST_F(WatchNoWindowManagerTest, MovesOfAnUnframedWindowAreReadFromItsEventsAlone) {
    const xcb_window_t window =
        desktop_.Create({.NetWmName = "unframed", .X = 100, .Y = 100, .Width = 300, .Height = 200});
    desktop_.Sync();
    int changes = 0;
    services_.WatchWindow(window, [&] { ++changes; });
    CatchUp(desktop_, services_, window);
    WindowPlacement placement;
    ASSERT_TRUE(services_.GetWindowPlacement(window, placement));
    X11WindowServices fresh;
    WindowPlacement afresh;
    for (int i = 0; i < 3; ++i) {
        const std::string command = WithWindow(
            "xdotool windowmove %w " + std::to_string(150 + 40 * i) + " " +
                std::to_string(120 + 30 * (i % 2)),
            window);
        changes = 0;
        RunCommand(command);
        ASSERT_TRUE(DispatchUntil(services_, [&] { return changes > 0; })) << command;
        CatchUp(desktop_, services_, window);
        const std::uint64_t roundTrips = services_.RoundTrips();
        ASSERT_TRUE(services_.GetWindowPlacement(window, placement));
        const std::uint64_t cost = services_.RoundTrips() - roundTrips;
        ASSERT_TRUE(fresh.GetWindowPlacement(window, afresh));
        EXPECT_EQ(placement.rcNormalPosition, afresh.rcNormalPosition) << command;
        // The first move shows where the window was; from then on its events carry the reading.
        if (i > 0) {
            EXPECT_EQ(cost, 0u) << command;
        }
    }
    // A new size is not a move: it is read afresh, and taken as the restored one once it stays.
    RunCommand(WithWindow("xdotool windowsize %w 340 220", window));
    EXPECT_TRUE(WaitUntil([&] {
        services_.DispatchEvents();
        return services_.GetWindowPlacement(window, placement) &&
               fresh.GetWindowPlacement(window, afresh) &&
               afresh.rcNormalPosition.Right - afresh.rcNormalPosition.Left == 340 &&
               placement.rcNormalPosition == afresh.rcNormalPosition;
    })) << "the watched window after its resize";
}

} // namespace
} // namespace kleevo::test
