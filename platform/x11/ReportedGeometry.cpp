// The sizes that ConfigureNotify events report of the program's windows.

#include "platform/ReportedGeometry.h"

#include <xcb/xcb.h>

std::optional<kleevo::ReportedSize> kleevo::ReportedSizeOf(std::string_view eventType,
                                                           const void* message) {
    if (eventType != "xcb_generic_event_t" || !message) {
        return std::nullopt;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7F) != XCB_CONFIGURE_NOTIFY) {
        return std::nullopt;
    }
    const auto* configure = static_cast<const xcb_configure_notify_event_t*>(message);
    // A window manager reports a move of a window's frame by sending the window one (ICCCM): the
    // server's events of the window itself say nothing of where its frame went.
    return ReportedSize{configure->window, configure->width, configure->height,
                        (event->response_type & 0x80) != 0};
}

void kleevo::SetReportedGeometry(std::string_view eventType, void* message, int left, int top,
                                 int width, int height) {
    if (!ReportedSizeOf(eventType, message)) {
        return;
    }
    auto* configure = static_cast<xcb_configure_notify_event_t*>(message);
    configure->x = static_cast<std::int16_t>(left);
    configure->y = static_cast<std::int16_t>(top);
    configure->width = static_cast<std::uint16_t>(width);
    configure->height = static_cast<std::uint16_t>(height);
}
