#pragma once

#include "core/AttachmentState.h"

namespace kleevo {

struct NotePosition {
    float Left = 0;
    float Top = 0;
};

// A press on the title strip at (x, y), in twips of the strip's own coordinates.
void StartDrag(NoteState& note, float x, float y);

// Where the note goes for a pointer move to (x, y) in the strip's coordinates,
// so that the pointer stays over the point of the strip it pressed. Empty when
// no drag is in progress.
std::optional<NotePosition> DragTarget(const NoteState& note, NotePosition current, float x,
                                       float y);

// Takes the offsets anew from the note's position and the target corner seen last, as after
// anything the user did that moved the note's corner. An offset that reaches farther than
// MaxOffsetPixels is refused: both offsets keep their values, so nothing ever wraps. Returns
// whether they were taken.
bool RetakeOffsets(AttachmentState& state, const NoteState& note, NotePosition current,
                   const Units& units);

// The release: takes the offsets anew from the note's position and the target
// corner seen last, refused as RetakeOffsets refuses them. Returns whether the new offsets were
// taken.
bool EndDrag(AttachmentState& state, NoteState& note, NotePosition current, const Units& units);

} // namespace kleevo
