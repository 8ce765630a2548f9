// A window's placement: the six requests in one batch, and the pure sums on their replies.

#include "platform/x11/PlacementReading.h"

#include <xcb/xcb_ewmh.h>
#include <xcb/xcb_icccm.h>

#include <algorithm>
#include <limits>

namespace kleevo::x11 {

namespace {

std::int32_t Saturated(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

} // namespace

FrameExtents FrameExtentsOf(std::span<const std::uint32_t> values, ScreenSize screen) {
    if (values.size() != 4) {
        return {};
    }
    // Compared unsigned: a value of 2^31 or more, negative as a signed size, is above any screen.
    const auto fits = [](std::uint32_t v, std::int32_t room) {
        return room >= 0 && v <= static_cast<std::uint32_t>(room);
    };
    if (!fits(values[0], screen.width) || !fits(values[1], screen.width) ||
        !fits(values[2], screen.height) || !fits(values[3], screen.height)) {
        return {};
    }
    return {static_cast<std::int32_t>(values[0]), static_cast<std::int32_t>(values[1]),
            static_cast<std::int32_t>(values[2]), static_cast<std::int32_t>(values[3])};
}

FrameExtents ShadowsOf(std::span<const std::uint32_t> values, std::int32_t width,
                       std::int32_t height) {
    if (values.size() != 4 || width < 0 || height < 0) {
        return {};
    }
    // Summed in 64 bits, unsigned: no pair of 32-bit values wraps round to a small sum.
    const auto within = [](std::uint32_t a, std::uint32_t b, std::int32_t room) {
        return std::uint64_t{a} + b < static_cast<std::uint64_t>(room);
    };
    if (!within(values[0], values[1], width) || !within(values[2], values[3], height)) {
        return {};
    }
    return {static_cast<std::int32_t>(values[0]), static_cast<std::int32_t>(values[1]),
            static_cast<std::int32_t>(values[2]), static_cast<std::int32_t>(values[3])};
}

std::int32_t ShowStateOf(std::optional<std::uint32_t> wmState,
                         std::span<const std::uint32_t> netWmState, const ShowStateAtoms& atoms) {
    bool hidden = wmState == XCB_ICCCM_WM_STATE_ICONIC;
    bool maximizedVert = false;
    bool maximizedHorz = false;
    for (const std::uint32_t atom : netWmState) {
        hidden = hidden || atom == atoms.hidden;
        maximizedVert = maximizedVert || atom == atoms.maximizedVert;
        maximizedHorz = maximizedHorz || atom == atoms.maximizedHorz;
    }
    if (hidden) {
        return ShowMinimized;
    }
    if (maximizedVert && maximizedHorz) {
        return ShowMaximized;
    }
    return ShowNormal;
}

// The translated origin is the client's inside corner; its own X border (zero under a
// reparenting window manager) and the frame lie around it. X11 publishes no restored rectangle,
// so the normal rectangle is the one the window has now, maximized or not.
PlacementFacts ComposePlacement(const PlacementShape& shape, std::int32_t originX,
                                std::int32_t originY) {
    PlacementFacts facts{.placement = {}, .shape = shape};
    facts.placement.showCmd = shape.showCmd;
    const FrameExtents& e = shape.extents;
    const FrameExtents& s = shape.shadows;
    const std::int64_t x = originX;
    const std::int64_t y = originY;
    const std::int64_t border = shape.border;
    PixelRect& rect = facts.placement.rcNormalPosition;
    rect.Left = Saturated(x - border - e.left + s.left);
    rect.Top = Saturated(y - border - e.top + s.top);
    rect.Right = Saturated(x + shape.width + border + e.right - s.right);
    rect.Bottom = Saturated(y + shape.height + border + e.bottom - s.bottom);
    return facts;
}

PlacementRequests RequestPlacement(XcbConnection& connection, xcb_window_t window) {
    xcb_ewmh_connection_t& ewmh = *connection.Ewmh();
    return {connection.RequestProperty(window, ewmh._NET_WM_STATE, WindowStateFetchUnits),
            connection.RequestProperty(window, connection.WmStateAtom(), 2),
            connection.RequestProperty(window, ewmh._NET_FRAME_EXTENTS, 4),
            connection.RequestProperty(window, connection.GtkFrameExtentsAtom(), 4),
            connection.Sent(xcb_get_geometry(connection.Xcb(), window)),
            connection.Sent(
                xcb_translate_coordinates(connection.Xcb(), window, connection.Root(), 0, 0))};
}

std::optional<PlacementFacts> CollectPlacement(XcbConnection& connection,
                                               const PlacementRequests& requests) {
    const auto netWmState = connection.TakeProperty(requests.netWmState);
    const auto wmStateReply = connection.TakeProperty(requests.wmState);
    const auto frameExtents = connection.TakeProperty(requests.frameExtents);
    const auto shadows = connection.TakeProperty(requests.shadows);
    const auto geometry = connection.Take(&xcb_get_geometry_reply, requests.geometry);
    const auto origin = connection.Take(&xcb_translate_coordinates_reply, requests.origin);
    if (!netWmState || !wmStateReply || !frameExtents || !shadows || !geometry || !origin) {
        return std::nullopt;
    }

    PlacementShape shape;
    if (const auto state = CardinalsOf(wmStateReply.get()); !state.empty()) {
        shape.wmState = state[0];
    }
    const xcb_ewmh_connection_t& ewmh = *connection.Ewmh();
    const auto states = CardinalsOf(netWmState.get());
    shape.showCmd = ShowStateOf(shape.wmState, states,
                                {ewmh._NET_WM_STATE_HIDDEN, ewmh._NET_WM_STATE_MAXIMIZED_VERT,
                                 ewmh._NET_WM_STATE_MAXIMIZED_HORZ});
    shape.fullscreen =
        std::find(states.begin(), states.end(), ewmh._NET_WM_STATE_FULLSCREEN) != states.end();
    // No frame: an undecorated window, or no window manager.
    if (frameExtents->type == XCB_ATOM_CARDINAL) {
        shape.extents = FrameExtentsOf(CardinalsOf(frameExtents.get()), connection.ScreenPixels());
    }
    shape.border = geometry->border_width;
    shape.width = geometry->width;
    shape.height = geometry->height;
    if (shadows->type == XCB_ATOM_CARDINAL) {
        shape.shadows = ShadowsOf(CardinalsOf(shadows.get()), shape.width, shape.height);
    }
    return ComposePlacement(shape, origin->dst_x, origin->dst_y);
}

} // namespace kleevo::x11
