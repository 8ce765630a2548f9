#pragma once

// Which windows are the program's own: made on one of its X connections, or naming its process.

#include "platform/x11/XcbConnection.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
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

    // The same in two steps, for a listing of many windows, where nearly none is ours: a window
    // made on one of our connections needs nothing asked; any other, its _NET_WM_PID; and only
    // one that names this process, WM_CLIENT_MACHINE as well.
    bool MadeOnOwnConnection(xcb_window_t window) const;
    xcb_get_property_cookie_t RequestPid(xcb_window_t window);
    enum class PidSays {
        Gone,    // no such window
        Others,  // no process id, or another one
        ThisPid, // this process's id: the host it names decides (RequestMachine)
    };
    PidSays CollectPid(xcb_get_property_cookie_t cookie);
    xcb_get_property_cookie_t RequestMachine(xcb_window_t window);
    // Empty when the window is gone; else whether the window names no host, or this one.
    std::optional<bool> CollectMachine(xcb_get_property_cookie_t cookie);

private:
    XcbConnection& connection_;
    std::uint32_t idMask_ = 0;
    std::vector<std::uint32_t> idBases_;
    std::uint32_t pid_ = 0;
    std::string host_;
};

} // namespace kleevo::x11
