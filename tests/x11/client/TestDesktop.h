#pragma once

#include "tests/support/Wait.h"

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kleevo::test {

// A top-level window as another program would make it. Titles are raw bytes, so a test can
// write invalid UTF-8 or Latin-1 and see what the reader makes of it.
struct WindowSpec {
    std::optional<std::string> NetWmName; // _NET_WM_NAME, type UTF8_STRING
    std::optional<std::string> WmName;    // WM_NAME, of type wmNameType
    std::string WmNameType = "STRING";
    int X = 100;
    int Y = 100;
    int Width = 320;
    int Height = 200;
    int BorderWidth = 0; // the X border, which reparenting window managers take away
    bool Mapped = true;  // unmapped, the server keeps no clip for it: for very many windows
};

// The other programs of a test desktop: a connection of its own (to $DISPLAY) that makes
// windows, changes them and reads back what the window manager did. Every window it made goes
// away with it, and the window manager has forgotten them by the time it is gone (see the
// destructor).
class TestDesktop {
public:
    // Throws std::runtime_error when $DISPLAY cannot be reached.
    TestDesktop();
    ~TestDesktop();

    TestDesktop(const TestDesktop&) = delete;
    TestDesktop& operator=(const TestDesktop&) = delete;

    // Creates and maps (unless told not to) the window at the position it asks for (as the user
    // would with -geometry); returns at once, before any window manager has taken it.
    xcb_window_t Create(const WindowSpec& wanted);

    // Returns once the running EWMH window manager has answered a request sent now (one for the
    // frame extents of a window it never manages), so it has read every event the server had
    // queued for it before; false where none that would answer runs, or on timeout.
    bool RoundTripThroughTheWindowManager();

    // Waits until the window manager manages every window: listed in _NET_CLIENT_LIST and
    // framed (_NET_FRAME_EXTENTS set). Returns false on timeout.
    bool WaitManaged(std::span<const xcb_window_t> windows,
                     std::chrono::milliseconds timeout = WaitDeadline());

    // Returns once the server has destroyed the window, so a later request from any client
    // finds it gone.
    void Destroy(xcb_window_t window);

    // A round trip: everything sent before has been done by the server.
    void Sync();

    xcb_connection_t* Connection() const { return connection_; }
    xcb_window_t Root() const { return root_; }
    xcb_atom_t Atom(std::string_view name);

    std::vector<xcb_window_t> ClientList();
    // The atoms of a 32-bit property (ATOM, WINDOW or CARDINAL lists); empty when unset.
    std::vector<std::uint32_t> Property32(xcb_window_t window, std::string_view name);
    // The raw bytes of an 8-bit property (a title, say); empty when unset.
    std::string Property8(xcb_window_t window, std::string_view name);
    bool HasNetWmState(xcb_window_t window, std::string_view state);
    // The root's child that holds the window: the window manager's frame, or the window itself.
    xcb_window_t TopLevelAncestor(xcb_window_t window);

    void DeleteProperty(xcb_window_t window, std::string_view name);
    void SetProperty32(xcb_window_t window, std::string_view name, std::string_view type,
                       std::span<const std::uint32_t> values);
    // Any property, of any type and format (8, 16 or 32), as a hostile client may write it;
    // bytes holds the values in the server's byte order.
    void SetPropertyRaw(xcb_window_t window, std::string_view name, std::string_view type,
                        std::uint8_t format, std::string_view bytes);
    // ICCCM's WM_STATE, which only a window manager writes; tests write it to stand in for one.
    void SetWmState(xcb_window_t window, std::uint32_t state);

private:
    void LetTheWindowManagerForgetTheWindows();

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    xcb_visualid_t visual_ = 0;
    std::vector<xcb_window_t> made_; // made and not destroyed yet
};

} // namespace kleevo::test
