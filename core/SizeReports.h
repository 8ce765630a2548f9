#pragma once

#include "platform/ReportedGeometry.h"
#include "platform/WindowServices.h"

#include <cstdint>
#include <map>
#include <optional>
#include <utility>

namespace kleevo {

// Which reports of the size of one of the program's windows the toolkit may take as the window's.
//
// Any other program may send the program's windows a made-up report (X11's sent ConfigureNotify),
// and the toolkit takes the size in one as the window's: told it is one pixel large, the note
// lays itself out for that, its star and cross out of reach. But window managers send reports
// too: of every move of a window's frame (ICCCM), and KWin and i3 of every resize, behind the
// window system's own. The toolkit passes on only the last of several reports waiting for one
// window, so the window system's report of a resize is folded into the window manager's copy
// behind it, or into a made-up one, and never seen here. So a sent report of the size last known
// to be the window's (a move) passes at once; one of another size is checked with the window
// system, which says what the toolkit may take from it.
class SizeReports {
public:
    explicit SizeReports(WindowServices& services) : services_(services) {}

    // The size the toolkit may take from the report: the report's own; or the size the window
    // has, where the report says another and the toolkit holds another still (the reports of
    // the real size may have been folded into this one); or none, for a report to drop. held:
    // the size the toolkit holds for the window, in the window system's pixels, give or take one
    // (the toolkit keeps it in its own units); empty for a window that is not one of the
    // program's. Asks the window system only about a sent report of a new size.
    std::optional<std::pair<int, int>> SizeToPass(const ReportedSize& report,
                                                  std::optional<std::pair<int, int>> held);

private:
    WindowServices& services_;
    // The size each window last had, as the window system reported it or said when asked: a few
    // windows (the note, the dialog, its list's pop-up, a message box).
    std::map<std::uintptr_t, std::pair<int, int>> known_;
};

} // namespace kleevo
