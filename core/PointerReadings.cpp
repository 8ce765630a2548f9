#include "core/PointerReadings.h"

#include <cmath>

namespace kleevo {

void PointerReadings::Add(const PointerReading& reading) {
    readings_[next_] = reading;
    next_ = (next_ + 1) % readings_.size();
}

std::optional<PixelPoint> PointerReadings::CornerAt(WindowHandle window, std::uint32_t time,
                                                    double inWindowX, double inWindowY) const {
    // Newest first: the event reported is the newest one read that matches it.
    const std::size_t count = readings_.size();
    for (std::size_t back = 1; back <= count; ++back) {
        const PointerReading& r = readings_[(next_ + count - back) % count];
        if (r.Window != window || r.Time != time || std::abs(r.InWindowX - inWindowX) > 0.5 ||
            std::abs(r.InWindowY - inWindowY) > 0.5)
            continue;
        return PixelPoint{static_cast<int>(std::lround(r.RootX - r.InWindowX)),
                          static_cast<int>(std::lround(r.RootY - r.InWindowY))};
    }
    return std::nullopt;
}

} // namespace kleevo
