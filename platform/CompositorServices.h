#pragma once

#include "platform/WindowServices.h"

#include <memory>

// Where the compositor, not the window system, knows other programs' windows (a Wayland session
// of KDE Plasma's KWin), the window services come from it. Defined by each backend; where there
// is no such compositor, the first says no and the second gives nothing.

namespace kleevo {

// Called before the toolkit starts: whether the session's compositor serves the windows. If so,
// it has the toolkit run on the compositor's own display protocol (unless the user chose one)
// and the X display, if any, is left alone.
bool UseCompositorServices();

// Called once the toolkit runs, after UseCompositorServices said yes: the compositor's window
// services, or null if the compositor would not take them (the program then runs unattached).
std::unique_ptr<WindowServices> CreateCompositorServices();

} // namespace kleevo
