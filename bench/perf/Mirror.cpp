// kleevo-mirror: the reference for the follow lag. A plain X window of the note's size that
// keeps itself beside another window's frame: on each ConfigureNotify of that frame it asks for
// its own new place in one configure request, flushed, and waits for nothing. It is managed by
// the window manager like the note and, like it, asks for no decorations.
//
//   kleevo-mirror TARGET DX DY [--above]
//       TARGET: the followed client window; DX, DY: the mirror's offset from its frame;
//       --above: declared always-on-top, as the note is (for the crowded-path figure).
// Prints its own window id on stdout once it is mapped, then runs until killed.

#include "tests/x11/client/ToolDisplay.h"

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;
template <typename T> Reply<T> Own(T* r) {
    return Reply<T>(r, &std::free);
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    const auto r = Own(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The window's ancestor just below the root: what the window manager moves.
xcb_window_t FrameOf(xcb_connection_t* c, xcb_window_t window) {
    for (;;) {
        const auto tree = Own(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
        if (!tree || tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE)
            return window;
        window = tree->parent;
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fputs("usage: kleevo-mirror TARGET DX DY [--above]\n", stderr);
        return 2;
    }
    const auto target = static_cast<xcb_window_t>(std::strtoul(argv[1], nullptr, 0));
    const int dx = std::atoi(argv[2]);
    const int dy = std::atoi(argv[3]);
    const bool above = argc > 4 && std::strcmp(argv[4], "--above") == 0;
    const auto [c, screen] = kleevo::test::OpenToolDisplay("kleevo-mirror");

    const xcb_window_t frame = FrameOf(c, target);
    const std::uint32_t frameMask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, frame, XCB_CW_EVENT_MASK, &frameMask);
    const auto geometry = Own(xcb_get_geometry_reply(c, xcb_get_geometry(c, frame), nullptr));
    if (!geometry) {
        std::fputs("kleevo-mirror: cannot read the target\n", stderr);
        return 1;
    }

    const xcb_window_t window = xcb_generate_id(c);
    const std::uint32_t values[] = {0xffff80, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(
        c, XCB_COPY_FROM_PARENT, window, screen->root, static_cast<std::int16_t>(geometry->x + dx),
        static_cast<std::int16_t>(geometry->y + dy), 245, 139, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
        screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    const char title[] = "kleevo mirror";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        sizeof title - 1, title);
    // Placed by the program, as the note is: USPosition in WM_NORMAL_HINTS.
    const std::uint32_t hints[18] = {1u | 4u, 0, 0, 0, 0};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
    const xcb_atom_t motif = Atom(c, "_MOTIF_WM_HINTS");
    const std::uint32_t noDecorations[5] = {2, 0, 0, 0, 0};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, motif, motif, 32, 5, noDecorations);
    const xcb_atom_t wmState = Atom(c, "_NET_WM_STATE");
    const xcb_atom_t stateAbove = Atom(c, "_NET_WM_STATE_ABOVE");
    if (above)
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, wmState, XCB_ATOM_ATOM, 32, 1,
                            &stateAbove);
    xcb_map_window(c, window);
    xcb_flush(c);

    bool announced = false;
    int lastX = geometry->x, lastY = geometry->y;
    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        const std::uint8_t type = event->response_type & 0x7f;
        if (type == XCB_MAP_NOTIFY && !announced) {
            const auto* e = reinterpret_cast<xcb_map_notify_event_t*>(event);
            if (e->window == window) {
                announced = true;
                const std::uint32_t at[] = {static_cast<std::uint32_t>(lastX + dx),
                                            static_cast<std::uint32_t>(lastY + dy)};
                xcb_configure_window(c, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, at);
                xcb_flush(c);
                std::printf("%u\n", window);
                std::fflush(stdout);
            }
        } else if (type == XCB_CONFIGURE_NOTIFY) {
            const auto* e = reinterpret_cast<xcb_configure_notify_event_t*>(event);
            if (e->window == frame && (e->x != lastX || e->y != lastY)) {
                lastX = e->x;
                lastY = e->y;
                const std::uint32_t at[] = {static_cast<std::uint32_t>(lastX + dx),
                                            static_cast<std::uint32_t>(lastY + dy)};
                xcb_configure_window(c, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, at);
                xcb_flush(c);
            }
        }
        std::free(event);
    }
    xcb_disconnect(c);
    return 0;
}
