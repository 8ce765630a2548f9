#include "core/FollowTick.h"

namespace kleevo {

namespace {

bool ShownWhereTheUserLooks(std::int32_t showCmd) {
    return showCmd != ShowMinimized && showCmd != ShowNotShown;
}

} // namespace

TickOutcome FollowTick(const AttachmentState& state, NoteState& note, NoteSurface& surface,
                       WindowServices& services, const UnitsAt& units) {
    if (note.Dragging)
        return TickOutcome::Following;

    // Ten times a second while the target rests: a tick that sees what the last one saw, which
    // found everything as it should be, would ask the same and do nothing. Skipping it keeps an
    // idle note's tick to a few reads of its own state (the rules below touch the window
    // services' every part, all of it gone cold in a tenth of a second on a busy machine).
    const std::uint64_t changes = services.WatchedChanges();
    const auto seen = [&] {
        return IdleTick{changes,
                        state.TargetWindow,
                        state.OffsetLeft,
                        state.OffsetTop,
                        surface.IsVisible(),
                        surface.IsWithdrawn(),
                        note.LastTargetLeft,
                        note.LastTargetTop,
                        note.NoteDesktop};
    };
    if (changes != 0 && note.LastIdleTick && *note.LastIdleTick == seen())
        return TickOutcome::Following;
    note.LastIdleTick.reset();
    const IdleTick before = seen();
    bool acted = false;

    // The placement is read before the raise so that a minimized target hides
    // the note without showing it first: raising and then hiding in the same
    // tick would flash the note ten times a second.
    WindowPlacement placement;
    if (!services.GetWindowPlacement(state.TargetWindow, placement)) {
        // The note stays where it is, shown and on top, instead of jumping to its offset from
        // the screen origin or vanishing with its window.
        services.SetTopmost(surface.Handle());
        if (!surface.IsVisible())
            surface.SetVisible(true);
        return TickOutcome::TargetGone;
    }

    bool shownAgain = false;
    if (!ShownWhereTheUserLooks(placement.showCmd)) {
        // A note the window manager minimized is hidden too: mutter marks the note minimized in
        // the same desktop switch that takes its target away, and when the toolkit takes that in
        // before we read the target's state, the note would be left mapped for good.
        if (!surface.IsWithdrawn()) {
            surface.SetVisible(false);
            acted = true;
        }
        // The window system may forget a hidden window's desktop.
        note.NoteDesktop.reset();
    } else {
        // Before the note is shown, so that it is mapped on the target's desktop: a note on one
        // desktop with its target on all of them would be lost at the next switch.
        if (placement.Desktop && placement.Desktop != note.NoteDesktop) {
            services.SetDesktop(surface.Handle(), *placement.Desktop);
            note.NoteDesktop = placement.Desktop;
            acted = true;
        }
        services.SetTopmost(surface.Handle());
        if (!surface.IsVisible()) {
            surface.SetVisible(true);
            shownAgain = true;
            acted = true;
        }
    }

    // A note shown again is put at its offset on both axes: a window manager may place a window
    // it maps anew where it likes (a tiling one inside its own frame), and the target's corner
    // alone would never say so.
    const PixelRect followed = FollowedRectangle(placement);
    const std::int32_t left = followed.Left;
    const std::int32_t top = followed.Top;
    const bool moveLeft = shownAgain || left != ValueOrZero(note.LastTargetLeft);
    const bool moveTop = shownAgain || top != ValueOrZero(note.LastTargetTop);
    if (moveLeft || moveTop) {
        const Units scale = units(followed);
        std::optional<float> noteLeft, noteTop;
        if (moveLeft)
            noteLeft = scale.PixelsToTwipsX(left) + static_cast<float>(state.OffsetLeft);
        if (moveTop)
            noteTop = scale.PixelsToTwipsY(top) + static_cast<float>(state.OffsetTop);
        surface.Place(noteLeft, noteTop, scale);
        acted = true;
    }
    note.LastTargetLeft = left;
    note.LastTargetTop = top;
    note.LastTargetRect = followed;
    // Kept only if the tick changed nothing at all: one that took a new corner, or forgot the
    // desktop with the window's hiding, looks again next time.
    if (changes != 0 && !acted && seen() == before)
        note.LastIdleTick = before;
    return TickOutcome::Following;
}

void TargetLost(AttachmentState& state, NoteState& note) {
    state.TargetCaption.clear();
    note.NoteDesktop.reset();
}

} // namespace kleevo
