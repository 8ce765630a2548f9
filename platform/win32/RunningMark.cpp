// The mark of a running Kleevo on Windows: a named mutex, held until the process ends.

#include "platform/RunningMark.h"

#include <windows.h>

namespace kleevo {

// The installer and the uninstaller open it by this name (packaging/NSIS.template.in): while
// it exists, a Kleevo of this session runs, and its files are in use. Files held open cannot be
// replaced, and a silent install over them would leave the old program in place.
void MarkProgramRunning() {
    // Never closed: the system closes it when the process ends, however it ends.
    ::CreateMutexW(nullptr, FALSE, L"Local\\Kleevo.Running");
}

} // namespace kleevo
