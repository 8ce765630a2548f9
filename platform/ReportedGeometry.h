#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kleevo {

// The size a native event of the toolkit (its type and message, as the toolkit's native event
// filters are given them) reports one of the program's windows to have, in the window system's
// pixels, and whether the window system itself reported it or another program sent it.
struct ReportedSize {
    std::uintptr_t Window = 0;
    int Width = 0;
    int Height = 0;
    bool Sent = false;
};

// Empty for every event that reports no size. Defined by each backend.
std::optional<ReportedSize> ReportedSizeOf(std::string_view eventType, const void* message);

// Puts another place (in the root's pixels) and size in an event that ReportedSizeOf read a size
// from, before the toolkit sees it.
void SetReportedGeometry(std::string_view eventType, void* message, int left, int top, int width,
                         int height);

} // namespace kleevo
