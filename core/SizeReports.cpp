#include "core/SizeReports.h"

#include <cstdlib>

namespace kleevo {

bool SizeReports::Believe(const ReportedSize& report, std::optional<std::pair<int, int>> held) {
    const std::pair reported(report.Width, report.Height);
    if (!report.Sent) {
        known_[report.Window] = reported;
        return true;
    }
    if (const auto known = known_.find(report.Window); known != known_.end()) {
        if (known->second == reported)
            return true;
    } else if (!held || (std::abs(held->first - report.Width) <= 1 &&
                         std::abs(held->second - report.Height) <= 1)) {
        // Not one of the program's windows (nothing of ours is laid out for it), or a move of
        // the size the toolkit holds.
        return true;
    }
    std::int32_t width = 0;
    std::int32_t height = 0;
    if (report.Window > static_cast<std::uintptr_t>(INT32_MAX) ||
        !services_.GetClientSize(static_cast<WindowHandle>(report.Window), width, height))
        return false;
    // Whatever the report said, this is the size the window has: a report of it that comes
    // later (the window manager's copy of a resize the toolkit has not heard of yet) costs
    // nothing more.
    known_[report.Window] = {width, height};
    return std::pair(width, height) == reported;
}

} // namespace kleevo
