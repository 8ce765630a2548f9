// Whether an X event the toolkit received is the time stamp sent for one of our windows.

#include "platform/ShowStamp.h"

#include <xcb/xcb.h>

bool kleevo::NativeEventIsTimeStamp(std::string_view eventType, const void* message,
                                    std::uintptr_t window, std::uint32_t mark) {
    if (eventType != "xcb_generic_event_t" || !message || mark == 0) {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) {
        return false;
    }
    const auto* notify = static_cast<const xcb_property_notify_event_t*>(message);
    return notify->window == window && notify->atom == mark;
}
