#include "core/SizeReports.h"

#include <cstdlib>

namespace kleevo {

namespace {

bool Near(std::pair<int, int> a, std::pair<int, int> b) {
    return std::abs(a.first - b.first) <= 1 && std::abs(a.second - b.second) <= 1;
}

} // namespace

std::optional<std::pair<int, int>>
SizeReports::SizeToPass(const ReportedSize& report, std::optional<std::pair<int, int>> held) {
    const std::pair reported(report.Width, report.Height);
    if (!report.Sent) {
        known_[report.Window] = reported;
        return reported;
    }
    if (const auto known = known_.find(report.Window); known != known_.end()) {
        if (known->second == reported)
            return reported;
    } else if (!held || Near(*held, reported)) {
        // Not one of the program's windows (nothing of ours is laid out for it), or a move of
        // the size the toolkit holds.
        return reported;
    }
    std::int32_t width = 0;
    std::int32_t height = 0;
    if (report.Window > static_cast<std::uintptr_t>(INT32_MAX) ||
        !services_.GetClientSize(static_cast<WindowHandle>(report.Window), width, height))
        return std::nullopt;
    // Whatever the report said, this is the size the window has: a report of it that comes
    // later (the window manager's copy of a resize the toolkit has not heard of yet) costs
    // nothing more.
    const std::pair real(width, height);
    known_[report.Window] = real;
    if (real == reported || (held && !Near(*held, real)))
        return real;
    return std::nullopt;
}

} // namespace kleevo
