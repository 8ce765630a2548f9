#pragma once

// Which windows are the program's own: made on one of its X connections, or naming its process.

#include "platform/x11/XcbConnection.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kleevo::x11 {

class OwnProcess {
public:
    // Knows the ids of the services' own connection and this process's id and host name.
    explicit OwnProcess(XcbConnection& connection);

    OwnProcess(const OwnProcess&) = delete;
    OwnProcess& operator=(const OwnProcess&) = delete;

    // Every X connection hands out window ids from a range of its own. The toolkit makes its
    // windows (the note, the dialog, a list's pop-up, a message box) on its own connection:
    // told of one of them, this knows every window made there, with or without a property that
    // names the process.
    void AddConnectionOf(xcb_window_t ownWindow);

    // _NET_WM_PID and WM_CLIENT_MACHINE, sent together.
    struct Requests {
        xcb_window_t Window = XCB_WINDOW_NONE;
        xcb_get_property_cookie_t Pid;
        xcb_get_property_cookie_t Machine;
    };
    Requests Request(xcb_window_t window);
    // Both replies are always taken. Whether the window was made on one of the program's
    // connections, or says it belongs to this process (its id, on this host when it names one).
    bool Collect(const Requests& requests);

private:
    bool MadeOnOwnConnection(xcb_window_t window) const;

    XcbConnection& connection_;
    std::uint32_t idMask_ = 0;
    std::vector<std::uint32_t> idBases_;
    std::uint32_t pid_ = 0;
    std::string host_;
};

} // namespace kleevo::x11
