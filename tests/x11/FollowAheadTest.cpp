#include "tests/support/DesktopFixture.h"

#include <xcb/xcb_icccm.h>

#include <poll.h>

#include <array>
#include <optional>

// The note moved ahead of the follow tick (X11WindowServices::FollowAhead): by the services'
// own thread, the moment the target's frame move arrives, before the program has read any
// event. The same cases with openbox (x11.window_services) and without a window manager
// (x11.no_window_manager).

namespace kleevo::test {
namespace {

constexpr PixelPoint Offset{400, 250};
// The rule of the test: the note at the offset while the target's corner lies left of 400.
std::optional<PixelPoint> PlaceFor(PixelPoint corner) {
    if (corner.X >= 400)
        return std::nullopt;
    return PixelPoint{corner.X + Offset.X, corner.Y + Offset.Y};
}

// The window's outer corner as a connection that watches nothing reads it.
std::optional<PixelPoint> CornerOf(xcb_window_t window) {
    X11WindowServices fresh;
    WindowPlacement placement;
    if (!fresh.GetWindowPlacement(window, placement))
        return std::nullopt;
    return PixelPoint{placement.rcNormalPosition.Left, placement.rcNormalPosition.Top};
}

void MoveBy(TestDesktop& desktop, xcb_window_t window, int x, int y) {
    const std::array<std::uint32_t, 2> values{static_cast<std::uint32_t>(x),
                                              static_cast<std::uint32_t>(y)};
    xcb_configure_window(desktop.Connection(), window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y,
                         values.data());
    desktop.Sync();
}

void FollowsAheadOfTheProgram(TestDesktop& desktop, X11WindowServices& services,
                              xcb_window_t target, xcb_window_t note) {
    services.WatchWindow(target, [] {});
    // The rule holds from a reading of the target: the corner the tick placed the note by.
    const auto arm = [&] {
        desktop.Sync();
        services.DispatchEvents();
        WindowPlacement placement;
        EXPECT_TRUE(services.GetWindowPlacement(target, placement));
        const PixelPoint corner{placement.rcNormalPosition.Left, placement.rcNormalPosition.Top};
        return services.FollowAhead(note, corner, PlaceFor) &&
               WaitUntil([&] { return services.FollowingAhead(); });
    };
    ASSERT_TRUE(arm());
    EXPECT_FALSE(services.FollowAhead(note, {-5, -5}, PlaceFor))
        << "a rule for a corner the target was not read at";
    ASSERT_TRUE(arm());

    // Moved twice, and nothing read by the program: the services' thread alone moves the note.
    for (const auto& [x, y] : {std::pair{60, 90}, std::pair{130, 40}}) {
        MoveBy(desktop, target, x, y);
        std::optional<PixelPoint> corner;
        EXPECT_TRUE(WaitUntil([&] {
            corner = CornerOf(target);
            const auto placed = corner ? PlaceFor(*corner) : std::nullopt;
            return placed && CornerOf(note) == placed;
        })) << "the note did not follow the move to "
            << x << "," << y;
        ASSERT_TRUE(corner);
        // The tick that then reads the move asks for the same place, which is not sent again.
        // Taken anew for the next move: whether the rule still holds is openbox's to say, as any
        // change of the frame but a move ends it (seen once in 20 runs on two loaded CPUs).
        EXPECT_TRUE(services.MoveWindow(note, corner->X + Offset.X, corner->Y + Offset.Y));
        ASSERT_TRUE(arm());
    }

    // Out of the rule's reach: the rule ends, and the note stays for the tick to place.
    const std::optional<PixelPoint> noteBefore = CornerOf(note);
    MoveBy(desktop, target, 450, 60);
    EXPECT_TRUE(WaitUntil([&] { return !services.FollowingAhead(); }));
    EXPECT_EQ(CornerOf(note), noteBefore);

    // A move the program sends its own way ends the rule too, and so does a resize of the target.
    MoveBy(desktop, target, 100, 60);
    ASSERT_TRUE(arm());
    EXPECT_TRUE(services.MoveWindow(note, 20, 20));
    EXPECT_FALSE(services.FollowingAhead());
    ASSERT_TRUE(arm());
    const std::array<std::uint32_t, 2> size{360, 240};
    xcb_configure_window(desktop.Connection(), target,
                         XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size.data());
    desktop.Sync();
    EXPECT_TRUE(WaitUntil([&] { return !services.FollowingAhead(); }));
}

// The program's loop is woken through the follower's thread (EventDescriptor is its bell): for
// every piece of news on the services' connection, a move that the thread follows or not, and
// for a move it follows once the server has carried out the note's request, which with no window
// manager has moved the note already.
void RingsTheLoopOnceTheNoteHasMoved(TestDesktop& desktop, X11WindowServices& services,
                                     xcb_window_t target, xcb_window_t note, bool managed) {
    int reports = 0;
    services.WatchWindow(target, [&] { ++reports; });
    const auto rung = [&] {
        pollfd bell{services.EventDescriptor(), POLLIN, 0};
        return poll(&bell, 1, 0) == 1;
    };
    for (const bool ahead : {true, false, true}) {
        desktop.Sync();
        services.DispatchEvents();
        WindowPlacement placement;
        ASSERT_TRUE(services.GetWindowPlacement(target, placement));
        const PixelPoint corner{placement.rcNormalPosition.Left, placement.rcNormalPosition.Top};
        if (ahead) {
            ASSERT_TRUE(services.FollowAhead(note, corner, PlaceFor));
            ASSERT_TRUE(WaitUntil([&] { return services.FollowingAhead(); }));
        } else {
            services.StopFollowingAhead();
        }
        services.DispatchEvents();
        reports = 0;
        const std::optional<PixelPoint> noteBefore = CornerOf(note);
        MoveBy(desktop, target, corner.X + 30, corner.Y + 20);
        ASSERT_TRUE(WaitUntil(rung)) << "no news of the move" << (ahead ? ", followed" : "");
        const std::optional<PixelPoint> noteNow = CornerOf(note);
        if (ahead && !managed) {
            const std::optional<PixelPoint> moved = CornerOf(target);
            ASSERT_TRUE(moved);
            EXPECT_EQ(noteNow, PlaceFor(*moved)) << "the loop heard of the move before the note's";
        } else if (!ahead) {
            EXPECT_EQ(noteNow, noteBefore);
        }
        EXPECT_TRUE(WaitUntil([&] {
            services.DispatchEvents();
            return reports > 0;
        })) << "the move was not reported";
    }
    services.WatchWindow(0, {});
}

TEST_F(DesktopTest, FollowAheadMovesTheNoteBeforeTheProgramReadsTheMove) {
    const xcb_window_t target =
        Open({.NetWmName = "ahead target", .X = 100, .Y = 60, .Width = 300, .Height = 200});
    const xcb_window_t note =
        Open({.NetWmName = "ahead note", .X = 500, .Y = 310, .Width = 200, .Height = 140});
    FollowsAheadOfTheProgram(desktop_, services_, target, note);
}

TEST_F(NoWindowManagerTest, FollowAheadMovesTheNoteBeforeTheProgramReadsTheMove) {
    const xcb_window_t target = desktop_.Create(
        {.NetWmName = "ahead target", .X = 100, .Y = 60, .Width = 300, .Height = 200});
    const xcb_window_t note = desktop_.Create(
        {.NetWmName = "ahead note", .X = 500, .Y = 310, .Width = 200, .Height = 140});
    // As a window manager would have marked them, so that they read as shown.
    desktop_.SetWmState(target, XCB_ICCCM_WM_STATE_NORMAL);
    desktop_.SetWmState(note, XCB_ICCCM_WM_STATE_NORMAL);
    desktop_.Sync();
    FollowsAheadOfTheProgram(desktop_, services_, target, note);
}

TEST_F(DesktopTest, TheProgramHearsOfAMoveOnceTheNotesRequestIsOut) {
    const xcb_window_t target =
        Open({.NetWmName = "rung target", .X = 100, .Y = 60, .Width = 300, .Height = 200});
    const xcb_window_t note =
        Open({.NetWmName = "rung note", .X = 500, .Y = 310, .Width = 200, .Height = 140});
    RingsTheLoopOnceTheNoteHasMoved(desktop_, services_, target, note, true);
}

TEST_F(NoWindowManagerTest, TheProgramHearsOfAMoveOnceTheNotesRequestIsOut) {
    const xcb_window_t target = desktop_.Create(
        {.NetWmName = "rung target", .X = 100, .Y = 60, .Width = 300, .Height = 200});
    const xcb_window_t note = desktop_.Create(
        {.NetWmName = "rung note", .X = 500, .Y = 310, .Width = 200, .Height = 140});
    desktop_.SetWmState(target, XCB_ICCCM_WM_STATE_NORMAL);
    desktop_.SetWmState(note, XCB_ICCCM_WM_STATE_NORMAL);
    desktop_.Sync();
    RingsTheLoopOnceTheNoteHasMoved(desktop_, services_, target, note, false);
}

} // namespace
} // namespace kleevo::test
