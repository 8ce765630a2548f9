#include "tests/support/DesktopFixture.h"

#include <chrono>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

namespace kleevo::test {
namespace {

// What the user does to the window, with the tool a user's script would use; "%w" is the
// window id.
struct UserAction {
    const char* command = nullptr;
    // The window manager has done it once the window carries these states.
    std::vector<const char*> states;
};

void Perform(const UserAction& action, TestDesktop& desktop, xcb_window_t window) {
    if (!action.command) {
        return;
    }
    std::string command = action.command;
    command.replace(command.find("%w"), 2, Hex(window));
    const std::string output = RunCommand(command);
    ASSERT_TRUE(WaitUntil([&] {
        for (const char* state : action.states) {
            if (!desktop.HasNetWmState(window, state)) {
                return false;
            }
        }
        return true;
    })) << command
        << ": " << output;
}

const UserAction minimize{"xdotool windowminimize %w", {"_NET_WM_STATE_HIDDEN"}};
const UserAction maximize{"wmctrl -i -r %w -b add,maximized_vert,maximized_horz",
                          {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}};
const UserAction maximizeVertically{"wmctrl -i -r %w -b add,maximized_vert",
                                    {"_NET_WM_STATE_MAXIMIZED_VERT"}};
const UserAction move{"wmctrl -i -r %w -e 0,420,260,-1,-1", {}};

struct ShowStateCase {
    const char* name;
    UserAction action;
    std::int32_t expected;
};

void PrintTo(const ShowStateCase& c, std::ostream* out) {
    *out << c.name;
}

const ShowStateCase showStateCases[] = {
    {"AsOpened", {}, ShowNormal},
    {"Minimized", minimize, ShowMinimized},
    {"Maximized", maximize, ShowMaximized},
    // Not at its restored place either; and the first step of a maximize done in two.
    {"MaximizedOnlyVertically", maximizeVertically, ShowMaximized},
    {"Shaded", {"wmctrl -i -r %w -b add,shaded", {"_NET_WM_STATE_SHADED"}}, ShowMinimized},
};

class ShowStateTest : public DesktopTest, public ::testing::WithParamInterface<ShowStateCase> {};

TEST_P(ShowStateTest, ReportsWhatTheWindowManagerDid) {
    const xcb_window_t window = Open({.NetWmName = "show state"});
    Perform(GetParam().action, desktop_, window);

    WindowPlacement placement;
    ASSERT_TRUE(services_.GetWindowPlacement(window, placement));
    EXPECT_EQ(placement.showCmd, GetParam().expected);

    services_.EnumWindows([&](WindowHandle handle) {
        if (handle == static_cast<WindowHandle>(window)) {
            WindowPlacement fromSnapshot;
            EXPECT_TRUE(services_.GetWindowPlacement(handle, fromSnapshot));
            EXPECT_EQ(fromSnapshot.showCmd, GetParam().expected);
        }
        return true;
    });
}

INSTANTIATE_TEST_SUITE_P(ShowStates, ShowStateTest, ::testing::ValuesIn(showStateCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct RectangleCase {
    const char* name;
    int x, y;
    UserAction action;
};

void PrintTo(const RectangleCase& c, std::ostream* out) {
    *out << c.name;
}

const RectangleCase rectangleCases[] = {
    {"AsPlaced", 200, 150, {}},
    {"AtTheOrigin", 0, 0, {}},
    {"MovedByTheWindowManager", 60, 40, move},
    {"Maximized", 200, 150, maximize},
    {"Minimized", 300, 250, minimize},
};

class RectangleTest : public DesktopTest, public ::testing::WithParamInterface<RectangleCase> {};

// The rectangle is the frame the user sees, held to where X says the frame stands: the root's
// child that holds the client, read by xwininfo.
TEST_P(RectangleTest, IsTheFrameOnScreen) {
    const RectangleCase& c = GetParam();
    const xcb_window_t window =
        Open({.NetWmName = "rectangle", .X = c.x, .Y = c.y, .Width = 300, .Height = 200});
    const xcb_window_t frame = desktop_.TopLevelAncestor(window);
    ASSERT_NE(frame, window) << "openbox should have framed the window";
    const auto placed = XwininfoRect(frame);
    ASSERT_TRUE(placed);
    Perform(c.action, desktop_, window);
    if (c.action.command == move.command) {
        ASSERT_TRUE(WaitUntil([&] { return XwininfoRect(frame) != placed; }));
    }

    // The window manager may still be settling the frame; it has to agree once it is done.
    WindowPlacement placement;
    std::optional<PixelRect> onScreen;
    const bool agreed = WaitUntil([&] {
        onScreen = XwininfoRect(frame);
        return services_.GetWindowPlacement(window, placement) &&
               placement.rcNormalPosition == onScreen;
    });
    EXPECT_TRUE(agreed);
    EXPECT_EQ(placement.rcNormalPosition, onScreen);
    if (!c.action.command) {
        // A window asked for at x,y has its frame there.
        EXPECT_EQ(placement.rcNormalPosition.Left, c.x);
        EXPECT_EQ(placement.rcNormalPosition.Top, c.y);
    }
}

INSTANTIATE_TEST_SUITE_P(Rectangles, RectangleTest, ::testing::ValuesIn(rectangleCases),
                         [](const auto& info) { return std::string(info.param.name); });

const UserAction fullscreen{"wmctrl -i -r %w -b add,fullscreen", {"_NET_WM_STATE_FULLSCREEN"}};

// One change of the window's state, done once the one before it is in the window's state.
struct StateStep {
    const char* command; // "%w" is the window id
    const char* state;   // in _NET_WM_STATE after the step, or out of it for a removal
    bool added = true;
};

struct NormalRectangleCase {
    const char* name;
    std::vector<StateStep> zoom;
    std::vector<StateStep> unzoom;
};

void PrintTo(const NormalRectangleCase& c, std::ostream* out) {
    *out << c.name;
}

const StateStep maximizeBoth{"wmctrl -i -r %w -b add,maximized_vert,maximized_horz",
                             "_NET_WM_STATE_MAXIMIZED_HORZ"};
const StateStep addVert{"wmctrl -i -r %w -b add,maximized_vert", "_NET_WM_STATE_MAXIMIZED_VERT"};
const StateStep addHorz{"wmctrl -i -r %w -b add,maximized_horz", "_NET_WM_STATE_MAXIMIZED_HORZ"};
const StateStep removeVert{"wmctrl -i -r %w -b remove,maximized_vert",
                           "_NET_WM_STATE_MAXIMIZED_VERT", false};
const StateStep removeHorz{"wmctrl -i -r %w -b remove,maximized_horz",
                           "_NET_WM_STATE_MAXIMIZED_HORZ", false};

const NormalRectangleCase normalRectangleCases[] = {
    {"Maximized",
     {maximizeBoth},
     {{"wmctrl -i -r %w -b remove,maximized_vert,maximized_horz", "_NET_WM_STATE_MAXIMIZED_HORZ",
       false}}},
    // As some window managers carry a maximize out: one direction, then the other, and back in
    // either order.
    {"MaximizedInTwoSteps", {addVert, addHorz}, {removeVert, removeHorz}},
    {"MaximizedInTwoStepsTheOtherWay", {addHorz, addVert}, {removeVert, removeHorz}},
    {"FullScreen",
     {{fullscreen.command, "_NET_WM_STATE_FULLSCREEN"}},
     {{"wmctrl -i -r %w -b remove,fullscreen", "_NET_WM_STATE_FULLSCREEN", false}}},
    {"Shaded",
     {{"wmctrl -i -r %w -b add,shaded", "_NET_WM_STATE_SHADED"}},
     {{"wmctrl -i -r %w -b remove,shaded", "_NET_WM_STATE_SHADED", false}}},
};

class NormalRectangleTest : public DesktopTest,
                            public ::testing::WithParamInterface<NormalRectangleCase> {};

// X keeps no restored rectangle, so the watched window's is remembered: maximized (in one
// direction or both), full screen or shaded, it reports where it stood before and where it goes
// back to, as a follower needs, at every step of the way.
TEST_P(NormalRectangleTest, IsWhereTheWatchedWindowStoodBefore) {
    const NormalRectangleCase& c = GetParam();
    const xcb_window_t window =
        Open({.NetWmName = "normal rectangle", .X = 230, .Y = 170, .Width = 300, .Height = 200});
    const xcb_window_t frame = desktop_.TopLevelAncestor(window);
    services_.WatchWindow(static_cast<WindowHandle>(window), [] {});
    WindowPlacement before;
    ASSERT_TRUE(services_.GetWindowPlacement(window, before));
    ASSERT_EQ(before.rcNormalPosition, XwininfoRect(frame));

    // Each step is read as a follow tick would, until the frame has stood still for longer than
    // a new size takes to count as the restored one.
    const auto expectRestoredRectangleThroughout = [&](const StateStep& step) {
        std::string command = step.command;
        command.replace(command.find("%w"), 2, Hex(window));
        RunCommand(command);
        ASSERT_TRUE(WaitUntil([&] {
            return desktop_.HasNetWmState(window, step.state) == step.added;
        })) << command;
        auto frameAt = XwininfoRect(frame);
        auto still = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - still < std::chrono::milliseconds(600)) {
            WindowPlacement placement;
            ASSERT_TRUE(services_.GetWindowPlacement(window, placement));
            ASSERT_EQ(placement.rcNormalPosition, before.rcNormalPosition) << "after " << command;
            if (const auto now = XwininfoRect(frame); now != frameAt) {
                frameAt = now;
                still = std::chrono::steady_clock::now();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    };
    for (const StateStep& step : c.zoom) {
        expectRestoredRectangleThroughout(step);
    }
    EXPECT_NE(XwininfoRect(frame), before.rcNormalPosition)
        << "the window manager did not change the window";
    for (const StateStep& step : c.unzoom) {
        expectRestoredRectangleThroughout(step);
    }
    ASSERT_TRUE(WaitUntil([&] { return XwininfoRect(frame) == before.rcNormalPosition; }))
        << "the window manager did not restore the window";
    WindowPlacement restored;
    ASSERT_TRUE(services_.GetWindowPlacement(window, restored));
    EXPECT_EQ(restored.rcNormalPosition, before.rcNormalPosition);
}

INSTANTIATE_TEST_SUITE_P(NormalRectangles, NormalRectangleTest,
                         ::testing::ValuesIn(normalRectangleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A client-side decorated window (GTK's, under a compositing window manager) draws shadows
// inside itself and says how wide in _GTK_FRAME_EXTENTS; the window the user sees is the rest,
// and its corner is what the note keeps its offset from. The shadows change with the window's
// state (GTK draws smaller ones maximized vertically): the watched window is read anew then.
using ShadowTest = DesktopTest;

TEST_F(ShadowTest, AClientSideDecoratedWindowIsWhereItsShadowsEnd) {
    const xcb_window_t window = Open({.NetWmName = "shadowed", .X = 217, .Y = 130});
    const auto handle = static_cast<WindowHandle>(window);
    WindowPlacement plain;
    ASSERT_TRUE(services_.GetWindowPlacement(handle, plain));
    const PixelRect outer = plain.rcNormalPosition;
    const auto inset = [&](std::int32_t l, std::int32_t r, std::int32_t t, std::int32_t b) {
        return PixelRect{outer.Left + l, outer.Top + t, outer.Right - r, outer.Bottom - b};
    };
    const auto setShadows = [&](std::initializer_list<std::uint32_t> values) {
        desktop_.SetProperty32(window, "_GTK_FRAME_EXTENTS", "CARDINAL",
                               std::vector<std::uint32_t>(values));
        desktop_.Sync();
    };
    WindowPlacement placement;
    // Read as the watch reads it, until it reads rect: a window of a new size is taken at its new
    // place once it has kept that size for a moment (see WindowWatch).
    const auto readsAs = [&](const PixelRect& rect) {
        return WaitUntil([&] {
            services_.DispatchEvents();
            return services_.GetWindowPlacement(handle, placement) &&
                   placement.rcNormalPosition == rect;
        });
    };

    setShadows({26, 26, 23, 29});
    ASSERT_TRUE(services_.GetWindowPlacement(handle, placement));
    EXPECT_EQ(placement.rcNormalPosition, inset(26, 26, 23, 29));

    int reports = 0;
    services_.WatchWindow(handle, [&] { ++reports; });
    EXPECT_TRUE(readsAs(inset(26, 26, 23, 29)))
        << "watched, read as " << testing::PrintToString(placement.rcNormalPosition);
    setShadows({20, 20, 20, 20});
    EXPECT_TRUE(readsAs(inset(20, 20, 20, 20)))
        << "after the change, read as " << testing::PrintToString(placement.rcNormalPosition);
    EXPECT_GT(reports, 0) << "the change of the shadows was not reported";

    // Margins no window can have (here, wider than it) are none.
    setShadows({0xFFFFFFFF, 0xFFFFFFFF, 0, 0});
    EXPECT_TRUE(readsAs(outer)) << "read as " << testing::PrintToString(placement.rcNormalPosition);
    services_.WatchWindow(0, {});
}

} // namespace
} // namespace kleevo::test
