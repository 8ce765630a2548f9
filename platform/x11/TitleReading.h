#pragma once

// Reads a window's title: _NET_WM_NAME, else WM_NAME, the two requests sent together.

#include "platform/x11/TitleText.h"
#include "platform/x11/XcbConnection.h"

#include <xcb/xcb.h>

#include <optional>

namespace kleevo::x11 {

struct TitleRequests {
    xcb_get_property_cookie_t NetWmName;
    xcb_get_property_cookie_t WmName;
};

TitleRequests RequestTitle(XcbConnection& connection, xcb_window_t window);

// Both replies are always taken, so none is left behind in xcb's queue. Empty when the window is
// gone; WM_NAME is read as its type says (Latin-1, UTF-8 or compound text).
std::optional<DecodedTitle> CollectTitle(XcbConnection& connection, const TitleRequests& requests);

} // namespace kleevo::x11
