#pragma once

// Keeps the program's own windows in the always-on-top band, asking the window manager only when
// a window is not known to be there already.

#include "platform/x11/EventRouter.h"
#include "platform/x11/XcbConnection.h"

#include <xcb/xcb.h>

#include <cstddef>
#include <vector>

namespace kleevo::x11 {

class TopmostBand {
public:
    TopmostBand(XcbConnection& connection, EventRouter& events);

    TopmostBand(const TopmostBand&) = delete;
    TopmostBand& operator=(const TopmostBand&) = delete;

    // Asks for _NET_WM_STATE_ABOVE unless the window is known to have it; a window no window
    // manager has yet (hidden, about to be shown) gets it in its property, one round trip more, so
    // that it is mapped into the band. From the first call on, the window's _NET_WM_STATE is
    // watched; after each change it is read once, one round trip.
    // The taskbar and pager marks too, for a window given them (KeepMarks): a window manager
    // may drop them well after the window is shown again.
    void Keep(xcb_window_t window);
    void KeepMarks(xcb_window_t window);

private:
    void Forget(xcb_window_t window);
    // The window's entry, made (and its events selected) at the first call.
    std::size_t Entry(xcb_window_t window);

    // Whether a window is known to be in the band still, and whether it has been asked for
    // since its state last changed.
    struct Standing {
        xcb_window_t Window = XCB_WINDOW_NONE;
        bool Known = false;
        bool Above = false;
        bool Marked = false;  // to carry _NET_WM_STATE_SKIP_TASKBAR and _SKIP_PAGER
        bool Skipped = false; // carries both
        bool Asked = false;
    };

    XcbConnection& connection_;
    EventRouter& events_;
    // A few windows at most (the note and its dialog), looked up at every follow tick: a short
    // list in one piece of memory.
    std::vector<Standing> windows_;
};

} // namespace kleevo::x11
