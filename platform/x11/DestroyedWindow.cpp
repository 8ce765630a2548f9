// Whether an X event the toolkit received reports the end of one of the program's windows.

#include "platform/DestroyedWindow.h"

#include <xcb/xcb.h>

bool kleevo::NativeEventEndsWindow(std::string_view eventType, const void* message,
                                   std::uintptr_t window) {
    if (eventType != "xcb_generic_event_t" || !message) {
        return false;
    }
    // Only the server's own notice, of the window itself: any client may send a made-up one
    // (SendEvent, which marks it) to end the program.
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if (event->response_type != XCB_DESTROY_NOTIFY) {
        return false;
    }
    const auto* destroy = static_cast<const xcb_destroy_notify_event_t*>(message);
    return destroy->window == window && destroy->event == window;
}
