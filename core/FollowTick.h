#pragma once

#include "AttachmentState.h"

namespace kleevo {

// What the follow tick needs of the note window: its position in twips, its
// visibility and its own handle.
class NoteSurface {
public:
    virtual ~NoteSurface() = default;
    virtual float Left() const = 0;
    virtual float Top() const = 0;
    virtual void SetLeft(float twips) = 0;
    virtual void SetTop(float twips) = 0;
    virtual bool IsVisible() const = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual WindowHandle Handle() const = 0;
};

// One tick of the follow timer: keep the note on top, mirror the target's
// minimized state and carry the note along with the target's corner.
void FollowTick(const AttachmentState& state, NoteState& note, NoteSurface& surface,
                WindowServices& services, const Units& units);

} // namespace kleevo
