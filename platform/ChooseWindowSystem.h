#pragma once

// The window system the toolkit is to run on, picked before it starts. Defined by each backend.

namespace kleevo {

// On a Wayland session that also offers an X display (XWayland), picks that X display: Wayland
// lists no other programs' windows, so only there can the note follow them. Leaves a choice the
// user made (QT_QPA_PLATFORM) alone.
void ChooseWindowSystem();

} // namespace kleevo
