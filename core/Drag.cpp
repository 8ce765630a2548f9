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
    return NotePosition{(current.Left + x) - ValueOrZero(note.DragStartX),
                        (current.Top + y) - ValueOrZero(note.DragStartY)};
}

bool RetakeOffsets(AttachmentState& state, const NoteState& note, NotePosition current,
                   const Units& units) {
    const std::int16_t oldTop = state.OffsetTop;
    const std::int16_t oldLeft = state.OffsetLeft;
    const bool taken =
        ComputeOffsets(state, current.Left, current.Top, ValueOrZero(note.LastTargetLeft),
                       ValueOrZero(note.LastTargetTop), units);
    if (!taken) {
        state.OffsetTop = oldTop;
        state.OffsetLeft = oldLeft;
    }
    return taken;
}

bool EndDrag(AttachmentState& state, NoteState& note, NotePosition current, const Units& units) {
    const bool taken = RetakeOffsets(state, note, current, units);
    note.Dragging = false;
    return taken;
}

} // namespace kleevo
