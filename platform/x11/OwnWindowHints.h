#pragma once

// What the window manager is told about the program's own windows: no taskbar, pager or switcher
// entry, no minimize or maximize action, and the desktop to be on.

#include "platform/WindowServices.h"
#include "platform/x11/XcbConnection.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>

namespace kleevo::x11 {

class OwnWindowHints {
public:
    explicit OwnWindowHints(XcbConnection& connection) : connection_(connection) {}

    OwnWindowHints(const OwnWindowHints&) = delete;
    OwnWindowHints& operator=(const OwnWindowHints&) = delete;

    // Sets _MOTIF_WM_HINTS for the role, and _NET_WM_STATE_SKIP_TASKBAR and _SKIP_PAGER: in the
    // property itself while no window manager has the window (no WM_STATE, or Withdrawn: the
    // toolkit keeps what it finds there when it writes the state at the next map), by request to
    // the window manager while it has it, mapped or minimized. For the note, also takes
    // WM_TAKE_FOCUS out of WM_PROTOCOLS: a window that never takes the focus offers none to take.
    // Under KDE's window manager, both are given a type of their own while no window manager has
    // them (two round trips more). Two round trips; written before it returns, so that a map asked
    // for afterwards on another connection finds the marks in place.
    void Mark(xcb_window_t window, OwnWindowRole role);

    // _NET_WM_DESKTOP: the property for the next map, and the request for a mapped window. No
    // round trip.
    void SetDesktop(xcb_window_t window, std::uint32_t desktop);

private:
    void DropTakeFocus(xcb_window_t window, const xcb_get_property_reply_t* protocols);
    // Two round trips each.
    bool WindowManagerIsKWin();
    // The type a window of the role is given under KDE's window manager; none elsewhere.
    std::optional<xcb_atom_t> KWinWindowType(OwnWindowRole role);

    XcbConnection& connection_;
    xcb_atom_t motifHints_ = XCB_ATOM_NONE;
};

} // namespace kleevo::x11
