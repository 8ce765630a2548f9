// The window system the toolkit runs on: on Windows there is only the one.

#include "platform/ChooseWindowSystem.h"

namespace kleevo {

void ChooseWindowSystem() {}

} // namespace kleevo
