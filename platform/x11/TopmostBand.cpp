// Which of our windows are known to be above the others, and the request for those that are not.

#include "platform/x11/TopmostBand.h"

#include "platform/x11/PropertyTable.h"

#include <xcb/xcb_ewmh.h>
#include <xcb/xcb_icccm.h>

#include <algorithm>

namespace kleevo::x11 {

namespace {

constexpr std::uint32_t OwnWindowEvents =
    XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;

} // namespace

TopmostBand::TopmostBand(XcbConnection& connection, EventRouter& events)
    : connection_(connection), events_(events) {
    // Any change of the state (the user taking the window out of the band, a hide) makes it
    // unknown again, as does a map, an unmap or the window's end.
    events_.OnStructure([this](const StructureEvent& event) {
        if (event.Type == StructureEvent::Kind::Map || event.Type == StructureEvent::Kind::Unmap ||
            event.Type == StructureEvent::Kind::Destroy) {
            Forget(event.Event);
        }
    });
    events_.OnProperty(connection_.Ewmh()->_NET_WM_STATE,
                       [this](xcb_window_t window) { Forget(window); });
}

void TopmostBand::Forget(xcb_window_t window) {
    for (Standing& standing : windows_) {
        if (standing.Window == window) {
            standing.Known = false;
            standing.Asked = false;
        }
    }
}

std::size_t TopmostBand::Entry(xcb_window_t window) {
    const auto found = std::find_if(windows_.begin(), windows_.end(),
                                    [window](const Standing& s) { return s.Window == window; });
    if (found != windows_.end()) {
        return static_cast<std::size_t>(found - windows_.begin());
    }
    windows_.push_back({window});
    connection_.SelectEvents(window, OwnWindowEvents);
    return windows_.size() - 1;
}

void TopmostBand::KeepMarks(xcb_window_t window) {
    Standing& standing = windows_[Entry(window)];
    standing.Marked = true;
    standing.Known = false;
}

void TopmostBand::Keep(xcb_window_t window) {
    // The window manager answers every request by writing _NET_WM_STATE anew, even when the
    // window is in the band already, and the toolkit reads the property back at each write: ten
    // requests a second were most of what an idle note cost. So the request goes out only when
    // the window is not known to have what it needs; then one read tells.
    const auto settled = [](const Standing& s) {
        return s.Asked || (s.Above && (!s.Marked || s.Skipped));
    };
    const auto found = std::find_if(windows_.begin(), windows_.end(),
                                    [window](const Standing& s) { return s.Window == window; });
    if (found != windows_.end() && found->Known && settled(*found)) {
        return;
    }
    const std::size_t index = Entry(window);
    xcb_ewmh_connection_t* ewmh = connection_.Ewmh();
    const auto stateCookie = property::NetWmState.Request(connection_, window);
    const auto managedCookie = property::WmState.Request(connection_, window);
    const auto reply = connection_.TakeProperty(stateCookie);
    const auto managed = connection_.TakeProperty(managedCookie);
    if (!reply || !managed) {
        windows_.erase(windows_.begin() + static_cast<std::ptrdiff_t>(index)); // gone: a
        return; // window made later may get its id
    }
    const auto states = property::NetWmState.Read(connection_, reply.get());
    const auto has = [&](xcb_atom_t atom) {
        return std::find(states.begin(), states.end(), atom) != states.end();
    };
    Standing& standing = windows_[index];
    standing.Above = has(ewmh->_NET_WM_STATE_ABOVE);
    standing.Skipped = has(ewmh->_NET_WM_STATE_SKIP_TASKBAR) && has(ewmh->_NET_WM_STATE_SKIP_PAGER);
    standing.Known = true;
    // Whatever arrived along with the reply is newer than the reading.
    events_.TakeQueued();
    if (settled(standing)) {
        return;
    }
    standing.Asked = true;
    const auto wmState = property::WmState.Read(connection_, managed.get());
    if (!wmState || *wmState == XCB_ICCCM_WM_STATE_WITHDRAWN) {
        // No window manager has the window (about to be shown, or none runs): it would ignore a
        // request, and the window is stacked where it belongs from its map only if the state is
        // in the property when the window manager takes it. The toolkit keeps what it finds
        // there when it writes the state at the map.
        std::vector<xcb_atom_t> atoms(states.begin(), states.end());
        std::vector<xcb_atom_t> wanted{ewmh->_NET_WM_STATE_ABOVE};
        if (standing.Marked) {
            wanted.insert(wanted.end(),
                          {ewmh->_NET_WM_STATE_SKIP_TASKBAR, ewmh->_NET_WM_STATE_SKIP_PAGER});
        }
        for (const xcb_atom_t atom : wanted) {
            if (!has(atom)) {
                atoms.push_back(atom);
            }
        }
        xcb_change_property(connection_.Xcb(), XCB_PROP_MODE_REPLACE, window, ewmh->_NET_WM_STATE,
                            XCB_ATOM_ATOM, 32, static_cast<std::uint32_t>(atoms.size()),
                            atoms.data());
        // Waited for: the toolkit may map the window on its own connection right after.
        connection_.Take(&xcb_get_input_focus_reply,
                         connection_.Sent(xcb_get_input_focus(connection_.Xcb())));
        return;
    }
    // EWMH wants a client message to the root for a mapped window; only the window manager may
    // write _NET_WM_STATE then. It is sent once until the state changes: a window manager
    // answers by writing the state, which makes it unknown again, as a map or an unmap does.
    if (!standing.Above) {
        xcb_ewmh_request_change_wm_state(ewmh, connection_.Screen(), window, XCB_EWMH_WM_STATE_ADD,
                                         ewmh->_NET_WM_STATE_ABOVE, XCB_ATOM_NONE,
                                         XCB_EWMH_CLIENT_SOURCE_TYPE_NORMAL);
    }
    // A window manager that takes in a hide only after the show that follows it (KWin, when
    // the hide came while it hid the window for another desktop) resets the state then, marks
    // and all, long after the show asked for them.
    if (standing.Marked && !standing.Skipped) {
        xcb_ewmh_request_change_wm_state(ewmh, connection_.Screen(), window, XCB_EWMH_WM_STATE_ADD,
                                         ewmh->_NET_WM_STATE_SKIP_TASKBAR,
                                         ewmh->_NET_WM_STATE_SKIP_PAGER,
                                         XCB_EWMH_CLIENT_SOURCE_TYPE_NORMAL);
    }
    // Flush, not sync: the request needs no reply, and a round trip on every follow tick would
    // be wasted.
    connection_.Flush();
}

} // namespace kleevo::x11
