// Picking a window under the pointer.

#include "platform/x11/PointerPick.h"

#include "platform/x11/PropertyTable.h"

#include <string_view>
#include <utility>

namespace kleevo::x11 {

namespace {

// The crosshair glyph of the X cursor font, and its mask just after it.
constexpr std::uint16_t CrosshairGlyph = 34;

// A window manager puts a client at most a few frames deep; a tree deeper than this is not one
// we can trust to lead anywhere.
constexpr int MaxFrameDepth = 8;

bool HasWmState(XcbConnection& connection, xcb_window_t window) {
    const auto reply =
        connection.TakeProperty(property::WmStatePresent.Request(connection, window));
    return property::WmStatePresent.Read(connection, reply.get());
}

bool IsDesktopWindow(XcbConnection& connection, xcb_window_t window) {
    xcb_ewmh_connection_t* ewmh = connection.Ewmh();
    const auto reply =
        connection.TakeProperty(property::NetWmWindowType.Request(connection, window));
    for (const std::uint32_t type : property::NetWmWindowType.Read(connection, reply.get())) {
        if (type == ewmh->_NET_WM_WINDOW_TYPE_DESKTOP) {
            return true;
        }
    }
    return false;
}

// The child of window that holds the root point (x, y), the topmost one where several do.
xcb_window_t ChildAt(XcbConnection& connection, xcb_window_t window, std::int16_t x,
                     std::int16_t y) {
    xcb_connection_t* c = connection.Xcb();
    const auto reply = connection.Take(
        xcb_translate_coordinates_reply,
        connection.Sent(xcb_translate_coordinates(c, connection.Root(), window, x, y)));
    return reply ? reply->child : xcb_window_t{XCB_WINDOW_NONE};
}

} // namespace

xcb_window_t ClientAt(XcbConnection& connection, std::int16_t x, std::int16_t y) {
    xcb_window_t window = ChildAt(connection, connection.Root(), x, y);
    for (int depth = 0; window != XCB_WINDOW_NONE && depth < MaxFrameDepth; ++depth) {
        if (HasWmState(connection, window)) {
            return IsDesktopWindow(connection, window) ? xcb_window_t{XCB_WINDOW_NONE} : window;
        }
        window = ChildAt(connection, window, x, y);
    }
    return XCB_WINDOW_NONE;
}

xcb_window_t ClientUnderPointer(XcbConnection& connection) {
    const auto pointer =
        connection.Take(xcb_query_pointer_reply,
                        connection.Sent(xcb_query_pointer(connection.Xcb(), connection.Root())));
    if (!pointer || !pointer->same_screen) {
        return XCB_WINDOW_NONE;
    }
    return ClientAt(connection, pointer->root_x, pointer->root_y);
}

std::string ProgramOf(XcbConnection& connection, xcb_window_t window) {
    const auto reply = connection.TakeProperty(property::WmClass.Request(connection, window));
    const std::string_view value = property::WmClass.Read(connection, reply.get());
    // "instance\0class\0": the class is what every window of the program shares.
    const std::size_t split = value.find('\0');
    if (split == std::string_view::npos) {
        return {};
    }
    std::string_view klass = value.substr(split + 1);
    klass = klass.substr(0, klass.find('\0'));
    return std::string(klass);
}

PointerPick::PointerPick(XcbConnection& connection, EventRouter& events) : connection_(connection) {
    events.OnButton(
        [this](const xcb_button_press_event_t& event, bool press) { OnButton(event, press); });
}

PointerPick::~PointerPick() {
    if (connection_.Up()) {
        Cancel();
        if (crosshair_ != XCB_CURSOR_NONE) {
            xcb_free_cursor(connection_.Xcb(), crosshair_);
            connection_.Flush();
        }
    }
}

bool PointerPick::Begin(std::function<void(xcb_window_t)> picked) {
    xcb_connection_t* c = connection_.Xcb();
    if (crosshair_ == XCB_CURSOR_NONE) {
        const xcb_font_t font = xcb_generate_id(c);
        xcb_open_font(c, font, 6, "cursor");
        crosshair_ = xcb_generate_id(c);
        xcb_create_glyph_cursor(c, crosshair_, font, font, CrosshairGlyph, CrosshairGlyph + 1, 0, 0,
                                0, 0xFFFF, 0xFFFF, 0xFFFF);
        xcb_close_font(c, font);
    }
    // Both buttons' events, so that the release of the click does not reach the window under
    // it either: the click is the pick's alone.
    const auto reply = connection_.Take(
        xcb_grab_pointer_reply,
        connection_.Sent(xcb_grab_pointer(
            c, 0, connection_.Root(), XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE,
            XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_WINDOW_NONE, crosshair_,
            XCB_CURRENT_TIME)));
    if (!reply || reply->status != XCB_GRAB_STATUS_SUCCESS) {
        return false;
    }
    holding_ = true;
    picked_ = std::move(picked);
    return true;
}

void PointerPick::Cancel() {
    if (!holding_) {
        return;
    }
    holding_ = false;
    picked_ = {};
    xcb_ungrab_pointer(connection_.Xcb(), XCB_CURRENT_TIME);
    connection_.Flush();
}

void PointerPick::OnButton(const xcb_button_press_event_t& event, bool press) {
    if (!holding_) {
        return;
    }
    // The press picks; the hold ends with its release, so that the release stays ours as well
    // and reaches no window under the pointer.
    if (press && picked_) {
        auto picked = std::move(picked_);
        picked_ = {};
        picked(ClientAt(connection_, event.root_x, event.root_y));
    } else if (!press && !picked_) {
        holding_ = false;
        xcb_ungrab_pointer(connection_.Xcb(), XCB_CURRENT_TIME);
        connection_.Flush();
    }
}

} // namespace kleevo::x11
