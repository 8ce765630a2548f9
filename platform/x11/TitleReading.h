#pragma once

// Reads a window's title: _NET_WM_NAME, else WM_NAME. One window's two requests go out together;
// a listing of many asks WM_NAME only of the windows that have no UTF-8 title.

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

// The two steps apart. _NET_WM_NAME first: its reply also tells whether the window still exists,
// for a listing that asks nothing else that would.
struct Utf8Title {
    bool Gone = false;
    // Empty for a window that has no UTF-8 title: its title is WM_NAME's (CollectWmName).
    std::optional<DecodedTitle> Title;
};
xcb_get_property_cookie_t RequestNetWmName(XcbConnection& connection, xcb_window_t window);
Utf8Title CollectNetWmName(XcbConnection& connection, xcb_get_property_cookie_t cookie);
xcb_get_property_cookie_t RequestWmName(XcbConnection& connection, xcb_window_t window);
// Empty when the window is gone.
std::optional<DecodedTitle> CollectWmName(XcbConnection& connection,
                                          xcb_get_property_cookie_t cookie);

} // namespace kleevo::x11
