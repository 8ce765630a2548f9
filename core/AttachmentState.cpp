#include "core/AttachmentState.h"

#include <cmath>

namespace kleevo {

std::optional<std::int16_t> RoundToInt16(float value) {
    // The default floating-point rounding mode is to nearest, ties to even.
    const float rounded = std::nearbyint(value);
    if (!(rounded >= -32768.0f && rounded <= 32767.0f))
        return std::nullopt;
    return static_cast<std::int16_t>(rounded);
}

PixelRect FollowedRectangle(const WindowPlacement& placement) {
    const bool restoredElsewhere =
        placement.showCmd == ShowMaximized || placement.showCmd == ShowMinimized;
    if (placement.rcWindow && !restoredElsewhere)
        return *placement.rcWindow;
    return placement.rcNormalPosition;
}

bool ComputeOffsets(AttachmentState& state, float noteLeft, float noteTop, std::int32_t targetLeft,
                    std::int32_t targetTop, const Units& units) {
    const auto top = RoundToInt16(noteTop - units.PixelsToTwipsY(targetTop));
    if (!top)
        return false;
    state.OffsetTop = *top;
    const auto left = RoundToInt16(noteLeft - units.PixelsToTwipsX(targetLeft));
    if (!left)
        return false;
    state.OffsetLeft = *left;
    return true;
}

} // namespace kleevo
