#pragma once

#include "core/AttachmentState.h"
#include "core/ScreenScale.h"

#include <functional>

namespace kleevo {

// What the follow tick needs of the note window: its position in twips, its
// visibility and its own handle.
class NoteSurface {
public:
    virtual ~NoteSurface() = default;
    virtual float Left() const = 0;
    virtual float Top() const = 0;
    // Moves the note; a coordinate left empty stays as it is. The twips are of the scale given,
    // which turns them back into pixels.
    virtual void Place(std::optional<float> left, std::optional<float> top, const Units& units) = 0;
    // Shown, and not minimized: a note the window manager minimized is not visible.
    virtual bool IsVisible() const = 0;
    // Hidden by the program (or never shown), with no show on its way. A note the window manager
    // minimized is neither visible nor withdrawn: still the window manager's, and on the screen
    // under some (mutter leaves the windows of a desktop the user left mapped, marked minimized).
    virtual bool IsWithdrawn() const = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual WindowHandle Handle() const = 0;
};

enum class TickOutcome {
    Following,
    // The target can no longer be read: closed, most likely, and its handle may soon name
    // another program's window. The caller drops the attachment (TargetLost).
    TargetGone,
};

// One tick of the follow timer: keep the note on top, show it only where and while the target
// is shown, keep it on the target's desktop and carry it along with the target's corner. The
// units are those at the target's place (see UnitsOfPlace), asked for only when the note is
// moved: they take a look at the toolkit's screen records, which a tick that leaves the note in
// place can spare.
TickOutcome FollowTick(const AttachmentState& state, NoteState& note, NoteSurface& surface,
                       WindowServices& services, const UnitsAt& units);

// Ends an attachment whose target has gone: the note stops following and stays where it is, and
// nothing of the old window is kept to be found again under its handle. TargetWindow keeps its
// value for the status line.
void TargetLost(AttachmentState& state, NoteState& note);

} // namespace kleevo
