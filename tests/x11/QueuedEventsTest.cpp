// A change of the watched window that one of the services' calls read off the socket along with
// the reply it waited for: the socket is quiet then, and nothing but the follower's bell, if it
// saw the news before the call read it, wakes the event loop.

#include "app/ServicesNotifier.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/WidgetHelpers.h"

#include <QCoreApplication>

#include <poll.h>

#include <functional>
#include <string>

namespace kleevo::test {
namespace {

struct QueuedChange {
    const char* name;
    // Done on the test's own connection with no window manager in between, and carried out by
    // the server before its next reply: the events it makes for the services go out first.
    std::function<void(TestDesktop&, xcb_window_t)> make;
    // The watched window's placement afterwards, or nothing where the window is gone.
    std::function<void(const std::optional<WindowPlacement>&)> expect;
};

void PrintTo(const QueuedChange& c, std::ostream* out) {
    *out << c.name;
}

const QueuedChange queuedChanges[] = {
    {"Moved",
     [](TestDesktop& desktop, xcb_window_t window) {
         const std::uint32_t place[] = {420, 260};
         xcb_configure_window(desktop.Connection(), window,
                              XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, place);
     },
     [](const std::optional<WindowPlacement>& placement) {
         ASSERT_TRUE(placement);
         EXPECT_EQ(placement->rcNormalPosition.Left, 420);
         EXPECT_EQ(placement->rcNormalPosition.Top, 260);
     }},
    {"Hidden",
     [](TestDesktop& desktop, xcb_window_t window) {
         xcb_unmap_window(desktop.Connection(), window);
     },
     [](const std::optional<WindowPlacement>& placement) {
         ASSERT_TRUE(placement);
         EXPECT_EQ(placement->showCmd, ShowNotShown);
     }},
    {"Closed", [](TestDesktop& desktop, xcb_window_t window) { desktop.Destroy(window); },
     [](const std::optional<WindowPlacement>& placement) { EXPECT_FALSE(placement); }},
};

class QueuedEventsNoWindowManagerTest : public NoWindowManagerTest,
                                        public ::testing::WithParamInterface<QueuedChange> {
protected:
    // The watched window, its placement read once (so that the next readings come from what the
    // watch keeps), everything up to now dispatched; then the change, and a call that waits for
    // a reply and so reads the change's events with it.
    void ChangeWhileACallWaits() {
        window_ = desktop_.Create({.NetWmName = "watched", .X = 100, .Y = 100});
        other_ = desktop_.Create({.NetWmName = "other"});
        desktop_.Sync();
        services_.WatchWindow(window_, [this] { ++reports_; });
        WindowPlacement placement;
        ASSERT_TRUE(services_.GetWindowPlacement(window_, placement));
        ASSERT_TRUE(services_.GetWindowPlacement(window_, placement));
        QCoreApplication::processEvents();
        reports_ = 0;

        GetParam().make(desktop_, window_);
        desktop_.Sync();
        std::string title;
        services_.GetWindowText(other_, title);
        ASSERT_EQ(title, "other");
        pollfd socket{services_.SocketDescriptor(), POLLIN, 0};
        ASSERT_EQ(poll(&socket, 1, 0), 0) << "the change's events are still on the socket";
    }

    std::optional<WindowPlacement> Placement() {
        WindowPlacement placement;
        if (!services_.GetWindowPlacement(window_, placement))
            return std::nullopt;
        return placement;
    }

    ServicesNotifier notifier_{services_};
    xcb_window_t window_ = XCB_WINDOW_NONE;
    xcb_window_t other_ = XCB_WINDOW_NONE;
    int reports_ = 0;
};

// The follow tick asks the watch right away, with no pass of the event loop in between.
TEST_P(QueuedEventsNoWindowManagerTest, TheNextReadingSeesTheChange) {
    ChangeWhileACallWaits();
    GetParam().expect(Placement());
}

// No tick comes: the event loop dispatches what the call read before it sleeps, and the watch
// reports the change.
TEST_P(QueuedEventsNoWindowManagerTest, TheEventLoopReportsTheChange) {
    ChangeWhileACallWaits();
    EXPECT_TRUE(WaitFor([&] { return reports_ > 0; })) << "the change waits in the queue";
    GetParam().expect(Placement());
}

INSTANTIATE_TEST_SUITE_P(Changes, QueuedEventsNoWindowManagerTest,
                         ::testing::ValuesIn(queuedChanges),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kleevo::test
