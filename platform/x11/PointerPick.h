#pragma once

// Choosing a window by pointing at it: the pointer held on the root with a crosshair, and the
// client window found under the click through the window manager's frames.

#include "platform/x11/EventRouter.h"
#include "platform/x11/XcbConnection.h"

#include <xcb/xcb.h>

#include <functional>
#include <string>

namespace kleevo::x11 {

// The client window (the one that carries WM_STATE) that the user sees at a point of the root,
// followed down from the root's child there through the frames around it. NONE over the bare
// root, a desktop window, or a frame that holds no client.
xcb_window_t ClientAt(XcbConnection& connection, std::int16_t x, std::int16_t y);
// The same where the pointer is now; NONE when it is on another screen.
xcb_window_t ClientUnderPointer(XcbConnection& connection);

// The class half of WM_CLASS ("XTerm" of "xterm\0XTerm\0"); empty when the window is gone or
// sets none.
std::string ProgramOf(XcbConnection& connection, xcb_window_t window);

class PointerPick {
public:
    PointerPick(XcbConnection& connection, EventRouter& events);
    ~PointerPick();

    PointerPick(const PointerPick&) = delete;
    PointerPick& operator=(const PointerPick&) = delete;

    // Grabs the pointer on the root with the crosshair. False when the server refused the grab
    // (another client holds the pointer); nothing is held then.
    bool Begin(std::function<void(xcb_window_t client)> picked);
    void Cancel();

private:
    void OnButton(const xcb_button_press_event_t& event, bool press);

    XcbConnection& connection_;
    xcb_cursor_t crosshair_ = XCB_CURSOR_NONE;
    std::function<void(xcb_window_t)> picked_;
    bool holding_ = false;
};

} // namespace kleevo::x11
