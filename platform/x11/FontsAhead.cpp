// The fonts read ahead where the toolkit finds them through fontconfig: on Linux, on X11 and on
// Wayland alike.

#include "platform/FontsAhead.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <system_error>

namespace kleevo {

namespace {

// Fontconfig reads its settings from the environment while it loads, and the C library's
// environment may not change meanwhile. The toolkit changes it as it starts only to take a
// launcher's startup notice out of it (Qt's X11 connection removes DESKTOP_STARTUP_ID, its
// Wayland windows XDG_ACTIVATION_TOKEN), so with either set the toolkit reads the fonts itself.
bool EnvironmentStaysAsItIs() {
    for (const char* name : {"DESKTOP_STARTUP_ID", "XDG_ACTIVATION_TOKEN"}) {
        if (std::getenv(name) != nullptr) {
            return false;
        }
    }
    return true;
}

} // namespace

FontsAhead::FontsAhead() {
    if (!EnvironmentStaysAsItIs()) {
        return;
    }
    try {
        // The toolkit's font database loads the same configuration when it first needs it, and
        // finds it loaded. Fontconfig sets up its configuration once for the whole process, so
        // a reading the toolkit began meanwhile would be wasted but harmless.
        reader_ = std::thread([] { FcInit(); });
    } catch (const std::system_error&) {
        // No thread to be had: the toolkit reads the fonts when it needs them.
    }
}

FontsAhead::~FontsAhead() {
    Wait();
}

void FontsAhead::Wait() {
    if (reader_.joinable()) {
        reader_.join();
    }
}

} // namespace kleevo
