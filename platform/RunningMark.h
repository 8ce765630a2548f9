#pragma once

namespace kleevo {

// Marks this program as running, for as long as it runs, where its installer and uninstaller
// look for that before they replace or remove its files. Defined by each backend; does nothing
// where no installer asks.
void MarkProgramRunning();

} // namespace kleevo
