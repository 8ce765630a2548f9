#pragma once

#include "platform/WindowServices.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace kleevo {

// The last pointer events on a window as the window system had them. The toolkit reports an
// event after it has read those that came with it, so the record of the event it reports now is
// among the last few, and the newest one that matches it is the one.
class PointerReadings {
public:
    void Add(const PointerReading& reading);

    // Where the window system had the window's top-left corner when the event came: the event on
    // `window` at `time`, at (inWindowX, inWindowY) device pixels in it, give or take half a
    // pixel. Empty where none of the readings kept is of that event.
    std::optional<PixelPoint> CornerAt(WindowHandle window, std::uint32_t time, double inWindowX,
                                       double inWindowY) const;

private:
    std::array<PointerReading, 16> readings_{};
    std::size_t next_ = 0;
};

} // namespace kleevo
