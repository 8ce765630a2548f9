#pragma once

#include "core/ScreenReach.h"
#include "platform/WindowServices.h"

#include <optional>

namespace kleevo {

// The note's own moves, against a window manager that carries a move out some time after it is
// asked for: a reading of the note's place taken meanwhile still shows an earlier one. Every move
// is computed from where the note last asked to be; the window system is read only when the note
// has not moved itself, or someone else has moved it since.
class OwnMoves {
public:
    explicit OwnMoves(WindowServices& services) : services_(services) {}

    // Where the note stands, or is on its way to, in the window system's pixels: its own last
    // move when it made one, else the window system's record. Empty where neither is known.
    std::optional<PixelPoint> Position(WindowHandle note) const;

    // Moves the note through the window system. Where that fails nothing is kept, and the caller
    // moves the note by other means.
    bool Move(WindowHandle note, PixelPoint to);

    // The toolkit reported the note at `at`, which may be off by up to `slack` pixels (its reports
    // come in logical pixels, rounded under scaling). Reports of the places on the way come before
    // the note's last move is done; one after it that shows another place is a move by the window
    // manager or the user, and the window system is read again from then on.
    void Reported(PixelPoint at, int slack);

private:
    WindowServices& services_;
    std::optional<PixelPoint> placed_;
    bool placedSeen_ = false; // whether the toolkit has reported placed_ done
};

} // namespace kleevo
