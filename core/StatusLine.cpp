#include "core/StatusLine.h"

namespace kleevo {

std::string AttachedStatus(WindowHandle window) {
    return window < 0 ? "hWnd:" + std::to_string(window) : "hWnd: " + std::to_string(window);
}

} // namespace kleevo
