#include "core/FollowRule.h"

#include <algorithm>
#include <utility>

namespace kleevo {

namespace {

bool SameScale(const Units& a, const Units& b) {
    return a.TwipsPerPixelX == b.TwipsPerPixelX && a.TwipsPerPixelY == b.TwipsPerPixelY &&
           a.PixelRatio == b.PixelRatio;
}

} // namespace

std::optional<PixelPoint> FollowRule::PlaceFor(PixelPoint corner) const {
    // FollowTick's twips, then Form1::PlaceTwips's pixels and ShownPlace.
    const float left = Scale.PixelsToTwipsX(corner.X) + OffsetLeft;
    const float top = Scale.PixelsToTwipsY(corner.Y) + OffsetTop;
    const PixelPoint intended{Scale.TwipsToPixelsX(left), Scale.TwipsToPixelsY(top)};
    if (ShownPlace(intended, Reach, Screens) != intended)
        return std::nullopt;
    return intended;
}

std::optional<FollowRule> MakeFollowRule(const AttachmentState& state, const NoteReach& reach,
                                         std::span<const ScreenScale> scales,
                                         std::vector<PixelRect> screens) {
    if (scales.empty() || screens.empty())
        return std::nullopt;
    const Units& scale = scales.front().Scale;
    if (!std::all_of(scales.begin(), scales.end(),
                     [&](const ScreenScale& s) { return SameScale(s.Scale, scale); }))
        return std::nullopt;
    return FollowRule{scale, static_cast<float>(state.OffsetLeft),
                      static_cast<float>(state.OffsetTop), reach, std::move(screens)};
}

} // namespace kleevo
