/*
 * Finds the window that takes a lost one's place, by the program and title Remember stored.
 * StartLooking notes the windows already open, and each Look then considers only windows outside
 * that set, until one matches or StopLooking ends the search.
 */
#include "core/FindAgain.h"

#include <vector>

namespace kleevo {

void FindAgain::Remember(WindowServices& services, WindowHandle target) {
    program_.clear();
    title_.clear();
    // A program that cannot be told is remembered as none, and only a window that also tells
    // none can then be taken for it.
    if (!services.GetWindowProgram(target, program_))
        program_.clear();
    services.GetWindowText(target, title_);
    remembered_ = true;
}

void FindAgain::StartLooking(WindowServices& services, WindowHandle lost) {
    passedOver_.clear();
    services.EnumWindowHandles([this](WindowHandle window) {
        passedOver_.insert(window);
        return true;
    });
    // The lost handle, if still listed, stays open to a match.
    passedOver_.erase(lost);
    // Without an earlier Remember there is nothing to compare with.
    looking_ = remembered_;
}

void FindAgain::StopLooking() {
    looking_ = false;
    passedOver_.clear();
}

std::optional<WindowHandle> FindAgain::Look(WindowServices& services, WindowHandle note) {
    if (!looking_)
        return std::nullopt;
    std::vector<WindowHandle> fresh;
    std::unordered_set<WindowHandle> stillListed;
    services.EnumWindowHandles([&](WindowHandle window) {
        if (passedOver_.contains(window))
            stillListed.insert(window);
        else if (window != note)
            fresh.push_back(window);
        return true;
    });
    // Handles no longer listed are dropped, so a window that reuses one counts as new.
    std::erase_if(passedOver_, [&](WindowHandle window) { return !stillListed.contains(window); });
    std::string program;
    std::string title;
    for (WindowHandle window : fresh) {
        if (!services.GetWindowProgram(window, program))
            program.clear();
        if (program != program_) {
            // Ruled out while it stays listed; a window with only the wrong title is read again at
            // the next Look.
            passedOver_.insert(window);
            continue;
        }
        services.GetWindowText(window, title);
        if (title == title_) {
            StopLooking();
            return window;
        }
    }
    return std::nullopt;
}

} // namespace kleevo
