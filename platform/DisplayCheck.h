#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kleevo {

// Checked before the toolkit starts, which would abort without a display.
// Returns an empty string when a display can be reached, else one line for the
// user saying why not. Defined by each backend.
std::string DisplayProblem();

// Whether a native event of the toolkit (its type and message, as the toolkit's native event
// filters are given them) reports that window no longer exists. Defined by each backend.
bool NativeEventEndsWindow(std::string_view eventType, const void* message, std::uintptr_t window);

} // namespace kleevo
