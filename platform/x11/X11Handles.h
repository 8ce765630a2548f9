#pragma once

// The program's window handles and X resource ids, one for the other.

#include "platform/WindowServices.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>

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

// X carries coordinates as 16-bit values in 32-bit slots. A place beyond that range (a target
// near its end, the note's offset past it) ends at the range's end: cut to 16 bits, it would wrap
// round to the other side of the screen.
inline std::uint32_t WireCoordinate(std::int32_t v) {
    return static_cast<std::uint32_t>(
        static_cast<std::int16_t>(std::clamp<std::int32_t>(v, INT16_MIN, INT16_MAX)));
}

} // namespace kleevo::x11
