// On a Wayland session, the toolkit goes to XWayland where there is one.

#include "platform/ChooseWindowSystem.h"

#include "platform/x11/XcbConnection.h"

#include <cstdlib>

namespace kleevo {

void ChooseWindowSystem() {
    const char* chosen = std::getenv("QT_QPA_PLATFORM");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* display = std::getenv("DISPLAY");
    if ((chosen && *chosen) || !wayland || !*wayland || !display || !*display)
        return;
    if (x11::XcbConnection::Reachable(nullptr))
        setenv("QT_QPA_PLATFORM", "xcb", 1);
}

} // namespace kleevo
