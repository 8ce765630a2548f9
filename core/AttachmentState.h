#pragma once

#include "core/Units.h"
#include "platform/WindowServices.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kleevo {

// One top-level window as the last snapshot saw it. Where it stands (State and the rectangle)
// is filled only for the window chosen at an apply, as the apply read it (RecordPlacement):
// nothing reads it for the others, and the snapshot leaves it empty.
struct WindowRecord {
    WindowHandle hWnd = 0;
    std::string Caption; // the title followed by one space; " " for an untitled window
    std::string State;   // "Normal", "Minimized", "Maximized" or empty
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;
};

// The program-wide attachment state. There is one note per program, so one of these.
struct AttachmentState {
    // Snapshot of the top-level windows in enumeration order. Record i of the
    // user-visible numbering (1..WindowCount) is WindowList[i - 1].
    std::vector<WindowRecord> WindowList;
    std::int16_t WindowCount = 0;
    std::int32_t OffsetTop = 0;  // note top minus target top, twips
    std::int32_t OffsetLeft = 0; // note left minus target left, twips
    WindowHandle TargetWindow = 0;
    // The chooser text TargetWindow was attached by; empty while the note follows nothing.
    std::string TargetCaption;
};

// The rectangle the note follows: where the window stands while it is shown normally (snapped
// to half of the screen, too), and its normal (restored) rectangle while it is maximized or
// minimized, so that the note keeps its place by the window it will be restored to.
PixelRect FollowedRectangle(const WindowPlacement& placement);

// An optional value that reads as 0 wherever it is used while it holds nothing.
template <typename T> T ValueOrZero(const std::optional<T>& v) {
    return v.value_or(T{});
}

// The state the note window holds for dragging and following.
// What a follow tick that found nothing to do saw: the window services' count of changes (see
// WindowServices::WatchedChanges) and everything of the note the tick's rules read.
struct IdleTick {
    std::uint64_t Changes = 0;
    WindowHandle Target = 0;
    std::int32_t OffsetLeft = 0;
    std::int32_t OffsetTop = 0;
    bool Visible = false;
    bool Withdrawn = false;
    std::optional<std::int32_t> TargetLeft;
    std::optional<std::int32_t> TargetTop;
    std::optional<std::uint32_t> Desktop;

    bool operator==(const IdleTick&) const = default;
};

struct NoteState {
    bool Dragging = false;
    std::optional<float> DragStartY;
    std::optional<float> DragStartX;
    std::optional<std::int32_t> LastTargetLeft;
    std::optional<std::int32_t> LastTargetTop;
    // The whole rectangle the last follow tick followed, whose monitor's scale the offsets are
    // kept in (see UnitsOfPlace).
    std::optional<PixelRect> LastTargetRect;
    // The desktop the follow tick last put the note on; empty when it may have been forgotten.
    std::optional<std::uint32_t> NoteDesktop;
    // The last tick, if it had nothing to do: a tick that sees all of it again has nothing to do
    // either, and asks the window services nothing more.
    std::optional<IdleTick> LastIdleTick;
};

// How far the note's corner may lie from its target's, in pixels on either axis. Window systems
// place windows at 16-bit coordinates (X carries no others, and Windows' move messages report a
// window's place in two 16-bit halves), so two corners on any desktop, however many monitors
// wide, lie at most this far apart. An offset beyond it could not be applied back: the note
// would be placed where no window can stand.
inline constexpr std::int32_t MaxOffsetPixels = 65535;

// Rounds to the nearest integer, ties to even. Empty when the result does not fit in 32 bits
// (or the value is not a number).
std::optional<std::int32_t> RoundToInt32(double value);

// Stores the note's offset from the target's corner, in twips: OffsetTop first, then
// OffsetLeft. Returns false, storing neither, when an offset reaches farther than
// MaxOffsetPixels.
bool ComputeOffsets(AttachmentState& state, float noteLeft, float noteTop, std::int32_t targetLeft,
                    std::int32_t targetTop, const Units& units);

} // namespace kleevo
