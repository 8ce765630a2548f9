#include "tests/support/DesktopFixture.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <thread>
#include <utility>

namespace kleevo::test {
namespace {

const WindowPlacement untouched{.showCmd = 77, .rcNormalPosition = {1, 2, 3, 4}};

void ExpectUnreadable(WindowServices& services, WindowHandle window) {
    std::string title = "left over";
    EXPECT_EQ(services.GetWindowText(window, title), 0);
    EXPECT_EQ(title, "");
    WindowPlacement placement = untouched;
    EXPECT_FALSE(services.GetWindowPlacement(window, placement));
    EXPECT_EQ(placement.showCmd, untouched.showCmd);
    EXPECT_EQ(placement.rcNormalPosition, untouched.rcNormalPosition);
    std::int32_t width = 11, height = 12;
    EXPECT_FALSE(services.GetClientSize(window, width, height));
    EXPECT_EQ(std::pair(width, height), std::pair(11, 12));
    services.SetTopmost(window);
}

void ExpectReadable(WindowServices& services, WindowHandle window, const std::string& title) {
    std::string read;
    EXPECT_EQ(services.GetWindowText(window, read), static_cast<int>(title.size()));
    EXPECT_EQ(read, title);
    WindowPlacement placement;
    EXPECT_TRUE(services.GetWindowPlacement(window, placement));
}

using VanishingWindowTest = DesktopTest;

TEST_F(VanishingWindowTest, ClosedBetweenListingAndReadingIsAFailure) {
    const xcb_window_t doomed = Open({.NetWmName = "doomed"});
    const xcb_window_t keeper = Open({.NetWmName = "keeper", .Width = 330, .Height = 210});
    const auto listed = ListWindows(services_);
    ASSERT_NE(std::ranges::find(listed, static_cast<WindowHandle>(doomed)), listed.end());

    desktop_.Destroy(doomed);
    StderrCapture stderrText;
    ExpectUnreadable(services_, static_cast<WindowHandle>(doomed));
    // The errors of those reads must not have upset the connection for the next ones.
    ExpectReadable(services_, static_cast<WindowHandle>(keeper), "keeper");
    std::int32_t width = 0, height = 0;
    EXPECT_TRUE(services_.GetClientSize(static_cast<WindowHandle>(keeper), width, height));
    EXPECT_EQ(std::pair(width, height), std::pair(330, 210));
    EXPECT_TRUE(services_.Connected());
    EXPECT_EQ(stderrText.Stop(), "");
}

// Gone after the window manager listed it and before we read it: not a window any more.
TEST_F(VanishingWindowTest, ListedButGoneByTheReadIsLeftOut) {
    const auto windows = OpenMany(2, "still here");
    const xcb_window_t gone = desktop_.Create({});
    desktop_.Destroy(gone);
    // Stands in for a client list that was current a moment ago; put back afterwards for the
    // window manager.
    const auto clientList = desktop_.ClientList();
    const std::uint32_t staleList[] = {windows[0], gone, windows[1]};
    desktop_.SetProperty32(desktop_.Root(), "_NET_CLIENT_LIST", "WINDOW", staleList);

    StderrCapture stderrText;
    const auto listed = ListWindows(services_);
    desktop_.SetProperty32(desktop_.Root(), "_NET_CLIENT_LIST", "WINDOW", clientList);
    EXPECT_EQ(listed, (std::vector<WindowHandle>{static_cast<WindowHandle>(windows[0]),
                                                 static_cast<WindowHandle>(windows[1])}));
    EXPECT_EQ(stderrText.Stop(), "");
}

TEST_F(VanishingWindowTest, HandlesThatNameNoWindowAreFailures) {
    const xcb_window_t keeper = Open({.NetWmName = "keeper"});
    StderrCapture stderrText;
    // 0x1fffffff is a valid XID that no client is given here.
    for (const WindowHandle handle : {0, -1, INT_MIN, 0x1fffffff}) {
        SCOPED_TRACE(handle);
        ExpectUnreadable(services_, handle);
    }
    ExpectReadable(services_, static_cast<WindowHandle>(keeper), "keeper");
    EXPECT_EQ(stderrText.Stop(), "");
}

// Closed while the program walks the list: the walk goes on from its snapshot, which holds the
// titles; where the window stands is read from the server, and that read fails at once, as do
// all reads of the window after the walk.
TEST_F(VanishingWindowTest, ClosedDuringAVisitIsAnsweredFromTheSnapshot) {
    const auto windows = OpenMany(3, "walk");
    StderrCapture stderrText;
    bool destroyed = false;
    services_.EnumWindows([&](WindowHandle handle) {
        if (handle == static_cast<WindowHandle>(windows[0])) {
            desktop_.Destroy(windows[2]);
            destroyed = true;
        }
        if (destroyed && handle == static_cast<WindowHandle>(windows[2])) {
            std::string title;
            EXPECT_EQ(services_.GetWindowText(handle, title), 6);
            EXPECT_EQ(title, "walk 3");
            WindowPlacement placement = untouched;
            EXPECT_FALSE(services_.GetWindowPlacement(handle, placement));
            EXPECT_EQ(placement.showCmd, untouched.showCmd);
        }
        return true;
    });
    EXPECT_TRUE(destroyed);
    ExpectUnreadable(services_, static_cast<WindowHandle>(windows[2]));
    EXPECT_EQ(stderrText.Stop(), "");
}

// Windows closing at any moment of a snapshot: between the client list and the replies, between
// two replies of one window. No crash, nothing on stderr, and the connection stays usable.
TEST_F(VanishingWindowTest, ClosingWhileSnapshotsRun) {
    const auto windows = OpenMany(40, "closing");
    StderrCapture stderrText;
    std::atomic<bool> allClosed = false;
    std::thread closer([&] {
        TestDesktop otherProgram;
        for (const xcb_window_t window : windows) {
            otherProgram.Destroy(window);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        allClosed = true;
    });
    int snapshots = 0;
    while (!allClosed || snapshots < 3) {
        services_.EnumWindows([&](WindowHandle handle) {
            std::string title;
            WindowPlacement placement;
            services_.GetWindowText(handle, title);
            services_.GetWindowPlacement(handle, placement);
            return true;
        });
        for (const xcb_window_t window : windows) {
            WindowPlacement placement;
            services_.GetWindowPlacement(static_cast<WindowHandle>(window), placement);
        }
        ++snapshots;
    }
    closer.join();

    EXPECT_TRUE(WaitUntil([&] {
        const auto listed = ListWindows(services_);
        return std::ranges::none_of(windows, [&](xcb_window_t window) {
            return std::ranges::find(listed, static_cast<WindowHandle>(window)) != listed.end();
        });
    }));
    EXPECT_TRUE(services_.Connected());
    EXPECT_EQ(stderrText.Stop(), "");
}

} // namespace
} // namespace kleevo::test
