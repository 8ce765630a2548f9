// Other programs write whatever they like into their own windows' properties and the root's:
// frame extents no frame can have, window states of megabytes, client lists that name one
// window hundreds of times or name no windows at all. What the window services read of that
// stays sane and costs what a sane desktop costs.

#include "tests/support/DesktopFixture.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <numeric>
#include <string>
#include <vector>

namespace kleevo::test {
namespace {

using HostileDesktopTest = DesktopTest;

// The placement of every listed window, read while listing, as the dialog reads it.
std::vector<std::pair<WindowHandle, WindowPlacement>> ListPlacements(WindowServices& services) {
    std::vector<std::pair<WindowHandle, WindowPlacement>> listed;
    services.EnumWindows([&](WindowHandle window) {
        WindowPlacement placement;
        services.GetWindowPlacement(window, placement);
        listed.emplace_back(window, placement);
        return true;
    });
    return listed;
}

struct ExtentsCase {
    const char* name;
    std::vector<std::uint32_t> extents; // left, right, top, bottom
    bool framed;                        // read as the frame they say, else as no frame
};

// clang-format off
const ExtentsCase extentsCases[] = {
    {"two_to_the_31st", {1u << 31, 1u << 31, 1u << 31, 1u << 31}, false},
    {"all_bits", {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}, false},
    {"largest_signed", {0x7FFFFFFF, 0, 0x7FFFFFFF, 0}, false},
    {"one_side_wider_than_the_screen", {0, 100000, 0, 0}, false},
    {"too_few_values", {5, 5}, false},
    // A frame a program claims for itself is believed as long as one could be that size.
    {"plausible", {3, 4, 25, 6}, true},
};
// clang-format on

TEST_F(HostileDesktopTest, FrameExtentsNoFrameCanHaveReadAsNoFrame) {
    for (const ExtentsCase& c : extentsCases) {
        SCOPED_TRACE(c.name);
        const xcb_window_t window = Open({.NetWmName = c.name, .X = 217, .Y = 130});
        desktop_.SetProperty32(window, "_NET_FRAME_EXTENTS", "CARDINAL", c.extents);
        const auto client = XwininfoRect(window);
        ASSERT_TRUE(client);
        PixelRect expected = *client;
        if (c.framed) {
            expected = {client->Left - static_cast<std::int32_t>(c.extents[0]),
                        client->Top - static_cast<std::int32_t>(c.extents[2]),
                        client->Right + static_cast<std::int32_t>(c.extents[1]),
                        client->Bottom + static_cast<std::int32_t>(c.extents[3])};
        }

        // Any listed window: every window's placement is read at the star.
        bool listed = false;
        for (const auto& [handle, placement] : ListPlacements(services_)) {
            if (handle == static_cast<WindowHandle>(window)) {
                listed = true;
                EXPECT_EQ(placement.rcNormalPosition, expected) << "in the listing";
            }
        }
        EXPECT_TRUE(listed);

        // The target, read through its watch as every follow tick reads it.
        services_.WatchWindow(static_cast<WindowHandle>(window), [] {});
        for (int tick = 0; tick < 2; ++tick) {
            WindowPlacement placement;
            ASSERT_TRUE(services_.GetWindowPlacement(static_cast<WindowHandle>(window), placement));
            EXPECT_EQ(placement.rcNormalPosition, expected) << "followed, tick " << tick;
        }
        services_.WatchWindow(0, {});
        desktop_.Destroy(window);
    }
}

// A window state of a million atoms, four megabytes, with the one that matters first.
std::vector<std::uint32_t> HugeState(TestDesktop& desktop) {
    std::vector<std::uint32_t> atoms(1 << 20, desktop.Atom("_NET_WM_STATE_STICKY"));
    atoms[0] = desktop.Atom("_NET_WM_STATE_HIDDEN");
    return atoms;
}

constexpr std::uint64_t SaneWindowBytes = 4096; // a title, a state and a frame, generously

TEST_F(HostileDesktopTest, AHugeWindowStateCostsWhatASmallOneDoes) {
    const xcb_window_t window = Open({.NetWmName = "huge state"});
    desktop_.SetProperty32(window, "_NET_WM_STATE", "ATOM", HugeState(desktop_));
    const auto handle = static_cast<WindowHandle>(window);

    const std::uint64_t beforeListing = services_.PropertyBytesRead();
    const auto listed = ListPlacements(services_);
    const std::uint64_t listingBytes = services_.PropertyBytesRead() - beforeListing;
    EXPECT_LE(listingBytes, SaneWindowBytes * (listed.size() + 1));

    // Every follow tick reads it afresh while the state keeps changing.
    services_.WatchWindow(handle, [] {});
    constexpr int ticks = 10;
    const std::uint64_t beforeTicks = services_.PropertyBytesRead();
    for (int tick = 0; tick < ticks; ++tick) {
        desktop_.SetProperty32(window, "_NET_WM_STATE", "ATOM", HugeState(desktop_));
        services_.DispatchEvents();
        WindowPlacement placement;
        ASSERT_TRUE(services_.GetWindowPlacement(handle, placement));
        EXPECT_EQ(placement.showCmd, ShowMinimized) << "the state is still read";
    }
    EXPECT_LE(services_.PropertyBytesRead() - beforeTicks, SaneWindowBytes * ticks);
    services_.WatchWindow(0, {});
}

// Writes the root's client list as a hostile client would, and puts the window manager's back
// afterwards.
class ClientListOverride {
public:
    ClientListOverride(TestDesktop& desktop, const std::vector<std::uint32_t>& list)
        : desktop_(desktop), saved_(desktop.ClientList()) {
        desktop_.SetProperty32(desktop_.Root(), "_NET_CLIENT_LIST", "WINDOW", list);
    }
    ~ClientListOverride() {
        desktop_.SetProperty32(desktop_.Root(), "_NET_CLIENT_LIST", "WINDOW", saved_);
    }
    ClientListOverride(const ClientListOverride&) = delete;
    ClientListOverride& operator=(const ClientListOverride&) = delete;

private:
    TestDesktop& desktop_;
    std::vector<std::uint32_t> saved_;
};

struct ClientListCase {
    const char* name;
    // Given the two real windows: the list a hostile client writes.
    std::vector<std::uint32_t> (*list)(xcb_window_t first, xcb_window_t second);
};

// Ids that the X server hands to no client: a resource base far above any test's connection.
constexpr std::uint32_t NoWindowBase = 0x1F000000;

const ClientListCase clientListCases[] = {
    {"one_window_named_500_times",
     [](xcb_window_t first, xcb_window_t second) {
         std::vector<std::uint32_t> list(500, first);
         list.push_back(second);
         return list;
     }},
    {"a_million_ids_that_are_no_windows",
     [](xcb_window_t first, xcb_window_t second) {
         std::vector<std::uint32_t> list(1'000'000);
         std::iota(list.begin(), list.end(), NoWindowBase);
         list.front() = first;
         list[1] = second;
         return list;
     }},
    {"ids_no_window_can_have",
     [](xcb_window_t first, xcb_window_t second) {
         return std::vector<std::uint32_t>{0, first, 0xFFFFFFFF, 0xE0000001, second, 0x80000000};
     }},
};

TEST_F(HostileDesktopTest, ClientListsAreAskedAboutOnceAndWithinTheCount) {
    const xcb_window_t first = Open({.NetWmName = "first of the list"});
    const xcb_window_t second = Open({.NetWmName = "second of the list"});
    desktop_.SetProperty32(first, "_NET_WM_STATE", "ATOM", HugeState(desktop_));
    // Two requests a window (its title and its process), a few for the list itself, and at most
    // one for each other id, up to the cap.
    constexpr std::uint64_t perWindow = 2;
    constexpr std::uint64_t listCost = 8;
    constexpr std::uint64_t listedAtMost = MaxWindowCount;

    for (const ClientListCase& c : clientListCases) {
        SCOPED_TRACE(c.name);
        const auto list = c.list(first, second);
        const ClientListOverride hostile(desktop_, list);
        std::uint64_t distinctIds = 0;
        for (const std::uint32_t id : list) {
            distinctIds += id != first && id != second && id != 0 && (id & 0xE0000000) == 0;
        }
        const std::uint64_t asked = std::min(distinctIds + 2, listedAtMost);

        const std::uint64_t requests = services_.RequestsSent();
        const std::uint64_t bytes = services_.PropertyBytesRead();
        const auto listed = ListWindows(services_);
        EXPECT_EQ(listed, (std::vector<WindowHandle>{static_cast<WindowHandle>(first),
                                                     static_cast<WindowHandle>(second)}));
        EXPECT_LE(services_.RequestsSent() - requests, asked + perWindow * 2 + listCost);
        EXPECT_LE(services_.PropertyBytesRead() - bytes,
                  SaneWindowBytes * 2 + 4 * (listedAtMost + 1));
    }
}

// Another client may send any event to any window (SendEvent) and name in it whatever window it
// likes: made-up ends, unmaps and moves of the watched window, sent to its frame, where whoever
// listens for the frame's children hears them, or to the window itself. None of them is
// reported or changes the placement, and the window's real end still is. Those sent to the
// window itself go to a window that no window manager holds: openbox believes them, and lets a
// window it manages go.
struct MadeUpEvent {
    const char* name;
    std::uint8_t type;
    bool toFrame; // sent to the frame (naming the window), else to the window itself
    int count = 1;
};

const MadeUpEvent madeUpEvents[] = {
    {"destroyed", XCB_DESTROY_NOTIFY, false},
    {"destroyed_to_frame", XCB_DESTROY_NOTIFY, true},
    {"unmapped", XCB_UNMAP_NOTIFY, false},
    {"unmapped_to_frame", XCB_UNMAP_NOTIFY, true},
    {"reparented", XCB_REPARENT_NOTIFY, false},
    {"flood_of_moves", XCB_CONFIGURE_NOTIFY, false, 100'000},
    {"flood_of_moves_to_frame", XCB_CONFIGURE_NOTIFY, true, 100'000},
    {"state_changed", XCB_PROPERTY_NOTIFY, false},
};

TEST_F(HostileDesktopTest, MadeUpEventsAreNotBelieved) {
    for (const MadeUpEvent& c : madeUpEvents) {
        SCOPED_TRACE(c.name);
        const WindowSpec wanted{.NetWmName = c.name, .X = 217, .Y = 130, .Mapped = c.toFrame};
        const xcb_window_t window = c.toFrame ? Open(wanted) : desktop_.Create(wanted);
        desktop_.Sync();
        const auto handle = static_cast<WindowHandle>(window);
        int reports = 0;
        services_.WatchWindow(handle, [&] { ++reports; });
        WindowPlacement before;
        ASSERT_TRUE(services_.GetWindowPlacement(handle, before));
        services_.DispatchEvents();
        reports = 0;

        const xcb_window_t frame = desktop_.TopLevelAncestor(window);
        const xcb_window_t destination = c.toFrame ? frame : window;
        // The five structure events share the layout of their first fields: event, window.
        xcb_configure_notify_event_t event{};
        event.response_type = c.type;
        event.event = destination;
        event.window = window;
        event.x = -30000;
        event.y = 30000;
        event.width = 1;
        event.height = 1;
        if (c.type == XCB_PROPERTY_NOTIFY) {
            auto* property = reinterpret_cast<xcb_property_notify_event_t*>(&event);
            *property = {};
            property->response_type = XCB_PROPERTY_NOTIFY;
            property->window = window;
            property->atom = desktop_.Atom("_NET_WM_STATE");
        }
        const std::uint32_t mask = c.type == XCB_PROPERTY_NOTIFY
                                       ? XCB_EVENT_MASK_PROPERTY_CHANGE
                                       : XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        for (int i = 0; i < c.count; ++i) {
            xcb_send_event(desktop_.Connection(), 0, destination, mask,
                           reinterpret_cast<const char*>(&event));
        }
        desktop_.Sync();
        // A title read waits behind all of them, and the dispatch takes what it brought in.
        std::string title;
        services_.GetWindowText(handle, title);
        services_.DispatchEvents();
        EXPECT_EQ(reports, 0) << "a made-up event was reported";
        WindowPlacement after;
        EXPECT_TRUE(services_.GetWindowPlacement(handle, after)) << "a made-up end was believed";
        EXPECT_EQ(after.rcNormalPosition, before.rcNormalPosition) << "made-up moves are not moves";
        EXPECT_EQ(after.showCmd, before.showCmd);

        // Reported once a flood is over.
        desktop_.Destroy(window);
        EXPECT_TRUE(WaitUntil([&] {
            services_.DispatchEvents();
            return reports >= 1;
        })) << "the real end was not reported";
        EXPECT_FALSE(services_.GetWindowPlacement(handle, after)) << "the real end was not believed";
        services_.WatchWindow(0, {});
    }
}

// Read as they come, a few at a time, 100,000 events a second would keep the event loop busy: a
// flood makes it leave the socket for a while, so that one read takes what came meanwhile. The
// desktop's own few events at a time never do, and the pause ends with the flood.
TEST_F(HostileDesktopTest, AFloodPausesTheReadsAndADesktopsOwnEventsDoNot) {
    const xcb_window_t window = Open({.NetWmName = "paused", .X = 217, .Y = 130});
    int reports = 0;
    services_.WatchWindow(static_cast<WindowHandle>(window), [&] { ++reports; });
    const auto readUntil = [&](const std::function<bool()>& done) {
        return WaitUntil([&] {
            services_.DispatchEvents();
            return done();
        });
    };
    const auto paused = [&] { return services_.ReadPause().count() > 0; };

    RunCommand("xdotool windowmove --sync " + Hex(window) + " 300 200");
    EXPECT_TRUE(readUntil([&] { return reports > 0; }));
    EXPECT_FALSE(paused()) << "a move paused the reads";

    xcb_configure_notify_event_t event{};
    event.response_type = XCB_CONFIGURE_NOTIFY;
    event.event = window;
    event.window = window;
    for (int i = 0; i < 20'000; ++i) {
        xcb_send_event(desktop_.Connection(), 0, window, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
    }
    desktop_.Sync();
    EXPECT_TRUE(readUntil(paused)) << "the flood did not pause the reads";

    reports = 0;
    RunCommand("xdotool windowmove --sync " + Hex(window) + " 420 260");
    EXPECT_TRUE(readUntil([&] { return reports > 0 && !paused(); }))
        << "the pause outlived the flood, or the move after it was not reported";
    services_.WatchWindow(0, {});
}

// Properties of the wrong type or format, or holding garbage, as any client may write them on
// its own window: read as absent, never as something else.
struct OddProperty {
    const char* name;
    const char* property;
    const char* type;
    std::uint8_t format;
    std::string bytes;
};

std::string Words(std::initializer_list<std::uint32_t> values) {
    std::string bytes;
    for (const std::uint32_t v : values) {
        bytes.append(reinterpret_cast<const char*>(&v), 4);
    }
    return bytes;
}

const OddProperty oddProperties[] = {
    {"title_of_format_32", "_NET_WM_NAME", "UTF8_STRING", 32, Words({0x6C6C6568, 0x0000006F})},
    {"title_of_format_16", "_NET_WM_NAME", "UTF8_STRING", 16, "h\0e\0l\0"},
    {"wm_name_of_format_32", "WM_NAME", "STRING", 32, Words({0x41414141})},
    {"extents_as_text", "_NET_FRAME_EXTENTS", "STRING", 8, "1,1,20,5"},
    {"extents_of_type_atom", "_NET_FRAME_EXTENTS", "ATOM", 32, Words({1, 1, 20, 5})},
    {"extents_of_format_16", "_NET_FRAME_EXTENTS", "CARDINAL", 16, std::string(8, '\x05')},
    {"state_of_format_8", "_NET_WM_STATE", "ATOM", 8, "HIDDEN"},
    {"state_of_atoms_that_do_not_exist", "_NET_WM_STATE", "ATOM", 32,
     Words({0xFFFFFFFF, 0, 0x7FFFFFFF})},
    {"wm_state_of_garbage", "WM_STATE", "WM_STATE", 32, Words({12345, 0xFFFFFFFF})},
    {"wm_state_of_format_8", "WM_STATE", "WM_STATE", 8, "\x03"},
    {"wm_state_empty", "WM_STATE", "WM_STATE", 32, ""},
};

TEST_F(HostileDesktopTest, PropertiesOfTheWrongTypeOrFormatReadAsAbsent) {
    for (const OddProperty& c : oddProperties) {
        SCOPED_TRACE(c.name);
        const xcb_window_t window = Open({.WmName = "odd", .X = 217, .Y = 130});
        const auto handle = static_cast<WindowHandle>(window);
        const std::string property = c.property;
        if (property == "_NET_FRAME_EXTENTS") {
            desktop_.DeleteProperty(window, "_NET_FRAME_EXTENTS");
        }
        desktop_.SetPropertyRaw(window, c.property, c.type, c.format, c.bytes);
        const auto client = XwininfoRect(window);
        ASSERT_TRUE(client);

        std::string title;
        const int length = services_.GetWindowText(handle, title);
        if (property == "_NET_WM_NAME" || property == "WM_NAME") {
            // _NET_WM_NAME absent: WM_NAME; WM_NAME unreadable too: untitled.
            EXPECT_EQ(title, property == "_NET_WM_NAME" ? "odd" : "");
        } else {
            EXPECT_EQ(title, "odd");
        }
        EXPECT_EQ(length, static_cast<int>(title.size()));

        WindowPlacement placement;
        ASSERT_TRUE(services_.GetWindowPlacement(handle, placement));
        EXPECT_EQ(placement.showCmd, ShowNormal);
        if (property == "_NET_FRAME_EXTENTS") {
            EXPECT_EQ(placement.rcNormalPosition, *client) << "no frame";
        }
        // Listed all the same, with the same reading.
        const auto listed = ListWindows(services_);
        EXPECT_NE(std::find(listed.begin(), listed.end(), handle), listed.end());
        desktop_.Destroy(window);
    }
}

} // namespace
} // namespace kleevo::test
