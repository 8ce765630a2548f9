#pragma once

#include <cstdint>

namespace kleevo {

// Twips per pixel of the screen the note is on, one factor per axis (15 at
// 96 dpi). The pixels are the operating system's physical pixels: the ones in
// which other programs' window rectangles arrive. The note's own position is
// kept in twips of those same pixels, so an offset taken in twips and applied
// back lands on the same physical pixel whatever scaling the toolkit uses.
struct Units {
    float TwipsPerPixelX = 15.0f;
    float TwipsPerPixelY = 15.0f;

    float PixelsToTwipsX(std::int32_t pixels) const {
        return static_cast<float>(pixels) * TwipsPerPixelX;
    }
    float PixelsToTwipsY(std::int32_t pixels) const {
        return static_cast<float>(pixels) * TwipsPerPixelY;
    }
};

} // namespace kleevo
