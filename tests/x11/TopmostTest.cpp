#include "tests/support/DesktopFixture.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

namespace kleevo::test {
namespace {

using TopmostTest = DesktopTest;

// Read back with xprop, the way a user would check it.
bool XpropShowsAbove(xcb_window_t window) {
    return RunCommand("xprop -id " + Hex(window) + " _NET_WM_STATE").find("_NET_WM_STATE_ABOVE") !=
           std::string::npos;
}

TEST_F(TopmostTest, PutsTheWindowAboveOthersWithoutMovingIt) {
    const xcb_window_t note = Open({.NetWmName = "note", .X = 50, .Y = 60});
    const xcb_window_t other = Open({.NetWmName = "other", .X = 80, .Y = 90});
    WindowPlacement before;
    ASSERT_TRUE(services_.GetWindowPlacement(note, before));
    ASSERT_FALSE(XpropShowsAbove(note));

    services_.SetTopmost(note);
    EXPECT_TRUE(WaitUntil([&] { return XpropShowsAbove(note); }));

    // Once above, it stays above a window the user brings to the front.
    RunCommand("wmctrl -i -a " + Hex(other));
    EXPECT_TRUE(WaitUntil([&] {
        const auto stacking = desktop_.Property32(desktop_.Root(), "_NET_CLIENT_LIST_STACKING");
        const auto noteAt = std::ranges::find(stacking, note);
        const auto otherAt = std::ranges::find(stacking, other);
        return noteAt != stacking.end() && otherAt != stacking.end() && noteAt > otherAt &&
               desktop_.Property32(desktop_.Root(), "_NET_ACTIVE_WINDOW") ==
                   std::vector<std::uint32_t>{other};
    }));

    WindowPlacement after;
    ASSERT_TRUE(services_.GetWindowPlacement(note, after));
    EXPECT_EQ(after.rcNormalPosition, before.rcNormalPosition);
    EXPECT_EQ(after.showCmd, ShowNormal);
}

// A window put in the band while hidden is mapped into it (the dialog the star opens over the
// note): with nothing to raise it afterwards, it stays where the window manager first put it.
TEST_F(TopmostTest, AHiddenWindowIsShownInTheBand) {
    const xcb_window_t note = Open({.NetWmName = "note"});
    services_.SetTopmost(note);
    ASSERT_TRUE(WaitUntil([&] { return XpropShowsAbove(note); }));
    const xcb_window_t dialog = desktop_.Create({.NetWmName = "dialog", .Mapped = false});
    desktop_.Sync();

    services_.SetTopmost(dialog);
    xcb_map_window(desktop_.Connection(), dialog);
    ASSERT_TRUE(desktop_.WaitManaged(std::array{dialog}));
    std::vector<std::uint32_t> stacking;
    ASSERT_TRUE(WaitUntil([&] {
        stacking = desktop_.Property32(desktop_.Root(), "_NET_CLIENT_LIST_STACKING");
        return std::ranges::find(stacking, dialog) != stacking.end();
    }));
    EXPECT_GT(std::ranges::find(stacking, dialog), std::ranges::find(stacking, note))
        << "mapped below the window in the band";
    EXPECT_TRUE(XpropShowsAbove(dialog));
}

// The window manager rewrites _NET_WM_STATE at every request, even one that changes nothing, and
// the toolkit reads the property back at every write: a window in the band must be left alone,
// and one taken out of it put back.
TEST_F(TopmostTest, AsksOnlyWhileTheWindowIsOutOfTheBand) {
    const xcb_window_t note = Open({.NetWmName = "note"});
    // As the program's event loop would: read what arrived, then ask.
    const auto tick = [&] {
        services_.DispatchEvents();
        services_.SetTopmost(note);
    };
    ASSERT_TRUE(WaitUntil([&] {
        tick();
        return XpropShowsAbove(note);
    }));
    // The services see the window manager's answer before the next ask.
    desktop_.Sync();
    std::string title;
    services_.GetWindowText(note, title);
    tick();

    xcb_connection_t* spy = desktop_.Connection();
    const std::uint32_t propertyChanges = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(spy, note, XCB_CW_EVENT_MASK, &propertyChanges);
    desktop_.Sync();
    for (int i = 0; i < 20; ++i) {
        tick();
    }
    // A change of our own after the asks: the window manager handles requests in order, so
    // every write the asks brought comes before the one this brings.
    RunCommand("wmctrl -i -r " + Hex(note) + " -b add,skip_pager");
    const xcb_atom_t netWmState = desktop_.Atom("_NET_WM_STATE");
    int writes = 0;
    const auto countWrites = [&] {
        while (xcb_generic_event_t* event = xcb_poll_for_event(spy)) {
            const auto* e = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            writes += (event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY && e->atom == netWmState;
            std::free(event);
        }
    };
    ASSERT_TRUE(WaitUntil([&] {
        countWrites();
        return desktop_.HasNetWmState(note, "_NET_WM_STATE_SKIP_PAGER");
    }));
    countWrites();
    EXPECT_EQ(writes, 1) << "the window manager was asked again for a window in the band";

    RunCommand("wmctrl -i -r " + Hex(note) + " -b remove,above");
    ASSERT_TRUE(WaitUntil([&] { return !XpropShowsAbove(note); }));
    EXPECT_TRUE(WaitUntil([&] {
        tick();
        return XpropShowsAbove(note);
    })) << "not put back in the band";
}

// A window manager may reset a shown window's state long after the show (KWin does when it takes
// in a hide only then): the program's own window gets its taskbar and pager marks back at the
// next tick, as it gets the band back.
TEST_F(TopmostTest, AMarkedWindowGetsItsMarksBackWhenTheWindowManagerDropsThem) {
    const xcb_window_t note = Open({.NetWmName = "note"});
    services_.MarkOwnWindow(note, OwnWindowRole::Note);
    const auto tick = [&] {
        services_.DispatchEvents();
        services_.SetTopmost(note);
    };
    const auto marked = [&] {
        return desktop_.HasNetWmState(note, "_NET_WM_STATE_SKIP_TASKBAR") &&
               desktop_.HasNetWmState(note, "_NET_WM_STATE_SKIP_PAGER");
    };
    ASSERT_TRUE(WaitUntil([&] {
        tick();
        return XpropShowsAbove(note) && marked();
    }));
    RunCommand("wmctrl -i -r " + Hex(note) + " -b remove,skip_taskbar,skip_pager");
    ASSERT_TRUE(WaitUntil([&] { return !marked(); })) << "openbox kept the marks";
    EXPECT_TRUE(WaitUntil([&] {
        tick();
        return marked();
    })) << "the marks were not asked for again";
    EXPECT_TRUE(XpropShowsAbove(note));
}

} // namespace
} // namespace kleevo::test
