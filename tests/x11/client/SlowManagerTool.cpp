// kleevo-x11-slow-manager: stands in for a window manager that is slow to carry out moves, as a
// busy one is. It redirects the root's children (so no other window manager may run), maps what
// asks to be mapped at once, and carries out each request to move or resize a window only
// MILLISECONDS after it came, in the order they came, then tells the window where it is as a
// window manager does. It frames nothing.
//
//   kleevo-x11-slow-manager [MILLISECONDS]   (default 150)
//
// Prints "managing" once it holds the root; runs until the display goes away or it is ended.

#include "tests/x11/client/ToolDisplay.h"

#include <xcb/xcb.h>

#include <poll.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

namespace {

using Clock = std::chrono::steady_clock;

struct Pending {
    Clock::time_point due;
    xcb_configure_request_event_t request;
};

void CarryOut(xcb_connection_t* connection, const xcb_configure_request_event_t& request) {
    std::uint32_t values[7];
    int count = 0;
    const std::uint16_t mask =
        request.value_mask & (XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                              XCB_CONFIG_WINDOW_HEIGHT);
    if (mask & XCB_CONFIG_WINDOW_X)
        values[count++] = static_cast<std::uint32_t>(request.x);
    if (mask & XCB_CONFIG_WINDOW_Y)
        values[count++] = static_cast<std::uint32_t>(request.y);
    if (mask & XCB_CONFIG_WINDOW_WIDTH)
        values[count++] = request.width;
    if (mask & XCB_CONFIG_WINDOW_HEIGHT)
        values[count++] = request.height;
    xcb_configure_window(connection, request.window, mask, values);
    // Where the window now is, as a window manager sends it.
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, request.window), nullptr);
    if (!geometry)
        return;
    xcb_configure_notify_event_t notify{};
    notify.response_type = XCB_CONFIGURE_NOTIFY;
    notify.event = request.window;
    notify.window = request.window;
    notify.x = geometry->x;
    notify.y = geometry->y;
    notify.width = geometry->width;
    notify.height = geometry->height;
    notify.border_width = geometry->border_width;
    std::free(geometry);
    xcb_send_event(connection, 0, request.window, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&notify));
}

} // namespace

int main(int argc, char** argv) {
    const int delayMs = argc > 1 ? std::atoi(argv[1]) : 150;
    if (argc > 2 || delayMs < 0) {
        std::fputs("usage: kleevo-x11-slow-manager [MILLISECONDS]\n", stderr);
        return 2;
    }
    const auto [connection, screen] = kleevo::test::OpenToolDisplay("kleevo-x11-slow-manager");
    const xcb_window_t root = screen->root;
    const std::uint32_t mask =
        XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_generic_error_t* error = xcb_request_check(
        connection,
        xcb_change_window_attributes_checked(connection, root, XCB_CW_EVENT_MASK, &mask));
    if (error) {
        std::free(error);
        std::fputs("kleevo-x11-slow-manager: another window manager runs\n", stderr);
        return 1;
    }
    std::puts("managing");
    std::fflush(stdout);

    std::deque<Pending> pending;
    const auto delay = std::chrono::milliseconds(delayMs);
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            switch (event->response_type & 0x7F) {
            case XCB_MAP_REQUEST:
                xcb_map_window(connection,
                               reinterpret_cast<xcb_map_request_event_t*>(event)->window);
                break;
            case XCB_CONFIGURE_REQUEST:
                pending.push_back({Clock::now() + delay,
                                   *reinterpret_cast<xcb_configure_request_event_t*>(event)});
                break;
            default:
                break;
            }
            std::free(event);
        }
        while (!pending.empty() && pending.front().due <= Clock::now()) {
            CarryOut(connection, pending.front().request);
            pending.pop_front();
        }
        xcb_flush(connection);
        if (xcb_connection_has_error(connection))
            return 0;
        int wait = -1;
        if (!pending.empty())
            wait = static_cast<int>(
                std::chrono::ceil<std::chrono::milliseconds>(pending.front().due - Clock::now())
                    .count());
        pollfd fd{xcb_get_file_descriptor(connection), POLLIN, 0};
        poll(&fd, 1, wait < 0 ? -1 : wait);
    }
}
