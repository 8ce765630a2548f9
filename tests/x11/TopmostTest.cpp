#include "DesktopFixture.h"

#include <algorithm>

namespace kleevo::testkit {
namespace {

using TopmostTest = DesktopTest;

// Read back with xprop, the way a user would check it.
bool XpropShowsAbove(xcb_window_t window) {
    return RunCommand("xprop -id " + Hex(window) + " _NET_WM_STATE").find("_NET_WM_STATE_ABOVE") !=
           std::string::npos;
}

TEST_F(TopmostTest, PutsTheWindowAboveOthersWithoutMovingIt) {
    const xcb_window_t note = Open({.netWmName = "note", .x = 50, .y = 60});
    const xcb_window_t other = Open({.netWmName = "other", .x = 80, .y = 90});
    WindowPlacement before;
    ASSERT_TRUE(services.GetWindowPlacement(note, before));
    ASSERT_FALSE(XpropShowsAbove(note));

    services.SetTopmost(note);
    EXPECT_TRUE(WaitUntil([&] { return XpropShowsAbove(note); }));

    // Once above, it stays above a window the user brings to the front.
    RunCommand("wmctrl -i -a " + Hex(other));
    EXPECT_TRUE(WaitUntil([&] {
        const auto stacking = desktop.Property32(desktop.Root(), "_NET_CLIENT_LIST_STACKING");
        const auto noteAt = std::ranges::find(stacking, note);
        const auto otherAt = std::ranges::find(stacking, other);
        return noteAt != stacking.end() && otherAt != stacking.end() && noteAt > otherAt &&
               desktop.Property32(desktop.Root(), "_NET_ACTIVE_WINDOW") ==
                   std::vector<std::uint32_t>{other};
    }));

    WindowPlacement after;
    ASSERT_TRUE(services.GetWindowPlacement(note, after));
    EXPECT_EQ(after.rcNormalPosition, before.rcNormalPosition);
    EXPECT_EQ(after.showCmd, ShowNormal);
}

} // namespace
} // namespace kleevo::testkit
