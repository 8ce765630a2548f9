#pragma once

#include "platform/WindowServices.h"

#include <string>
#include <string_view>

namespace kleevo {

// The status line for a note attached to window: "hWnd:", a space unless the
// handle is negative, and the handle in decimal.
std::string AttachedStatus(WindowHandle window);
inline constexpr std::string_view NotStickyStatus = "hWnd: Not Sticky";

} // namespace kleevo
