#include "tests/support/DesktopFixture.h"

#include <utility>

namespace kleevo::test {
namespace {

// X carries window positions in 16 bits. A note asked to go further than that (a target near
// the far end of that range and an offset of thousands of pixels beyond it) must stop at the end
// of the range, not wrap round to the other side of the screen.
struct FarMove {
    const char* name;
    std::int32_t left, top;
    int leftSign, topSign; // where the window must end up, relative to its start
};

const FarMove farMoves[] = {
    {"far_left", -40000, 300, -1, 0},
    {"far_right", 40000, 300, 1, 0},
    {"far_up", 300, -40000, 0, -1},
    {"far_down", 300, 40000, 0, 1},
};

int Sign(std::int32_t value) {
    return (value > 0) - (value < 0);
}

using FarMoveTest = DesktopTest;

// One connection makes all the windows: a new one could be given the ids of the last one's
// windows, which the window manager may still take for those.
TEST_F(FarMoveTest, StopsAtTheEndOfTheRangeWithoutWrapping) {
    for (const FarMove& c : farMoves) {
        SCOPED_TRACE(c.name);
        const xcb_window_t window = Open({.NetWmName = c.name, .X = 300, .Y = 300});
        WindowPlacement now;
        const auto corner = [&] {
            return services_.GetWindowPlacement(window, now)
                       ? std::pair(now.rcNormalPosition.Left, now.rcNormalPosition.Top)
                       : std::pair(-1, -1);
        };
        ASSERT_TRUE(WaitUntil([&] { return corner() == std::pair(300, 300); }))
            << "the window manager did not put the window where it asked: "
            << now.rcNormalPosition.Left << "," << now.rcNormalPosition.Top;

        ASSERT_TRUE(services_.MoveWindow(window, c.left, c.top));
        // The window manager may keep part of the window on screen, but on the side it was
        // sent to.
        EXPECT_TRUE(WaitUntil([&] { return corner() != std::pair(300, 300); }))
            << "the window did not move";
        EXPECT_EQ(Sign(now.rcNormalPosition.Left - 300), c.leftSign)
            << "left " << now.rcNormalPosition.Left;
        EXPECT_EQ(Sign(now.rcNormalPosition.Top - 300), c.topSign)
            << "top " << now.rcNormalPosition.Top;
        desktop_.Destroy(window);
    }
}

} // namespace
} // namespace kleevo::test
