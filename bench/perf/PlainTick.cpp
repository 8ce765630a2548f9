// kleevo-plain-tick: the reference for the idle cost of following. Every 100 ms it asks the X
// server where a window is, in one round trip, as the simplest follower that polls would; and
// nothing else.
//
//   kleevo-plain-tick TARGET

#include "tests/x11/client/ToolDisplay.h"

#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: kleevo-plain-tick TARGET\n", stderr);
        return 2;
    }
    const auto target = static_cast<xcb_window_t>(std::strtoul(argv[1], nullptr, 0));
    const auto [c, screen] = kleevo::test::OpenToolDisplay("kleevo-plain-tick");
    const xcb_window_t root = screen->root;
    auto next = std::chrono::steady_clock::now();
    for (;;) {
        next += std::chrono::milliseconds(100);
        std::this_thread::sleep_until(next);
        std::free(xcb_translate_coordinates_reply(
            c, xcb_translate_coordinates(c, target, root, 0, 0), nullptr));
        if (xcb_connection_has_error(c))
            return 1;
    }
}
