#pragma once

// A desktop sends a connection a few events at a time: a move is a few of the frame's and one of
// the window manager's, a maximize a dozen, a resize with the mouse a few dozen in a tenth of a
// second. More than 256 in the while of a pause is someone else's flood, made up (every one
// dropped) or real changes by the hundred thousand a second; read as they come, a few at a time,
// they would keep the reader busy. The socket is then left for a pause, and the next read takes
// all that came meanwhile; the flood goes on as long as that read finds more than a desktop's few.
// The window services' watch and the follower's thread, each on its own connection, read by it.

#include <chrono>
#include <cstddef>

namespace kleevo::x11 {

constexpr std::size_t FloodEvents = 256;
constexpr std::size_t FloodGoesOn = 64;
constexpr std::chrono::milliseconds FloodPause{50};

} // namespace kleevo::x11
