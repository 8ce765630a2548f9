// kleevo-x11-grab: holds the pointer, as a program in the middle of a drag or a screenshot tool
// does, so that no other client can grab it.
//
//   kleevo-x11-grab
//
// Prints "held" once the server has granted the grab, then holds it until its standard input
// closes or it is ended. Exits 1 when the grab is refused.

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

int main() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fputs("kleevo-x11-grab: cannot open the display\n", stderr);
        return 1;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_grab_pointer_reply_t* reply = xcb_grab_pointer_reply(
        c,
        xcb_grab_pointer(c, 0, screen->root, XCB_EVENT_MASK_BUTTON_PRESS, XCB_GRAB_MODE_ASYNC,
                         XCB_GRAB_MODE_ASYNC, XCB_WINDOW_NONE, XCB_CURSOR_NONE, XCB_CURRENT_TIME),
        nullptr);
    const bool held = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(reply);
    if (!held) {
        std::fputs("kleevo-x11-grab: the pointer is held by another client\n", stderr);
        return 1;
    }
    std::puts("held");
    std::fflush(stdout);
    char byte;
    while (read(STDIN_FILENO, &byte, 1) > 0) {
    }
    xcb_disconnect(c);
    return 0;
}
