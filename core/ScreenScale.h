#pragma once

#include "core/Units.h"
#include "platform/WindowServices.h"

#include <functional>
#include <span>

namespace kleevo {

// One monitor of the desktop: its rectangle in the window system's pixels and its twips per
// pixel. Monitors of different scales stand side by side (a 150 % laptop beside a 100 % one).
struct ScreenScale {
    PixelRect Area;
    Units Scale;
};

// The twips per pixel that hold at a place of the desktop.
using UnitsAt = std::function<Units(const PixelRect& place)>;

// The scale of the monitor that holds the largest part of the place; of the nearest monitor
// when it lies on none; fallback when no monitor is known. The note's offset from its target is
// kept in twips of the target's monitor and turned back into pixels with the same: the note's
// place on the screen is then a function of the target's place alone. Taken with the monitor
// the note stands on, the offset in pixels would change as the note crosses to a monitor of
// another scale, and in a band of target places the note would land on one monitor, be measured
// there, and land on the other at the next tick, back and forth.
Units UnitsOfPlace(const PixelRect& place, std::span<const ScreenScale> screens,
                   const Units& fallback);

} // namespace kleevo
