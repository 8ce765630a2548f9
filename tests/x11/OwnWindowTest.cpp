#include "tests/support/DesktopFixture.h"

#include <xcb/xcb_ewmh.h>
#include <xcb/xcb_icccm.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kleevo::test {
namespace {

std::string ThisHost() {
    std::array<char, 256> name{};
    gethostname(name.data(), name.size() - 1);
    return name.data();
}

struct OwnerCase {
    const char* name;
    std::optional<std::uint32_t> pid; // _NET_WM_PID
    std::optional<std::string> host;  // WM_CLIENT_MACHINE
    bool own;
};

void PrintTo(const OwnerCase& c, std::ostream* out) {
    *out << c.name;
}

const std::uint32_t thisPid = static_cast<std::uint32_t>(getpid());

const OwnerCase ownerCases[] = {
    {"this_process_on_this_host", thisPid, ThisHost(), true},
    {"this_process_naming_no_host", thisPid, std::nullopt, true},
    // The same number on another machine is another process.
    {"this_process_id_on_another_host", thisPid, "elsewhere.invalid", false},
    {"another_process", thisPid + 1, ThisHost(), false},
    {"no_process_named", std::nullopt, std::nullopt, false},
};

class OwnWindowTest : public DesktopTest, public ::testing::WithParamInterface<OwnerCase> {};

// The windows the test desktop makes come from a connection the services were never told of,
// so only the process they name can make them the program's own: in a listing and outside one.
TEST_P(OwnWindowTest, AWindowNamingThisProcessIsTheProgramsOwn) {
    const OwnerCase& c = GetParam();
    const xcb_window_t window = Open({.NetWmName = "Kleevo"});
    if (c.pid)
        desktop_.SetProperty32(window, "_NET_WM_PID", "CARDINAL", std::array{*c.pid});
    if (c.host)
        desktop_.SetPropertyRaw(window, "WM_CLIENT_MACHINE", "STRING", 8, *c.host);
    desktop_.Sync();
    const auto handle = static_cast<WindowHandle>(window);

    EXPECT_EQ(services_.IsProgramsOwnWindow(handle), c.own);
    std::optional<bool> listed;
    services_.EnumWindows([&](WindowHandle visited) {
        if (visited == handle)
            listed = services_.IsProgramsOwnWindow(visited);
        return true;
    });
    ASSERT_TRUE(listed.has_value()) << "the window was not listed";
    EXPECT_EQ(*listed, c.own);
}

INSTANTIATE_TEST_SUITE_P(Owners, OwnWindowTest, ::testing::ValuesIn(ownerCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The toolkit names none of the windows it makes for itself by process: once one of its
// windows is known as the program's own, every window of its connection is, and the windows of
// any other connection are not. A window that is gone is nobody's.
TEST_F(DesktopTest, EveryWindowOfAConnectionTheProgramMadeAWindowOnIsItsOwn) {
    const xcb_window_t note = Open({.NetWmName = ""});
    const xcb_window_t popup = Open({.NetWmName = "Kleevo"});
    TestDesktop other;
    const xcb_window_t foreign = other.Create({.NetWmName = "Kleevo"});
    ASSERT_TRUE(other.WaitManaged(std::array{foreign}));
    EXPECT_FALSE(services_.IsProgramsOwnWindow(static_cast<WindowHandle>(popup)));

    services_.PrepareOwnWindow(static_cast<WindowHandle>(note));
    EXPECT_TRUE(services_.IsProgramsOwnWindow(static_cast<WindowHandle>(popup)));
    EXPECT_FALSE(services_.IsProgramsOwnWindow(static_cast<WindowHandle>(foreign)));
    std::vector<WindowHandle> own;
    services_.EnumWindows([&](WindowHandle visited) {
        if (services_.IsProgramsOwnWindow(visited))
            own.push_back(visited);
        return true;
    });
    std::sort(own.begin(), own.end());
    EXPECT_EQ(own, (std::vector<WindowHandle>{static_cast<WindowHandle>(std::min(note, popup)),
                                              static_cast<WindowHandle>(std::max(note, popup))}));

    desktop_.Destroy(popup);
    desktop_.Sync();
    EXPECT_FALSE(services_.IsProgramsOwnWindow(static_cast<WindowHandle>(popup)));
}

// The taskbar and pager marks on a window of ours, the test standing in for the window manager (in
// a session that has none): the state is written by the program only where no window manager has
// the window, and asked for where one has it. A minimized window is unmapped as a withdrawn one
// is, but its state is the window manager's, which may be taking _NET_WM_STATE_HIDDEN off it at
// that very moment to restore it: a write of what was read before would put it back.
struct MarkCase {
    const char* name;
    bool mapped;
    std::optional<std::uint32_t> wmState; // none: never managed
    bool hidden;                          // _NET_WM_STATE_HIDDEN, as the window manager keeps it
    bool written;                         // else asked for
};

void PrintTo(const MarkCase& c, std::ostream* out) {
    *out << c.name;
}

const MarkCase markCases[] = {
    {"NeverManaged", false, std::nullopt, false, true},
    {"Withdrawn", false, XCB_ICCCM_WM_STATE_WITHDRAWN, false, true},
    {"Minimized", false, XCB_ICCCM_WM_STATE_ICONIC, true, false},
    {"Shown", true, XCB_ICCCM_WM_STATE_NORMAL, false, false},
};

class MarksUnderAStandInWindowManagerTest : public NoWindowManagerTest,
                                            public ::testing::WithParamInterface<MarkCase> {};

TEST_P(MarksUnderAStandInWindowManagerTest, MarksAreWrittenOnlyWhereNoWindowManagerHasTheWindow) {
    const MarkCase& c = GetParam();
    const xcb_window_t dialog = desktop_.Create({.NetWmName = "dialog", .Mapped = c.mapped});
    const xcb_atom_t netWmState = desktop_.Atom("_NET_WM_STATE");
    const xcb_atom_t hidden = desktop_.Atom("_NET_WM_STATE_HIDDEN");
    const xcb_atom_t skipTaskbar = desktop_.Atom("_NET_WM_STATE_SKIP_TASKBAR");
    const xcb_atom_t skipPager = desktop_.Atom("_NET_WM_STATE_SKIP_PAGER");
    // The toolkit's own state, and the window manager's where it has one.
    std::vector<std::uint32_t> before{desktop_.Atom("_NET_WM_STATE_ABOVE")};
    if (c.hidden)
        before.push_back(hidden);
    desktop_.SetProperty32(dialog, "_NET_WM_STATE", "ATOM", before);
    if (c.wmState)
        desktop_.SetWmState(dialog, *c.wmState);

    // The window manager's ears: requests come to the root, writes show on the window.
    xcb_connection_t* manager = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(manager), 0);
    const std::uint32_t rootMask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
    xcb_change_window_attributes(manager, desktop_.Root(), XCB_CW_EVENT_MASK, &rootMask);
    const std::uint32_t windowMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(manager, dialog, XCB_CW_EVENT_MASK, &windowMask);
    free(xcb_get_input_focus_reply(manager, xcb_get_input_focus(manager), nullptr));

    services_.MarkOwnWindow(static_cast<WindowHandle>(dialog), OwnWindowRole::Dialog);

    // Whatever the services did is in the manager's queue once a round trip of its own is back.
    free(xcb_get_input_focus_reply(manager, xcb_get_input_focus(manager), nullptr));
    int writes = 0;
    std::vector<std::vector<std::uint32_t>> requests;
    while (xcb_generic_event_t* event = xcb_poll_for_event(manager)) {
        const auto type = event->response_type & 0x7F;
        if (type == XCB_PROPERTY_NOTIFY) {
            writes +=
                reinterpret_cast<const xcb_property_notify_event_t*>(event)->atom == netWmState;
        } else if (type == XCB_CLIENT_MESSAGE) {
            const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
            if (message->type == netWmState && message->window == dialog)
                requests.emplace_back(message->data.data32, message->data.data32 + 3);
        }
        free(event);
    }
    xcb_disconnect(manager);

    if (c.written) {
        EXPECT_EQ(writes, 1);
        EXPECT_TRUE(requests.empty());
        std::vector<std::uint32_t> marked = before;
        marked.insert(marked.end(), {skipTaskbar, skipPager});
        EXPECT_EQ(desktop_.Property32(dialog, "_NET_WM_STATE"), marked);
    } else {
        EXPECT_EQ(writes, 0) << "the window manager's state was written over";
        EXPECT_EQ(desktop_.Property32(dialog, "_NET_WM_STATE"), before);
        EXPECT_EQ(requests, (std::vector<std::vector<std::uint32_t>>{
                                {XCB_EWMH_WM_STATE_ADD, skipTaskbar, skipPager}}));
    }
}

INSTANTIATE_TEST_SUITE_P(WindowStates, MarksUnderAStandInWindowManagerTest,
                         ::testing::ValuesIn(markCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kleevo::test
