// The hints on our own windows, and the requests that carry them to the window manager.

#include "platform/x11/OwnWindowHints.h"

#include "platform/x11/PropertyTable.h"

#include <xcb/xcb_ewmh.h>
#include <xcb/xcb_icccm.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace kleevo::x11 {

namespace {

// The Motif window manager hints, which every common X11 window manager reads to decide which
// buttons to draw and which actions to allow.
constexpr std::uint32_t MotifHintsFunctions = 1u << 0;
constexpr std::uint32_t MotifHintsDecorations = 1u << 1;
constexpr std::uint32_t MotifFunctionResize = 1u << 1;
constexpr std::uint32_t MotifFunctionMove = 1u << 2;
constexpr std::uint32_t MotifDecorBorder = 1u << 1;
constexpr std::uint32_t MotifDecorTitle = 1u << 3;

// flags, functions, decorations, input mode, status. The note draws its own frame; the dialog
// gets a title bar to be moved by, and neither offers minimize, maximize or close (the dialog
// closes by its Apply only).
std::array<std::uint32_t, 5> MotifHintsFor(OwnWindowRole role) {
    if (role == OwnWindowRole::Note) {
        return {MotifHintsFunctions | MotifHintsDecorations,
                MotifFunctionMove | MotifFunctionResize, 0, 0, 0};
    }
    return {MotifHintsFunctions | MotifHintsDecorations, MotifFunctionMove,
            MotifDecorBorder | MotifDecorTitle, 0, 0};
}

// The toolkit offers WM_TAKE_FOCUS on every window it makes. On a window that takes no input,
// that makes it one that gives itself the focus (ICCCM's "globally active" input model), which a
// window manager offers the focus to on every map: the ones that prevent focus stealing refuse it
// and mark the note as asking for the user's attention instead, others make it the active window
// while the keyboard stays where it was. Without it, the note is a window that takes no input at
// all, which is what it is.

} // namespace

void OwnWindowHints::DropTakeFocus(xcb_window_t window, const xcb_get_property_reply_t* protocols) {
    const xcb_atom_t takeFocus = connection_.TakeFocusAtom();
    if (takeFocus == XCB_ATOM_NONE || protocols->type != XCB_ATOM_ATOM) {
        return;
    }
    const auto current = property::WmProtocols.Read(connection_, protocols);
    if (std::find(current.begin(), current.end(), takeFocus) == current.end()) {
        return;
    }
    std::vector<xcb_atom_t> kept;
    for (const xcb_atom_t atom : current) {
        if (atom != takeFocus) {
            kept.push_back(atom);
        }
    }
    xcb_change_property(connection_.Xcb(), XCB_PROP_MODE_REPLACE, window,
                        connection_.Ewmh()->WM_PROTOCOLS, XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(kept.size()), kept.data());
}

// The window manager names itself on its check window.
bool OwnWindowHints::WindowManagerIsKWin() {
    const auto check = connection_.TakeProperty(
        property::NetSupportingWmCheck.Request(connection_, connection_.Root()));
    const auto windows = property::NetSupportingWmCheck.Read(connection_, check.get());
    if (!windows || windows->empty()) {
        return false;
    }
    const auto name = connection_.TakeProperty(
        property::WindowManagerName.Request(connection_, (*windows)[0]));
    return name && property::WindowManagerName.Read(connection_, name.get()) == "KWin";
}

// The toolkit makes a tool window a utility window, as a palette is. KDE's window manager takes
// that type badly for both of ours; the other window managers keep them as the toolkit made them
// (GNOME's, for one, drops a transient dialog's skip-taskbar state).
// - It hides a program's utility windows while another program is active, which, beside a note
//   that never takes the focus, is nearly always: the dialog the user opened would vanish at the
//   first click elsewhere, and the star would not bring it back. The dialog is typed a dialog,
//   which it is.
// - It weighs every window it maps against its focus-stealing prevention, whatever its input
//   hints, and marks one it would not have activated as asking for the user's attention. The
//   note is mapped anew at every show, and a show follows what the user just did: restore its
//   window, come back to its desktop. KWin stamps the activation of that window itself, a
//   millisecond or two after the note's own time at times, and no time the note can carry wins
//   that race. A toolbar it maps without the check, and otherwise treats as the utility window
//   the note was: the same layer, above with the always-on-top state, out of taskbars and
//   switchers.
std::optional<xcb_atom_t> OwnWindowHints::KWinWindowType(OwnWindowRole role) {
    xcb_ewmh_connection_t* ewmh = connection_.Ewmh();
    if (!WindowManagerIsKWin()) {
        return std::nullopt;
    }
    return role == OwnWindowRole::Note ? ewmh->_NET_WM_WINDOW_TYPE_TOOLBAR
                                       : ewmh->_NET_WM_WINDOW_TYPE_DIALOG;
}

void OwnWindowHints::Mark(xcb_window_t window, OwnWindowRole role) {
    xcb_connection_t* xcb = connection_.Xcb();
    xcb_ewmh_connection_t* ewmh = connection_.Ewmh();
    std::optional<xcb_intern_atom_cookie_t> atomCookie;
    if (motifHints_ == XCB_ATOM_NONE) {
        constexpr std::string_view name = "_MOTIF_WM_HINTS";
        atomCookie = connection_.Sent(
            xcb_intern_atom(xcb, 0, static_cast<std::uint16_t>(name.size()), name.data()));
    }
    const auto managedCookie = property::WmState.Request(connection_, window);
    const auto stateCookie = property::NetWmState.Request(connection_, window);
    std::optional<xcb_get_property_cookie_t> protocolsCookie;
    if (role == OwnWindowRole::Note) {
        protocolsCookie = property::WmProtocols.Request(connection_, window);
    }
    if (atomCookie) {
        if (const auto atom = connection_.Take(&xcb_intern_atom_reply, *atomCookie)) {
            motifHints_ = atom->atom;
        }
    }
    const auto managed = connection_.TakeProperty(managedCookie);
    const auto state = connection_.TakeProperty(stateCookie);
    Reply<xcb_get_property_reply_t> protocols{nullptr, &std::free};
    if (protocolsCookie) {
        protocols = connection_.TakeProperty(*protocolsCookie);
    }
    if (!managed || !state) {
        return; // gone
    }
    if (protocols) {
        DropTakeFocus(window, protocols.get());
    }

    if (motifHints_ != XCB_ATOM_NONE) {
        const auto hints = MotifHintsFor(role);
        xcb_change_property(xcb, XCB_PROP_MODE_REPLACE, window, motifHints_, motifHints_, 32,
                            static_cast<std::uint32_t>(hints.size()), hints.data());
    }
    const std::array<xcb_atom_t, 2> skip{ewmh->_NET_WM_STATE_SKIP_TASKBAR,
                                         ewmh->_NET_WM_STATE_SKIP_PAGER};
    // Unmapped is not enough to write the state ourselves: a minimized window is unmapped too,
    // and the window manager, which owns its state, may be restoring it at this very moment. The
    // state read above, written back over the window manager's, would put back the
    // _NET_WM_STATE_HIDDEN that the restore had just taken off (KWin then showed the dialog
    // still marked minimized). Only WM_STATE says whether a window manager has the window.
    const auto wmState = property::WmState.Read(connection_, managed.get());
    if (!wmState || *wmState == XCB_ICCCM_WM_STATE_WITHDRAWN) {
        if (const auto type = KWinWindowType(role)) {
            xcb_change_property(xcb, XCB_PROP_MODE_REPLACE, window, ewmh->_NET_WM_WINDOW_TYPE,
                                XCB_ATOM_ATOM, 32, 1, &*type);
        }
        const auto current = property::NetWmState.Read(connection_, state.get());
        std::vector<xcb_atom_t> atoms(current.begin(), current.end());
        for (const xcb_atom_t atom : skip) {
            if (std::find(atoms.begin(), atoms.end(), atom) == atoms.end()) {
                atoms.push_back(atom);
            }
        }
        xcb_change_property(xcb, XCB_PROP_MODE_REPLACE, window, ewmh->_NET_WM_STATE, XCB_ATOM_ATOM,
                            32, static_cast<std::uint32_t>(atoms.size()), atoms.data());
    } else {
        xcb_ewmh_request_change_wm_state(ewmh, connection_.Screen(), window, XCB_EWMH_WM_STATE_ADD,
                                         skip[0], skip[1], XCB_EWMH_CLIENT_SOURCE_TYPE_NORMAL);
    }
    // Waited for: the toolkit maps the window on its own connection right after, and the window
    // manager reads the state when it takes the window.
    const auto sync = connection_.Sent(xcb_get_input_focus(xcb));
    connection_.Take(&xcb_get_input_focus_reply, sync);
}

void OwnWindowHints::SetDesktop(xcb_window_t window, std::uint32_t desktop) {
    xcb_ewmh_connection_t* ewmh = connection_.Ewmh();
    xcb_change_property(connection_.Xcb(), XCB_PROP_MODE_REPLACE, window, ewmh->_NET_WM_DESKTOP,
                        XCB_ATOM_CARDINAL, 32, 1, &desktop);
    xcb_ewmh_request_change_wm_desktop(ewmh, connection_.Screen(), window, desktop,
                                       XCB_EWMH_CLIENT_SOURCE_TYPE_NORMAL);
    // Flush, not sync: nothing waits on the move.
    connection_.Flush();
}

} // namespace kleevo::x11
