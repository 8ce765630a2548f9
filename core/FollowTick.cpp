#include "FollowTick.h"

namespace kleevo {

void FollowTick(const AttachmentState& state, NoteState& note, NoteSurface& surface,
                WindowServices& services, const Units& units) {
    if (note.Dragging)
        return;

    // The placement is read before the raise so that a minimized target hides
    // the note without showing it first: raising and then hiding in the same
    // tick would flash the note ten times a second.
    WindowPlacement placement;
    const bool readable = services.GetWindowPlacement(state.TargetWindow, placement);

    if (readable && placement.showCmd == ShowMinimized) {
        if (surface.IsVisible())
            surface.SetVisible(false);
    } else {
        services.SetTopmost(surface.Handle());
        if (!surface.IsVisible())
            surface.SetVisible(true);
    }

    // A target that cannot be read has most likely closed: the note stays where
    // it is instead of jumping to its offset from the screen origin.
    if (!readable)
        return;

    const std::int32_t left = placement.rcNormalPosition.Left;
    const std::int32_t top = placement.rcNormalPosition.Top;
    if (left != ValueOrZero(note.LastTargetLeft))
        surface.SetLeft(units.PixelsToTwipsX(left) + static_cast<float>(state.OffsetLeft));
    if (top != ValueOrZero(note.LastTargetTop))
        surface.SetTop(units.PixelsToTwipsY(top) + static_cast<float>(state.OffsetTop));
    note.LastTargetLeft = left;
    note.LastTargetTop = top;
}

} // namespace kleevo
