#pragma once

#include "platform/WindowServices.h"

#include <optional>
#include <string>
#include <unordered_set>

namespace kleevo {

// Finds the followed window again once it has closed: the first window of the same program
// with the same title that appears afterwards. A document closed and reopened, or an editor
// restarted, comes back as a new window with a new handle; nothing else tells the two apart.
class FindAgain {
public:
    // Takes note of what the followed window is while it still lives. Costs two reads.
    void Remember(WindowServices& services, WindowHandle target);

    // The followed window, lost, has gone: every other window there is now is one the note does
    // not want. The lost window's handle is not among them, even while the window manager still
    // lists it: the window system may give it to the very window that comes back.
    void StartLooking(WindowServices& services, WindowHandle lost);
    void StopLooking();
    bool Looking() const { return looking_; }

    // One look, made at a tick: the first window not seen before that belongs to the remembered
    // program and has the remembered title. Windows of other programs are read once; a new
    // window of the right program is read again at each look until its title matches, since
    // programs often set the title only after the window is up. The note is never a candidate.
    std::optional<WindowHandle> Look(WindowServices& services, WindowHandle note);

    // The title the remembered window had ("" before any Remember).
    const std::string& Title() const { return title_; }

private:
    std::string program_;
    std::string title_;
    bool remembered_ = false;
    bool looking_ = false;
    // Windows that can never be the one: there when the look began, or of another program. A
    // handle that leaves the listing leaves this set too, since a window that comes later under
    // the same handle is a new one.
    std::unordered_set<WindowHandle> passedOver_;
};

} // namespace kleevo
