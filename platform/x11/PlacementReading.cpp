// A window's placement: the six requests in one batch, and the pure sums on their replies.

#include "platform/x11/PlacementReading.h"

#include <xcb/xcb_ewmh.h>
#include <xcb/xcb_icccm.h>

#include <algorithm>
#include <limits>

namespace kleevo::x11 {

namespace {

// Clamps before it narrows: a sum of 2147483657 comes back as 2147483647, where a bare cast would
// wrap to a negative edge.
std::int32_t Saturated(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

} // namespace

// Makes one pass over the atoms, gathering two independent flags, and ranks them only at the end,
// so the order of the atoms in the list doesn't matter.
std::int32_t ShowStateOf(std::optional<std::uint32_t> wmState,
                         std::span<const std::uint32_t> netWmState, const ShowStateAtoms& atoms) {
    // An empty wmState compares unequal to Iconic, so a window without the property starts as not
    // hidden.
    bool hidden = wmState == XCB_ICCCM_WM_STATE_ICONIC;
    bool maximized = false;
    for (const std::uint32_t atom : netWmState) {
        // The members of ShowStateAtoms default to XCB_ATOM_NONE: without this skip, a zero in the
        // list would match an unset one and report a state the window doesn't have.
        if (atom == XCB_ATOM_NONE) {
            continue;
        }
        hidden = hidden || atom == atoms.Hidden || atom == atoms.Shaded;
        maximized = maximized || atom == atoms.MaximizedVert || atom == atoms.MaximizedHorz;
    }
    // Hidden is tested first, so a maximized window that is then minimized reads as ShowMinimized.
    if (hidden) {
        return ShowMinimized;
    }
    return maximized ? ShowMaximized : ShowNormal;
}

// The translated origin is the client's inside corner; its own X border (zero under a
// reparenting window manager) and the frame lie around it. X11 publishes no restored rectangle,
// so the normal rectangle is the one the window has now, maximized or not.
PlacementFacts ComposePlacement(const PlacementShape& shape, std::int32_t originX,
                                std::int32_t originY) {
    PlacementFacts facts{.Placement = {}, .Shape = shape};
    facts.Placement.showCmd = shape.showCmd;
    const FrameExtents& e = shape.Extents;
    const FrameExtents& s = shape.Shadows;
    // With x and y widened first, every partial sum below is 64-bit too.
    const std::int64_t x = originX;
    const std::int64_t y = originY;
    const std::int64_t border = shape.Border;
    PixelRect& rect = facts.Placement.rcNormalPosition;
    // With the origin at (105, 130), a client of 800x600, no border, extents of 5 left, 30 top, 5
    // right and 5 bottom, and no shadows, the edges are 100, 100, 910 and 735. A left shadow of 26
    // would move Left in to 126.
    rect.Left = Saturated(x - border - e.Left + s.Left);
    rect.Top = Saturated(y - border - e.Top + s.Top);
    rect.Right = Saturated(x + shape.Width + border + e.Right - s.Right);
    rect.Bottom = Saturated(y + shape.Height + border + e.Bottom - s.Bottom);
    return facts;
}

// The initializers follow the member order of PlacementRequests. The first four cookies share one
// type, so swapping two would compile and read the wrong property. The origin comes from
// translating (0, 0) to the root, since the geometry reply's own x and y are relative to the
// parent, which may be a frame.
PlacementRequests RequestPlacement(XcbConnection& connection, xcb_window_t window) {
    return {property::NetWmState.Request(connection, window),
            property::WmState.Request(connection, window),
            property::NetFrameExtents.Request(connection, window),
            property::GtkFrameExtents.Request(connection, window),
            connection.Sent(xcb_get_geometry(connection.Xcb(), window)),
            connection.Sent(
                xcb_translate_coordinates(connection.Xcb(), window, connection.Root(), 0, 0))};
}

std::optional<PlacementFacts> CollectPlacement(XcbConnection& connection,
                                               const PlacementRequests& requests) {
    const auto netWmState = connection.TakeProperty(requests.NetWmState);
    const auto wmStateReply = connection.TakeProperty(requests.WmState);
    const auto frameExtents = connection.TakeProperty(requests.FrameExtents);
    const auto shadows = connection.TakeProperty(requests.Shadows);
    const auto geometry = connection.Take(&xcb_get_geometry_reply, requests.Geometry);
    const auto origin = connection.Take(&xcb_translate_coordinates_reply, requests.Origin);
    // One missing reply discards the whole reading, so a window destroyed partway through the
    // batch never yields a half-filled placement.
    if (!netWmState || !wmStateReply || !frameExtents || !shadows || !geometry || !origin) {
        return std::nullopt;
    }

    PlacementShape shape;
    shape.WmState = property::WmState.Read(connection, wmStateReply.get());
    const xcb_ewmh_connection_t& ewmh = *connection.Ewmh();
    const auto states = property::NetWmState.Read(connection, netWmState.get());
    // Four atoms of one type, in the member order of ShowStateAtoms: hidden, vertical, horizontal,
    // shaded.
    shape.showCmd = ShowStateOf(shape.WmState, states,
                                {ewmh._NET_WM_STATE_HIDDEN, ewmh._NET_WM_STATE_MAXIMIZED_VERT,
                                 ewmh._NET_WM_STATE_MAXIMIZED_HORZ, ewmh._NET_WM_STATE_SHADED});
    // Kept apart from showCmd: a window that is only fullscreen still reads as ShowNormal there.
    shape.Fullscreen =
        std::find(states.begin(), states.end(), ewmh._NET_WM_STATE_FULLSCREEN) != states.end();
    shape.Extents = property::NetFrameExtents.Read(connection, frameExtents.get());
    shape.Border = geometry->border_width;
    shape.Width = geometry->width;
    shape.Height = geometry->height;
    // Needs Width and Height already set above; before that they are still zero.
    shape.Shadows = ShadowsOf(property::GtkFrameExtents.Read(connection, shadows.get()),
                              shape.Width, shape.Height);
    return ComposePlacement(shape, origin->dst_x, origin->dst_y);
}

} // namespace kleevo::x11
