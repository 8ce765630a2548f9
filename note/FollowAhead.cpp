#include "note/FollowAhead.h"

#include "core/FollowRule.h"
#include "note/Screens.h"

#include <QWidget>

#include <utility>
#include <vector>

using namespace kleevo;

FollowAhead::FollowAhead(const QWidget& window, const Note& note, const NoteState& noteState,
                         const AttachmentState& state, const OwnMoves& moves,
                         WindowServices& services)
    : window_(window), note_(note), noteState_(noteState), state_(state), moves_(moves),
      services_(services) {}

void FollowAhead::AfterTick(bool moved) {
    const Key key{ValueOrZero(noteState_.LastTargetLeft), ValueOrZero(noteState_.LastTargetTop),
                  window_.pos(), window_.size(), note_.NoteShown() && !noteState_.Dragging};
    if (!moved && key_ == key && (services_.FollowingAhead() || !held_))
        return;
    key_ = key;
    held_ = false;
    if (!key.Shown || !noteState_.LastTargetLeft || !noteState_.LastTargetTop) {
        services_.StopFollowingAhead();
        return;
    }
    const std::vector<ScreenScale> scales = ScreenScales();
    if (scales.empty()) {
        services_.StopFollowingAhead();
        return;
    }
    std::optional<FollowRule> rule =
        MakeFollowRule(state_, note_.Reach(scales.front().Scale), scales, ScreenRectsInPixels());
    const PixelPoint corner{*noteState_.LastTargetLeft, *noteState_.LastTargetTop};
    // Only where the note stands where the rule would have put it: where it does not (the tick
    // kept one axis of a note the window manager moved, say) the rule would move it elsewhere.
    const std::optional<PixelPoint> place = rule ? rule->PlaceFor(corner) : std::nullopt;
    if (!place || moves_.Position(note_.Handle()) != place) {
        services_.StopFollowingAhead();
        return;
    }
    held_ = services_.FollowAhead(note_.Handle(), corner, [rule = std::move(*rule)](PixelPoint at) {
        return rule.PlaceFor(at);
    });
}
