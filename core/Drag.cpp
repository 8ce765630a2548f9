/*
 * Turns pointer moves on the title strip into note positions, from the press StartDrag records to
 * EndDrag, which measures the offsets anew.
 */
#include "core/Drag.h"

namespace kleevo {

void StartDrag(NoteState& note, float x, float y) {
    note.DragStartX = x;
    note.DragStartY = y;
    note.Dragging = true;
}

std::optional<NotePosition> DragTarget(const NoteState& note, NotePosition current, float x,
                                       float y) {
    if (!note.Dragging)
        return std::nullopt;
    // Pressed at 30, a pointer at 50 moves a note from 200 to 220.
    return NotePosition{(current.Left + x) - ValueOrZero(note.DragStartX),
                        (current.Top + y) - ValueOrZero(note.DragStartY)};
}

bool RetakeOffsets(AttachmentState& state, const NoteState& note, NotePosition current,
                   const Units& units) {
    return ComputeOffsets(state, current.Left, current.Top, ValueOrZero(note.LastTargetLeft),
                          ValueOrZero(note.LastTargetTop), units);
}

bool EndDrag(AttachmentState& state, NoteState& note, NotePosition current, const Units& units) {
    const bool taken = RetakeOffsets(state, note, current, units);
    // Cleared even when the offsets were refused, so the release ends the drag either way.
    note.Dragging = false;
    return taken;
}

} // namespace kleevo
