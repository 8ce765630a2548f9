#pragma once

// The desktop's top-level windows with their titles, fetched in batches for all of them at once.

#include "platform/WindowServices.h"
#include "platform/x11/OwnProcess.h"
#include "platform/x11/TitleText.h"
#include "platform/x11/XcbConnection.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace kleevo::x11 {

// The windows of a list another program wrote (the client list) worth asking about: in its
// order, each once, without ids no window can have, and no more than MaxWindowCount.
std::vector<xcb_window_t> ListableWindows(std::span<const std::uint32_t> ids);

// The client list of the window manager that runs now, as ListableWindows keeps it; empty when
// no EWMH window manager runs, or the one that wrote the list has gone. Two round trips.
std::optional<std::vector<xcb_window_t>> CurrentClientList(XcbConnection& connection);

struct WindowListSnapshot {
    struct Entry {
        DecodedTitle Title; // _NET_WM_NAME, else WM_NAME
        bool Own = false;   // one of the program's own windows (OwnProcess)
    };

    // The EWMH client list in its order; with no EWMH window manager running (decided anew on
    // every call, since one can die or start while we run), the root's children that carry
    // WM_STATE, bottom to top. A window that is gone by the time its details arrive is left out.
    // Where the windows stand is not read: the chooser shows titles, and the apply reads the
    // place of the one window chosen.
    //
    // Two requests a window (_NET_WM_NAME, _NET_WM_PID), three without a window manager
    // (WM_STATE too), in one batch; then, in a second batch, WM_NAME of the windows without a
    // UTF-8 title and WM_CLIENT_MACHINE of those that name this process's id.
    //
    // treeFirst: whether the root's children are asked for with the root's properties, on the
    // bet that no window manager runs, as none did at the last listing; set to what this one
    // found, for the next. Won, the bet saves the listing a round trip; lost, it costs the
    // children's list, four bytes a window, or without it the round trip.
    static WindowListSnapshot Take(XcbConnection& connection, OwnProcess& own, bool& treeFirst);

    // Null for a window the snapshot does not hold.
    const Entry* Find(WindowHandle window) const;

    std::vector<WindowHandle> Order;
    // How many windows were asked about, listed or not: what the listing cost.
    std::size_t Asked = 0;
    std::unordered_map<WindowHandle, Entry> Windows;
};

} // namespace kleevo::x11
