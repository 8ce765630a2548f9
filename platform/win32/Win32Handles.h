#pragma once

#include "platform/WindowServices.h"

#include <windows.h>
// <windows.h> maps GetWindowText to GetWindowTextA or GetWindowTextW, which
// would rename the window services' method of that name wherever both are seen.
#undef GetWindowText

#include <cstdint>

namespace kleevo::win32 {

// Windows keeps window handles in 32 significant bits, also in 64-bit
// processes, so that 32-bit and 64-bit programs can pass them to each other:
// truncating loses nothing. Going back, the value is sign-extended, which is
// how the system widens a handle from a 32-bit process.
inline WindowHandle ToWindowHandle(HWND window) {
    return static_cast<WindowHandle>(reinterpret_cast<std::intptr_t>(window));
}

inline HWND ToHwnd(WindowHandle window) {
    return reinterpret_cast<HWND>(static_cast<std::intptr_t>(window));
}

} // namespace kleevo::win32
