#pragma once

// Reads where a window is and how it is shown: the requests for one placement, sent together,
// and the composition of their replies, which needs no X server.

#include "platform/WindowServices.h"
#include "platform/x11/PropertyTable.h"
#include "platform/x11/XcbConnection.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <span>

namespace kleevo::x11 {

// What a reading of the placement holds besides the window's place on the screen: the show
// state and the sizes around the client. Each part changes only with an event the watch selects
// on the window itself, so for the watched window it is kept between readings.
struct PlacementShape {
    // ICCCM's WM_STATE: set by the window manager on every window it manages, and what marks a
    // top-level client when there is no EWMH client list.
    std::optional<std::uint32_t> WmState;
    std::int32_t showCmd = ShowNormal;
    // _NET_WM_STATE_FULLSCREEN: like a maximized window, the window is not where it will be
    // when it is restored.
    bool Fullscreen = false;
    FrameExtents Extents;
    // The invisible margins (shadows, the room to grab a resize) that a client-side decorated
    // window draws inside itself, as _GTK_FRAME_EXTENTS gives them: the window the user sees is
    // the client less these. They change with the window's state (a GTK window maximized
    // vertically draws smaller ones), and the visible corner is the one the note keeps its
    // offset from.
    FrameExtents Shadows;
    std::int32_t Border = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
};

struct PlacementFacts {
    WindowPlacement Placement;
    PlacementShape Shape;
};

// The _NET_WM_STATE atoms that decide the show state.
struct ShowStateAtoms {
    xcb_atom_t Hidden = XCB_ATOM_NONE;
    xcb_atom_t MaximizedVert = XCB_ATOM_NONE;
    xcb_atom_t MaximizedHorz = XCB_ATOM_NONE;
    xcb_atom_t Shaded = XCB_ATOM_NONE;
};

// Minimized when either WM_STATE says Iconic or _NET_WM_STATE holds HIDDEN (some window managers
// set only one of the two), and when the window is shaded (rolled up into its title bar): then
// too the window's body is gone from the screen until the user brings it back. Maximized in
// either direction: a window manager may maximize in two steps, one direction after the other,
// and a window maximized one way only is not at its restored place either. Else normal.
std::int32_t ShowStateOf(std::optional<std::uint32_t> wmState,
                         std::span<const std::uint32_t> netWmState, const ShowStateAtoms& atoms);

// The outer frame in root coordinates, from the client's inside corner there (originX, originY)
// and the shape around it, less the shadows inside the client. Summed in 64 bits; an edge beyond
// the 32-bit range ends at its end.
PlacementFacts ComposePlacement(const PlacementShape& shape, std::int32_t originX,
                                std::int32_t originY);

// The requests behind one placement, sent together.
struct PlacementRequests {
    xcb_get_property_cookie_t NetWmState;
    xcb_get_property_cookie_t WmState;
    xcb_get_property_cookie_t FrameExtents;
    xcb_get_property_cookie_t Shadows;
    xcb_get_geometry_cookie_t Geometry;
    xcb_translate_coordinates_cookie_t Origin;
};

PlacementRequests RequestPlacement(XcbConnection& connection, xcb_window_t window);

// Every reply is always taken, so none is left behind in xcb's queue. Empty when the window is
// gone.
std::optional<PlacementFacts> CollectPlacement(XcbConnection& connection,
                                               const PlacementRequests& requests);

} // namespace kleevo::x11
