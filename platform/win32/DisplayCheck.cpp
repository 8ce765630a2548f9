// Whether the program can start: on Windows, always.

#include "platform/DisplayCheck.h"

namespace kleevo {

// A Windows program always has its desktop, and only the one.
std::string DisplayProblem() {
    return {};
}

} // namespace kleevo

// Only a window's own thread can destroy it.
bool kleevo::NativeEventEndsWindow(std::string_view, const void*, std::uintptr_t) {
    return false;
}
