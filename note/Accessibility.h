#pragma once

namespace kleevo {

// Tells the toolkit how assistive technology (AT-SPI on Linux, UI Automation on Windows) is to
// see the program's own widgets: the note as a window, the dialog as a dialog, and the picture
// of the note's star and cross as two push buttons, "Configure" and "Close", whose press action
// does what a click on them does. Safe to call more than once.
void InstallAccessibility();

} // namespace kleevo
