// Whether a message the toolkit received reports the end of one of the program's windows.

#include "platform/DestroyedWindow.h"

// Only a window's own thread can destroy it.
bool kleevo::NativeEventEndsWindow(std::string_view, const void*, std::uintptr_t) {
    return false;
}
