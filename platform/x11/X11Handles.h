#pragma once

// The program's window handles and X resource ids, one for the other.

#include "platform/WindowServices.h"

#include <xcb/xcb.h>

namespace kleevo::x11 {

inline bool IsXid(WindowHandle window) {
    // X resource ids never use the top three bits, so a negative handle names nothing.
    return window > 0;
}

inline xcb_window_t ToXid(WindowHandle window) {
    return static_cast<xcb_window_t>(window);
}

inline WindowHandle ToHandle(xcb_window_t window) {
    return static_cast<WindowHandle>(window);
}

} // namespace kleevo::x11
