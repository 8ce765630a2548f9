#pragma once

#include <cmath>
#include <cstdint>

namespace kleevo {

// The one home of the program's unit conversions: twips, the window system's pixels and the
// toolkit's logical pixels, both ways.
//
// Twips per pixel of the screen the note is on, one factor per axis (15 at 96 dpi). The pixels
// are the operating system's physical (device) pixels: the ones in which other programs' window
// rectangles arrive. The note's own position is kept in twips of those same pixels, so an offset
// taken in twips and applied back lands on the same physical pixel whatever scaling the toolkit
// uses. The toolkit places widgets in logical pixels, PixelRatio device pixels each.
//
// A conversion to whole pixels rounds to the nearest, halves away from zero, as the toolkit
// rounds its own coordinates.
struct Units {
    float TwipsPerPixelX = 15.0f;
    float TwipsPerPixelY = 15.0f;
    float PixelRatio = 1.0f; // device pixels per logical pixel

    float PixelsToTwipsX(std::int32_t pixels) const {
        return static_cast<float>(pixels) * TwipsPerPixelX;
    }
    float PixelsToTwipsY(std::int32_t pixels) const {
        return static_cast<float>(pixels) * TwipsPerPixelY;
    }
    std::int32_t TwipsToPixelsX(float twips) const { return Nearest(twips / TwipsPerPixelX); }
    std::int32_t TwipsToPixelsY(float twips) const { return Nearest(twips / TwipsPerPixelY); }

    float TwipsPerLogicalPixelX() const { return TwipsPerPixelX * PixelRatio; }
    float TwipsPerLogicalPixelY() const { return TwipsPerPixelY * PixelRatio; }
    double LogicalToTwipsX(double logical) const { return logical * TwipsPerLogicalPixelX(); }
    double LogicalToTwipsY(double logical) const { return logical * TwipsPerLogicalPixelY(); }
    std::int32_t TwipsToLogicalX(float twips) const {
        return Nearest(twips / TwipsPerLogicalPixelX());
    }
    std::int32_t TwipsToLogicalY(float twips) const {
        return Nearest(twips / TwipsPerLogicalPixelY());
    }

    // Logical pixels in device pixels, and the most a rounded logical coordinate can be off in
    // device pixels.
    std::int32_t LogicalToPixels(double logical) const { return Nearest(logical * PixelRatio); }
    std::int32_t RoundingSlack() const { return static_cast<std::int32_t>(std::ceil(PixelRatio)); }

private:
    static std::int32_t Nearest(double value) {
        return static_cast<std::int32_t>(std::round(value));
    }
    static std::int32_t Nearest(float value) {
        return static_cast<std::int32_t>(std::roundf(value));
    }
};

} // namespace kleevo
