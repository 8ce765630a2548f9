#pragma once

#include <string>

namespace kleevo {

// Checked before the toolkit starts, which would abort without a display.
// Returns an empty string when a display can be reached, else one line for the
// user saying why not. Defined by each backend.
std::string DisplayProblem();

} // namespace kleevo

namespace kleevo {

// Picks the window system the toolkit runs on, before it starts. On a Wayland
// session that also offers an X display (XWayland), that is the X display:
// Wayland lists no other programs' windows, so only there can the note follow
// them. Leaves a choice the user made (QT_QPA_PLATFORM) alone.
void ChooseWindowSystem();

} // namespace kleevo
