#pragma once

#include "platform/WindowServices.h"

#include <ostream>

namespace kleevo {

// How GoogleTest prints a rectangle in a failed comparison.
inline void PrintTo(const PixelRect& r, std::ostream* out) {
    *out << "{" << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom << "}";
}

} // namespace kleevo
