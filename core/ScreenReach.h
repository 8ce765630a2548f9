#pragma once

#include "platform/WindowServices.h"

#include <cstdint>
#include <span>

namespace kleevo {

// What of the note must stay within reach: its outer width, the height of the title strip it is
// dragged by, and the star and cross, relative to the note's top-left corner.
struct NoteReach {
    std::int32_t Width = 0;
    std::int32_t StripHeight = 0;
    PixelRect Buttons;
};

// Where a note meant to stand at intended is shown, given the screens' rectangles (right and
// bottom edges exclusive). While the star and cross lie on the screens, where it was meant to
// be: a note may hang off an edge. Once they would not, the whole title strip is put on the
// screen that needs the shortest move, with the star and cross kept in reach when the note is
// wider than that screen. The place the note was meant for, and so its offset from a target,
// are not touched: the note goes back there as soon as that is within reach again. With no
// screen known, the intended place.
PixelPoint ShownPlace(PixelPoint intended, const NoteReach& note,
                      std::span<const PixelRect> screens);

} // namespace kleevo
