// kleevo-x11-state-flips: a third client that flips another window between minimized and normal
// by rewriting its _NET_WM_STATE and WM_STATE, as fast as it can be told, behind the window
// manager's back. For the end-to-end test of a note whose target flickers.
//
//   kleevo-x11-state-flips WINDOW FLIPS [MICROSECONDS]
//   kleevo-x11-state-flips WINDOW iconic
//
// WINDOW in decimal or 0x hex; each flip writes both properties and waits MICROSECONDS (default
// 1000). Ends with the window shown as normal again. "iconic" marks the window minimized and
// leaves it mapped, as mutter marks the windows of a desktop the user leaves: WM_STATE Iconic,
// and _NET_WM_STATE_HIDDEN added to the states it has.

#include <xcb/xcb.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    const auto cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: kleevo-x11-state-flips WINDOW FLIPS [MICROSECONDS]\n"
                   "       kleevo-x11-state-flips WINDOW iconic\n",
                   stderr);
        return 2;
    }
    const auto window = static_cast<xcb_window_t>(std::strtoul(argv[1], nullptr, 0));
    const bool iconicOnly = std::strcmp(argv[2], "iconic") == 0;
    const long flips = iconicOnly ? 0 : std::strtol(argv[2], nullptr, 10);
    const auto pause =
        static_cast<useconds_t>(argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 1000);
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fputs("kleevo-x11-state-flips: cannot reach the display\n", stderr);
        return 1;
    }
    const xcb_atom_t netState = Atom(connection, "_NET_WM_STATE");
    const xcb_atom_t hidden = Atom(connection, "_NET_WM_STATE_HIDDEN");
    const xcb_atom_t wmState = Atom(connection, "WM_STATE");
    if (iconicOnly) {
        const std::uint32_t state[2] = {3u, 0};
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, wmState, wmState, 32, 2,
                            state);
        // Added at the end unless there already: a hand-made mark need not be tidy.
        xcb_change_property(connection, XCB_PROP_MODE_APPEND, window, netState, XCB_ATOM_ATOM, 32,
                            1, &hidden);
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
        xcb_disconnect(connection);
        return 0;
    }
    for (long i = 0; i <= flips; ++i) {
        const bool minimized = i % 2 == 0 && i < flips;
        const std::uint32_t state[2] = {minimized ? 3u : 1u, 0};
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, netState, XCB_ATOM_ATOM, 32,
                            minimized ? 1 : 0, &hidden);
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, wmState, wmState, 32, 2,
                            state);
        xcb_flush(connection);
        usleep(pause);
    }
    xcb_disconnect(connection);
    return 0;
}
