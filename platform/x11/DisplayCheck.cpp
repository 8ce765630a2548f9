// Whether the program can start on an X display, and if not, why not in one line.

#include "platform/DisplayCheck.h"

#include "platform/x11/XcbConnection.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <string>

namespace kleevo {

std::string DisplayProblem() {
    if (x11::XcbConnection::Reachable(nullptr)) {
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
