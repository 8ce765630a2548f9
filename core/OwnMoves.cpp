#include "core/OwnMoves.h"

#include "core/AttachmentState.h"

#include <cstdlib>

namespace kleevo {

std::optional<PixelPoint> OwnMoves::Position(WindowHandle note) const {
    if (placed_)
        return placed_;
    WindowPlacement placement;
    if (!services_.GetWindowPlacement(note, placement))
        return std::nullopt;
    const PixelRect rect = FollowedRectangle(placement);
    return PixelPoint{rect.Left, rect.Top};
}

bool OwnMoves::Move(WindowHandle note, PixelPoint to) {
    if (services_.MoveWindow(note, to.X, to.Y)) {
        placed_ = to;
        placedSeen_ = false;
        return true;
    }
    placed_.reset();
    return false;
}

void OwnMoves::Reported(PixelPoint at, int slack) {
    if (!placed_)
        return;
    const bool atPlaced =
        std::abs(at.X - placed_->X) <= slack && std::abs(at.Y - placed_->Y) <= slack;
    if (atPlaced)
        placedSeen_ = true;
    else if (placedSeen_)
        placed_.reset();
}

} // namespace kleevo
