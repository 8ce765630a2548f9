#include "DesktopFixture.h"

#include <utility>

namespace kleevo::testkit {
namespace {

// X carries window positions in 16 bits. A note asked to go further than that (a target near
// the far end of that range and an offset of up to 2,184 pixels beyond it) must stop at the end
// of the range, not wrap round to the other side of the screen.
struct FarMove {
    const char* name;
    std::int32_t left, top;
    int leftSign, topSign; // where the window must end up, relative to its start
};

void PrintTo(const FarMove& c, std::ostream* out) {
    *out << c.name;
}

const FarMove farMoves[] = {
    {"FarLeft", -40000, 300, -1, 0},
    {"FarRight", 40000, 300, 1, 0},
    {"FarUp", 300, -40000, 0, -1},
    {"FarDown", 300, 40000, 0, 1},
};

class FarMoveTest : public DesktopTest, public ::testing::WithParamInterface<FarMove> {};

int Sign(std::int32_t value) {
    return (value > 0) - (value < 0);
}

TEST_P(FarMoveTest, StopsAtTheEndOfTheRangeWithoutWrapping) {
    const FarMove& c = GetParam();
    const xcb_window_t window = Open({.netWmName = "far", .x = 300, .y = 300});
    WindowPlacement now;
    const auto corner = [&] {
        return services.GetWindowPlacement(window, now)
                   ? std::pair(now.rcNormalPosition.Left, now.rcNormalPosition.Top)
                   : std::pair(-1, -1);
    };
    ASSERT_TRUE(WaitUntil([&] { return corner() == std::pair(300, 300); }))
        << "the window manager did not put the window where it asked: " << now.rcNormalPosition.Left
        << "," << now.rcNormalPosition.Top;

    ASSERT_TRUE(services.MoveWindow(window, c.left, c.top));
    // The window manager may keep part of the window on screen, but on the side it was sent to.
    EXPECT_TRUE(WaitUntil([&] { return corner() != std::pair(300, 300); }))
        << "the window did not move";
    EXPECT_EQ(Sign(now.rcNormalPosition.Left - 300), c.leftSign)
        << "left " << now.rcNormalPosition.Left;
    EXPECT_EQ(Sign(now.rcNormalPosition.Top - 300), c.topSign)
        << "top " << now.rcNormalPosition.Top;
}

INSTANTIATE_TEST_SUITE_P(Moves, FarMoveTest, ::testing::ValuesIn(farMoves),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kleevo::testkit
