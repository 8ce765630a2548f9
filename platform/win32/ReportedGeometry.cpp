// Sizes of the program's windows in the toolkit's messages.

#include "platform/ReportedGeometry.h"

// Only the system reports a window's size, to the window's own thread.
std::optional<kleevo::ReportedSize> kleevo::ReportedSizeOf(std::string_view, const void*) {
    return std::nullopt;
}

void kleevo::SetReportedGeometry(std::string_view, void*, int, int, int, int) {}
