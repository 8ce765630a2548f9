#pragma once

// The X display that DISPLAY names, and its screen, for the small X tools of the tests and the
// benchmarks.

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>

namespace kleevo::test {

struct ToolDisplay {
    xcb_connection_t* Connection = nullptr;
    const xcb_screen_t* Screen = nullptr;
};

// Connects, or ends the tool with status 1 after "TOOL: cannot open the display" on stderr: a
// tool with no display has nothing to do.
inline ToolDisplay OpenToolDisplay(const char* tool) {
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "%s: cannot open the display\n", tool);
        std::exit(1);
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    return {connection, screens.data};
}

} // namespace kleevo::test
