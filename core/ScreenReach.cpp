#include "core/ScreenReach.h"

#include <algorithm>
#include <limits>

namespace kleevo {

namespace {

bool OnSomeScreen(std::int64_t x, std::int64_t y, std::span<const PixelRect> screens) {
    return std::any_of(screens.begin(), screens.end(), [&](const PixelRect& s) {
        return s.Left <= x && x < s.Right && s.Top <= y && y < s.Bottom;
    });
}

// Within [low, high], and at high when the range is empty: the far end holds the star and cross.
std::int64_t Into(std::int64_t v, std::int64_t low, std::int64_t high) {
    return high < low ? high : std::clamp(v, low, high);
}

} // namespace

PixelPoint ShownPlace(PixelPoint intended, const NoteReach& note,
                      std::span<const PixelRect> screens) {
    // 64 bits: a far offset added to a far target may lie beyond 32 bits' reach of a screen.
    const std::int64_t x = intended.X;
    const std::int64_t y = intended.Y;
    const PixelRect& b = note.Buttons;
    const bool inReach = OnSomeScreen(x + b.Left, y + b.Top, screens) &&
                         OnSomeScreen(x + b.Right - 1, y + b.Top, screens) &&
                         OnSomeScreen(x + b.Left, y + b.Bottom - 1, screens) &&
                         OnSomeScreen(x + b.Right - 1, y + b.Bottom - 1, screens);
    if (inReach || screens.empty())
        return intended;

    PixelPoint best = intended;
    std::int64_t bestDistance = std::numeric_limits<std::int64_t>::max();
    for (const PixelRect& s : screens) {
        if (s.Right <= s.Left || s.Bottom <= s.Top)
            continue;
        const std::int64_t cx = Into(x, s.Left, std::int64_t{s.Right} - note.Width);
        const std::int64_t cy = Into(y, s.Top, std::int64_t{s.Bottom} - note.StripHeight);
        const std::int64_t distance = (cx - x) * (cx - x) + (cy - y) * (cy - y);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = {static_cast<std::int32_t>(cx), static_cast<std::int32_t>(cy)};
        }
    }
    return best;
}

} // namespace kleevo
