#include "core/ScreenScale.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace kleevo {

namespace {

std::int64_t Overlap(const PixelRect& a, const PixelRect& b) {
    const std::int64_t width = std::int64_t{std::min(a.Right, b.Right)} - std::max(a.Left, b.Left);
    const std::int64_t height =
        std::int64_t{std::min(a.Bottom, b.Bottom)} - std::max(a.Top, b.Top);
    return width > 0 && height > 0 ? width * height : 0;
}

// How far apart two rectangles are on each axis, squared and summed; 0 when they touch.
std::int64_t Distance(const PixelRect& a, const PixelRect& b) {
    const auto gap = [](std::int64_t lowEnd, std::int64_t highStart) {
        return std::max<std::int64_t>(0, highStart - lowEnd);
    };
    const std::int64_t dx = std::max(gap(a.Right, b.Left), gap(b.Right, a.Left));
    const std::int64_t dy = std::max(gap(a.Bottom, b.Top), gap(b.Bottom, a.Top));
    return dx * dx + dy * dy;
}

} // namespace

Units UnitsOfPlace(const PixelRect& place, std::span<const ScreenScale> screens,
                   const Units& fallback) {
    // A place with no extent (a corner alone) counts as its one pixel.
    PixelRect area = place;
    if (area.Right <= area.Left)
        area.Right = area.Left + 1;
    if (area.Bottom <= area.Top)
        area.Bottom = area.Top + 1;
    const ScreenScale* best = nullptr;
    std::int64_t bestOverlap = 0;
    for (const ScreenScale& screen : screens) {
        if (const std::int64_t overlap = Overlap(area, screen.Area); overlap > bestOverlap) {
            best = &screen;
            bestOverlap = overlap;
        }
    }
    if (!best) {
        std::int64_t nearest = std::numeric_limits<std::int64_t>::max();
        for (const ScreenScale& screen : screens) {
            if (const std::int64_t distance = Distance(area, screen.Area); distance < nearest) {
                best = &screen;
                nearest = distance;
            }
        }
    }
    return best ? best->Scale : fallback;
}

} // namespace kleevo
