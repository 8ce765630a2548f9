#pragma once

#include <cstdint>
#include <string_view>

namespace kleevo {

// Whether a native event of the toolkit (its type and message, as the toolkit's native event
// filters are given them) is the one WindowServices::SendTimeStamp had the window system send
// for that window, with that mark. Defined by each backend.
bool NativeEventIsTimeStamp(std::string_view eventType, const void* message, std::uintptr_t window,
                            std::uint32_t mark);

} // namespace kleevo
