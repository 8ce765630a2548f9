// Whether the program can start: on Windows, always.

#include "platform/DisplayCheck.h"

namespace kleevo {

// A Windows program always has its desktop, and only the one.
std::string DisplayProblem() {
    return {};
}

} // namespace kleevo
