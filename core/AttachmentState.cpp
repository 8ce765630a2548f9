#include "core/AttachmentState.h"

#include <cmath>

namespace kleevo {

std::optional<std::int32_t> RoundToInt32(double value) {
    // The default floating-point rounding mode is to nearest, ties to even.
    const double rounded = std::nearbyint(value);
    if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0))
        return std::nullopt;
    return static_cast<std::int32_t>(rounded);
}

namespace {

// One axis: the rounded offset in twips, if it lies within MaxOffsetPixels of the target.
std::optional<std::int32_t> OffsetOnAxis(float note, float target, float twipsPerPixel) {
    // The subtraction in single precision, as the note's and the target's twips are held.
    const float offset = note - target;
    const std::optional<std::int32_t> rounded = RoundToInt32(offset);
    if (!rounded || !(std::fabs(offset) <= static_cast<float>(MaxOffsetPixels) * twipsPerPixel))
        return std::nullopt;
    return rounded;
}

} // namespace

PixelRect FollowedRectangle(const WindowPlacement& placement) {
    const bool restoredElsewhere =
        placement.showCmd == ShowMaximized || placement.showCmd == ShowMinimized;
    if (placement.rcWindow && !restoredElsewhere)
        return *placement.rcWindow;
    return placement.rcNormalPosition;
}

bool ComputeOffsets(AttachmentState& state, float noteLeft, float noteTop, std::int32_t targetLeft,
                    std::int32_t targetTop, const Units& units) {
    const auto top = OffsetOnAxis(noteTop, units.PixelsToTwipsY(targetTop), units.TwipsPerPixelY);
    const auto left =
        OffsetOnAxis(noteLeft, units.PixelsToTwipsX(targetLeft), units.TwipsPerPixelX);
    if (!top || !left)
        return false;
    state.OffsetTop = *top;
    state.OffsetLeft = *left;
    return true;
}

} // namespace kleevo
