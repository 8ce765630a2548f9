// No installer asks whether Kleevo runs on Linux: a package manager replaces the files of a
// running program safely.

#include "platform/RunningMark.h"

namespace kleevo {

void MarkProgramRunning() {}

} // namespace kleevo
