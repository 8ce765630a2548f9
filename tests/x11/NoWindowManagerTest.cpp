#include "tests/support/DesktopFixture.h"

#include <xcb/xcb_icccm.h>
#include <xcb/xcbext.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>

// These tests start and end window managers of their own, so they run in a session that has
// none (with-xsession.sh --no-wm) and never alongside the other X11 tests.

namespace kleevo::test {
namespace {

std::vector<WindowHandle> Handles(std::vector<xcb_window_t> windows) {
    return {windows.begin(), windows.end()};
}

std::vector<WindowHandle> Sorted(std::vector<WindowHandle> handles) {
    std::ranges::sort(handles);
    return handles;
}

// The state letter of /proc/PID/stat ('T' once a SIGSTOP has taken hold), or 0.
char ProcessState(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string text(std::istreambuf_iterator<char>(stat), {});
    const auto close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() ? text[close + 2] : 0;
}

// Stops pid where it holds no server grab, and says whether it could. openbox grabs the server
// while it takes a window and while it reads a window's icons, which it also does after the
// window shows as managed (it sets an icon of its own on a window that has none and then reads
// its own write back): stopped inside a grab, it would hold every other client, the services
// among them, until it went on. Once it has stopped, a round trip of ours comes back only where
// no grab of its own holds the server; the second one is there for a grab it had sent just
// before it stopped and the server had not read yet. A round trip that is held lets it go on
// until the grab is let go, and it is stopped again.
bool StopOutsideAServerGrab(TestDesktop& desktop, pid_t pid) {
    xcb_connection_t* connection = desktop.Connection();
    const auto answeredWithin = [&](xcb_get_input_focus_cookie_t cookie,
                                    std::chrono::milliseconds span) {
        const auto end = std::chrono::steady_clock::now() + span;
        for (;;) {
            void* reply = nullptr;
            xcb_generic_error_t* error = nullptr;
            if (xcb_poll_for_reply(connection, cookie.sequence, &reply, &error)) {
                std::free(reply);
                std::free(error);
                return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0 || xcb_connection_has_error(connection)) {
                return false;
            }
            pollfd socket{xcb_get_file_descriptor(connection), POLLIN, 0};
            poll(&socket, 1, static_cast<int>(left.count()));
        }
    };
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (kill(pid, SIGSTOP) != 0 || !WaitUntil([&] { return ProcessState(pid) == 'T'; })) {
            return false;
        }
        bool answered = true;
        for (int trip = 0; trip < 2 && answered; ++trip) {
            const auto cookie = xcb_get_input_focus(connection);
            xcb_flush(connection);
            answered = answeredWithin(cookie, std::chrono::milliseconds(500));
            if (!answered) {
                kill(pid, SIGCONT);
                // Back once the window manager has let the server go.
                std::free(xcb_get_input_focus_reply(connection, cookie, nullptr));
            }
        }
        if (answered) {
            return true;
        }
    }
    return false;
}

TEST_F(NoWindowManagerTest, FollowsTheWindowManagerGoingAndComing) {
    std::vector<xcb_window_t> windows;
    {
        Openbox first;
        windows = OpenMany(3, "survivor");
        EXPECT_EQ(ListWindows(services_), Handles(desktop_.ClientList()));

        // Killed outright, it leaves its client list and check window id on the root; the X
        // server hands its clients back to the root, WM_STATE and all.
        first.End(SIGKILL);
    }
    EXPECT_TRUE(WaitUntil([&] {
        return Sorted(ListWindows(services_)) == Sorted(Handles(windows));
    })) << "expected the root's children with WM_STATE";
    std::string title;
    EXPECT_EQ(services_.GetWindowText(windows[1], title), 10);
    EXPECT_EQ(title, "survivor 2");

    {
        Openbox second;
        ASSERT_TRUE(desktop_.WaitManaged(windows));
        EXPECT_EQ(ListWindows(services_), Handles(desktop_.ClientList()));
        second.End(SIGTERM);
    }
    EXPECT_TRUE(
        WaitUntil([&] { return Sorted(ListWindows(services_)) == Sorted(Handles(windows)); }));
}

// A window manager that is stopped (a debugger, SIGSTOP, a machine under load) answers nothing;
// the services never wait for it, so a listing, the reads and the requests of a follow tick all
// come back from the X server alone. A wait for it would hang the test.
TEST_F(NoWindowManagerTest, AStoppedWindowManagerHoldsNothingUp) {
    Openbox openbox;
    const auto windows = OpenMany(3, "stopped");
    struct Resume {
        pid_t pid;
        ~Resume() { kill(pid, SIGCONT); }
    } resume{openbox.Pid()};
    ASSERT_TRUE(StopOutsideAServerGrab(desktop_, openbox.Pid()));

    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(ListWindows(services_), Handles(desktop_.ClientList()));
        std::string title;
        EXPECT_EQ(services_.GetWindowText(windows[0], title), 9);
        WindowPlacement placement;
        EXPECT_TRUE(services_.GetWindowPlacement(windows[0], placement));
        services_.SetTopmost(windows[1]);
        EXPECT_TRUE(services_.MoveWindow(windows[2], 40 + round, 50));
        services_.DispatchEvents();
    }
}

// With no window manager nobody would answer a request for the always-on-top band: the state
// goes into the property, once, not on every follow tick, and no request wakes every client that
// listens on the root.
TEST_F(NoWindowManagerTest, TheBandIsWrittenOnceWithNobodyToAnswer) {
    const xcb_window_t note = desktop_.Create({.NetWmName = "note", .X = 100, .Y = 100});
    desktop_.Sync();
    xcb_connection_t* listener = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(listener), 0);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(listener)).data->root;
    const std::uint32_t rootMask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(listener, root, XCB_CW_EVENT_MASK, &rootMask);
    const std::uint32_t noteMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(listener, note, XCB_CW_EVENT_MASK, &noteMask);
    free(xcb_get_input_focus_reply(listener, xcb_get_input_focus(listener), nullptr));

    for (int tick = 0; tick < 5; ++tick) {
        services_.SetTopmost(note);
        services_.DispatchEvents();
    }
    // Whatever the services sent is in the listener's queue once a round trip of ours is back.
    std::string title;
    services_.GetWindowText(note, title);
    free(xcb_get_input_focus_reply(listener, xcb_get_input_focus(listener), nullptr));
    const xcb_atom_t netWmState = desktop_.Atom("_NET_WM_STATE");
    int requests = 0;
    int writes = 0;
    while (xcb_generic_event_t* event = xcb_poll_for_event(listener)) {
        const auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        requests += (event->response_type & 0x7F) == XCB_CLIENT_MESSAGE;
        writes +=
            (event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY && property->atom == netWmState;
        free(event);
    }
    xcb_disconnect(listener);
    EXPECT_EQ(requests, 0);
    EXPECT_EQ(writes, 1);
    EXPECT_TRUE(desktop_.HasNetWmState(note, "_NET_WM_STATE_ABOVE"));
}

// A listing without a window manager asks for the root's children with the root's properties
// when the last listing found none either: two round trips, where the first, which bet on a
// window manager, took three. A window manager that has started meanwhile costs the lost bet
// no round trip.
TEST_F(NoWindowManagerTest, AListingAfterOneWithoutAWindowManagerTakesTwoRoundTrips) {
    const xcb_atom_t wmState = desktop_.Atom("WM_STATE");
    std::vector<xcb_window_t> windows;
    for (int i = 0; i < 3; ++i) {
        windows.push_back(desktop_.Create({.NetWmName = "bet " + std::to_string(i)}));
        const std::uint32_t state[] = {XCB_ICCCM_WM_STATE_NORMAL, XCB_WINDOW_NONE};
        xcb_change_property(desktop_.Connection(), XCB_PROP_MODE_REPLACE, windows.back(), wmState,
                            wmState, 32, 2, state);
    }
    desktop_.Sync();
    const auto listedAt = [&](std::uint64_t& roundTrips) {
        const std::uint64_t before = services_.RoundTrips();
        auto listed = ListWindows(services_);
        roundTrips = services_.RoundTrips() - before;
        return listed;
    };
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    EXPECT_EQ(Sorted(listedAt(first)), Sorted(Handles(windows)));
    EXPECT_EQ(Sorted(listedAt(second)), Sorted(Handles(windows)));
    EXPECT_EQ(first, 3u);
    EXPECT_EQ(second, 2u);

    Openbox openbox;
    ASSERT_TRUE(desktop_.WaitManaged(windows));
    std::uint64_t managed = 0;
    EXPECT_EQ(listedAt(managed), Handles(desktop_.ClientList()));
    EXPECT_EQ(managed, 2u);
}

// A crowded desktop: 8,000 windows, each with a title of 255 characters and more, made and marked
// as managed by the test itself (the ICCCM way, with no window manager), and unmapped, as a
// listing takes them all the same. The listing takes about 70 ms; making them, about 9 s, and
// more windows cost the X server more than linearly (32,000 take minutes).
TEST_F(NoWindowManagerTest, ThousandsOfLongTitlesAreAllListedCut) {
    constexpr int count = 8000;
    const std::string tail(45, 'x');
    const xcb_atom_t wmState = desktop_.Atom("WM_STATE");
    std::vector<xcb_window_t> windows;
    windows.reserve(count);
    for (int i = 0; i < count; ++i) {
        std::string title = std::to_string(100000 + i) + std::string(250, 'w') + tail;
        windows.push_back(
            desktop_.Create({.NetWmName = std::move(title), .Width = 10, .Height = 10}));
        const std::uint32_t state[] = {XCB_ICCCM_WM_STATE_NORMAL, XCB_WINDOW_NONE};
        xcb_change_property(desktop_.Connection(), XCB_PROP_MODE_REPLACE, windows.back(), wmState,
                            wmState, 32, 2, state);
    }
    desktop_.Sync();

    int listed = 0;
    int wellCut = 0;
    const std::uint64_t requestsBefore = services_.RequestsSent();
    services_.EnumWindows([&](WindowHandle window) {
        std::string title;
        const int length = services_.GetWindowText(window, title);
        wellCut +=
            length == MaxTitleLength && title.size() == 255 && title.find('x') == std::string::npos;
        ++listed;
        return true;
    });
    EXPECT_EQ(listed, count);
    EXPECT_EQ(wellCut, count);
    // _NET_WM_NAME, _NET_WM_PID and WM_STATE a window, and a few for the root.
    EXPECT_LE(services_.RequestsSent() - requestsBefore, 3u * count + 8);
    for (const xcb_window_t window : windows) {
        xcb_destroy_window(desktop_.Connection(), window);
    }
    desktop_.Sync();
}

// What a window manager that died leaves on the root, made by hand: a check window that no longer
// names itself, and a client list that no longer holds.
struct StaleCase {
    const char* name;
    bool checkWindowDestroyed; // else it lives but does not name itself
};

void PrintTo(const StaleCase& c, std::ostream* out) {
    *out << c.name;
}

const StaleCase staleCases[] = {
    {"CheckWindowDestroyed", true},
    {"CheckWindowNotNamingItself", false},
};

class StaleWindowManagerTest : public NoWindowManagerTest,
                               public ::testing::WithParamInterface<StaleCase> {};

TEST_P(StaleWindowManagerTest, ListsTheRootChildrenThatCarryWmState) {
    const xcb_window_t normal =
        desktop_.Create({.NetWmName = "normal", .X = 30, .Y = 40, .BorderWidth = 3});
    const xcb_window_t iconic = desktop_.Create({.NetWmName = "iconic"});
    const xcb_window_t unmanaged = desktop_.Create({.NetWmName = "never managed"});
    const xcb_window_t withdrawn = desktop_.Create({.NetWmName = "withdrawn"});
    desktop_.SetWmState(normal, XCB_ICCCM_WM_STATE_NORMAL);
    desktop_.SetWmState(iconic, XCB_ICCCM_WM_STATE_ICONIC);
    desktop_.SetWmState(withdrawn, XCB_ICCCM_WM_STATE_WITHDRAWN);

    xcb_window_t check = unmanaged;
    if (GetParam().checkWindowDestroyed) {
        check = desktop_.Create({});
        desktop_.Destroy(check);
    }
    const std::uint32_t checkValue[] = {check};
    const std::uint32_t staleList[] = {unmanaged, check};
    desktop_.SetProperty32(desktop_.Root(), "_NET_SUPPORTING_WM_CHECK", "WINDOW", checkValue);
    desktop_.SetProperty32(desktop_.Root(), "_NET_CLIENT_LIST", "WINDOW", staleList);

    StderrCapture stderrText;
    // Bottom to top, as the root stacks them.
    EXPECT_EQ(ListWindows(services_), Handles({normal, iconic}));

    WindowPlacement placement;
    ASSERT_TRUE(services_.GetWindowPlacement(normal, placement));
    EXPECT_EQ(placement.showCmd, ShowNormal);
    // No frame: the window stands where it asked to, its X border around it.
    EXPECT_EQ(placement.rcNormalPosition, (PixelRect{30, 40, 30 + 320 + 6, 40 + 200 + 6}));
    EXPECT_EQ(placement.rcNormalPosition, XwininfoRect(normal));
    // WM_STATE alone says minimized where no EWMH state is kept.
    ASSERT_TRUE(services_.GetWindowPlacement(iconic, placement));
    EXPECT_EQ(placement.showCmd, ShowMinimized);
    EXPECT_EQ(stderrText.Stop(), "");
}

INSTANTIATE_TEST_SUITE_P(StaleProperties, StaleWindowManagerTest, ::testing::ValuesIn(staleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The type each of the program's windows is given while unmapped, by the name the window manager
// gives itself on its check window, made here by hand: KDE's alone gets types of their own, any
// other keeps the utility window the toolkit made.
struct WindowTypeCase {
    const char* name;
    const char* windowManager; // the check window's _NET_WM_NAME
    OwnWindowRole role;
    const char* expected;
};

void PrintTo(const WindowTypeCase& c, std::ostream* out) {
    *out << c.name;
}

const WindowTypeCase windowTypeCases[] = {
    {"NoteUnderKWin", "KWin", OwnWindowRole::Note, "_NET_WM_WINDOW_TYPE_TOOLBAR"},
    {"DialogUnderKWin", "KWin", OwnWindowRole::Dialog, "_NET_WM_WINDOW_TYPE_DIALOG"},
    {"NoteUnderOpenbox", "Openbox", OwnWindowRole::Note, "_NET_WM_WINDOW_TYPE_UTILITY"},
    {"DialogUnderOpenbox", "Openbox", OwnWindowRole::Dialog, "_NET_WM_WINDOW_TYPE_UTILITY"},
    // The name is read only as far as "KWin" goes and a little more.
    {"NoteUnderANameThatBeginsSo", "KWinFork", OwnWindowRole::Note, "_NET_WM_WINDOW_TYPE_UTILITY"},
};

class StandInWindowManagerTest : public NoWindowManagerTest,
                                 public ::testing::WithParamInterface<WindowTypeCase> {};

TEST_P(StandInWindowManagerTest, TypesTheProgramsWindowsForKWinAlone) {
    const WindowTypeCase& c = GetParam();
    const xcb_window_t check = desktop_.Create({.Mapped = false});
    const std::uint32_t checkValue[] = {check};
    desktop_.SetProperty32(check, "_NET_SUPPORTING_WM_CHECK", "WINDOW", checkValue);
    desktop_.SetPropertyRaw(check, "_NET_WM_NAME", "UTF8_STRING", 8, c.windowManager);
    desktop_.SetProperty32(desktop_.Root(), "_NET_SUPPORTING_WM_CHECK", "WINDOW", checkValue);
    const xcb_window_t own = desktop_.Create({.NetWmName = "Kleevo", .Mapped = false});
    const std::uint32_t utility[] = {desktop_.Atom("_NET_WM_WINDOW_TYPE_UTILITY")};
    desktop_.SetProperty32(own, "_NET_WM_WINDOW_TYPE", "ATOM", utility);
    desktop_.Sync();

    services_.MarkOwnWindow(own, c.role);
    EXPECT_EQ(desktop_.Property32(own, "_NET_WM_WINDOW_TYPE"),
              std::vector<std::uint32_t>{desktop_.Atom(c.expected)});
    // The marks every window manager gets, whatever the type.
    EXPECT_TRUE(desktop_.HasNetWmState(own, "_NET_WM_STATE_SKIP_TASKBAR"));
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, StandInWindowManagerTest,
                         ::testing::ValuesIn(windowTypeCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kleevo::test
