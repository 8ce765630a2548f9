#pragma once

#include "core/AttachmentState.h"
#include "core/ScreenReach.h"
#include "core/ScreenScale.h"

#include <optional>
#include <span>
#include <vector>

namespace kleevo {

// Where the follow tick puts the note for a corner of its target, as a plain value that the
// window services can apply to a move of the target on a thread of their own, before the program
// has read the move (WindowServices::FollowAhead). It holds for as long as the note keeps its
// offsets, its size and the screens it was made with.
struct FollowRule {
    Units Scale;
    float OffsetLeft = 0; // twips, as the tick adds them
    float OffsetTop = 0;
    NoteReach Reach;
    std::vector<PixelRect> Screens;

    // The note's place for the target's corner at corner, worked out step by step as the tick
    // and the note's move work it out (the same conversions in the same order, so the same
    // roundings); empty where the note would not stand at its offset (its star and cross off
    // the screens), which is left to the tick.
    std::optional<PixelPoint> PlaceFor(PixelPoint corner) const;
};

// The rule for state's offsets, the note's reach and the screens where windows may stand; empty
// where the monitors have different scales (or none is known): the tick's units then depend on
// where the target is, which the rule does not follow.
std::optional<FollowRule> MakeFollowRule(const AttachmentState& state, const NoteReach& reach,
                                         std::span<const ScreenScale> scales,
                                         std::vector<PixelRect> screens);

} // namespace kleevo
