#pragma once

#include <cstdint>
#include <string_view>

namespace kleevo {

// Whether a native event of the toolkit (its type and message, as the toolkit's native event
// filters are given them) reports that window no longer exists. Defined by each backend.
bool NativeEventEndsWindow(std::string_view eventType, const void* message, std::uintptr_t window);

} // namespace kleevo
