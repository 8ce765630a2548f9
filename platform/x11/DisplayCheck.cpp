#include "DisplayCheck.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <string>

namespace kleevo {

std::string DisplayProblem() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool reached = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    if (reached) {
        return {};
    }
    // A Wayland session without XWayland is no problem: the toolkit runs on Wayland and the note
    // works unattached, since Wayland lists no other programs' windows.
    if (const char* wayland = std::getenv("WAYLAND_DISPLAY"); wayland && *wayland) {
        return {};
    }
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        return "kleevo: cannot open the X display (DISPLAY is not set)";
    }
    return "kleevo: cannot open the X display \"" + std::string(display) +
           "\" (is an X server running there?)";
}

} // namespace kleevo

namespace kleevo {

void ChooseWindowSystem() {
    const char* chosen = std::getenv("QT_QPA_PLATFORM");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* display = std::getenv("DISPLAY");
    if ((chosen && *chosen) || !wayland || !*wayland || !display || !*display)
        return;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool reached = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    if (reached)
        setenv("QT_QPA_PLATFORM", "xcb", 1);
}

} // namespace kleevo
