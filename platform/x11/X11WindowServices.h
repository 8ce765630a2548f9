#pragma once

// The window services over X11: each call a short composition of the parts beside it.

#include "platform/WindowServices.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace kleevo {

namespace x11 {
class XcbConnection;
class EventRouter;
class WindowWatch;
class TopmostBand;
class OwnWindowHints;
class PointerPick;
class OwnProcess;
class MoveFollower;
struct WindowListSnapshot;
} // namespace x11

// The window services on an X11 display (XWayland included), through xcb with EWMH and ICCCM.
// Public so that tests and benchmarks can see what a call costs; the program itself only needs
// CreateWindowServices().
//
// All X traffic goes over a connection of its own, never the toolkit's, so none of our errors
// or events reach the toolkit. A window that vanishes while we read it makes that call fail;
// nothing is ever printed.
class X11WindowServices final : public WindowServices {
public:
    // Connects to displayName, or to $DISPLAY when null. If that fails, the services list
    // nothing, read nothing and raise nothing.
    explicit X11WindowServices(const char* displayName = nullptr);
    ~X11WindowServices() override;

    X11WindowServices(const X11WindowServices&) = delete;
    X11WindowServices& operator=(const X11WindowServices&) = delete;

    // Lists the EWMH client list in its order; with no EWMH window manager running (checked on
    // every call, since one can die or start while we run), the root's children that carry
    // WM_STATE, bottom to top. A window that is gone by the time its details arrive is left out.
    //
    // The titles of all listed windows, and whether each is the program's own, are fetched in
    // one go (WindowListSnapshot) before visit is first called; while it runs, GetWindowText and
    // IsProgramsOwnWindow for a listed window answer from that snapshot at no cost. Where the
    // windows stand is not fetched: GetWindowPlacement asks the server, for the one window the
    // caller wants to know about.
    void EnumWindows(const std::function<bool(WindowHandle)>& visit) override;

    // _NET_WM_NAME, else WM_NAME (Latin-1, UTF-8 or compound text, as its type says). Invalid
    // bytes become U+FFFD. One round trip outside EnumWindows.
    int GetWindowText(WindowHandle window, std::string& title) override;

    // The outer frame in root coordinates (less the shadows a client-side decorated window draws
    // inside itself, _GTK_FRAME_EXTENTS) and the show state. One round trip; for the watched
    // window, one request in it while the window's own events report no change of its state,
    // size or frame since the last reading. X11 keeps no
    // restored rectangle: the watched window, maximized, full screen or minimized, reports the
    // rectangle it had when last seen shown normally; any other window, the one it has now.
    bool GetWindowPlacement(WindowHandle window, WindowPlacement& placement) override;

    // Asks the window manager for _NET_WM_STATE_ABOVE, unless the window is known to have it
    // already: its _NET_WM_STATE is watched on our connection from the first call on. Costs no
    // round trip, but one after each change of the window's state, to read it. Like every EWMH
    // state request it only works for a mapped window, so call it once the window is shown.
    void SetTopmost(WindowHandle ownWindow) override;

    // Made on the toolkit's connection (known from any window given to PrepareOwnWindow or
    // MarkOwnWindow) or on ours, or with a _NET_WM_PID of this process on this host. Answered
    // from the snapshot inside EnumWindows; one round trip outside it.
    bool IsProgramsOwnWindow(WindowHandle window) override;

    // Takes note of the connection the window was made on (see IsProgramsOwnWindow).
    void PrepareOwnWindow(WindowHandle ownWindow) override;

    // Asks for the window's new position with a configure request: the window manager places
    // the frame there (north-west gravity). No round trip: false only without a connection. A
    // move that FollowAhead's thread has sent already is not sent again.
    bool MoveWindow(WindowHandle ownWindow, std::int32_t left, std::int32_t top) override;

    // A configure request for the new size, like MoveWindow; no round trip.
    bool ResizeWindow(WindowHandle ownWindow, std::int32_t width, std::int32_t height) override;

    // The window's own geometry (one GetGeometry): one round trip.
    bool GetClientSize(WindowHandle window, std::int32_t& width, std::int32_t& height) override;

    // Selects structure and property events on the window and on its ancestors below the root
    // (the window manager's frame, which is what moves), and again on a new frame when the
    // window is reparented. Reports moves, resizes, maps, unmaps, the window's end and changes
    // of _NET_WM_STATE, WM_STATE, _NET_FRAME_EXTENTS and _GTK_FRAME_EXTENTS; every other event is
    // dropped. One round trip per level of the window's ancestry (two under openbox). The
    // placement of the watched
    // window also says whether it is viewable (ShowNotShown when not) and its _NET_WM_DESKTOP,
    // and fails from its DestroyNotify on.
    void WatchWindow(WindowHandle window, std::function<void()> changed) override;

    // A thread with an X connection of its own (MoveFollower, started at the first call) selects
    // on the watched window's outermost frame and sends the note's configure request as soon as
    // the frame's move arrives. Holds while the last reading of the watched window says where
    // its frame stood for corner; no round trip.
    bool FollowAhead(WindowHandle ownWindow, PixelPoint corner, AheadPlace place) override;
    void StopFollowingAhead() override;
    bool FollowingAhead() const override;

    // _MOTIF_WM_HINTS and the skip states; see OwnWindowHints. Two round trips. Takes note of
    // the window's connection, as PrepareOwnWindow does.
    void MarkOwnWindow(WindowHandle ownWindow, OwnWindowRole role) override;

    // A zero-length append to a property of our own on the window: the server reports it with
    // its time to every client that listens, the toolkit among them. No round trip.
    std::uint32_t SendTimeStamp(WindowHandle ownWindow) override;

    // A core or input-extension (version 2) press, release or move: the toolkit takes the
    // pointer's place in a window from the server's, which lags behind a move the window manager
    // has yet to carry out.
    std::optional<PointerReading> PointerEventOf(std::string_view eventType,
                                                 const void* message) const override;

    // _NET_WM_DESKTOP, for a mapped window by request to the window manager. No round trip.
    void SetDesktop(WindowHandle ownWindow, std::uint32_t desktop) override;

    // The EWMH client list alone, where a live window manager keeps one: two round trips,
    // whatever the number of windows. Without one, EnumWindows.
    void EnumWindowHandles(const std::function<bool(WindowHandle)>& visit) override;

    // The class of WM_CLASS. One round trip.
    bool GetWindowProgram(WindowHandle window, std::string& program) override;

    // Follows the root's child under the pointer down through the window manager's frames to
    // the client that carries WM_STATE; 0 over the bare root or a desktop window. Two round
    // trips per level (two or three levels under a reparenting window manager).
    WindowHandle TopLevelWindowUnderPointer() override;

    // An active grab of the pointer on the root, with the crosshair; the click arrives on our
    // connection with the other events, so it is reported from DispatchEvents.
    PickStart BeginPick(std::function<void(WindowHandle)> picked) override;
    void CancelPick() override;

    // The events taken so far and the windows watched, once what earlier calls read is taken;
    // 0 while a size settles, during a listing and when the display cannot be reached.
    std::uint64_t WatchedChanges() override;

    // Readable when events have come: the bell the follower's thread rings once it has sent the
    // note's move for the same news (MoveFollower::Gate), or where there is no such thread, the
    // connection's socket; -1 when the display cannot be reached.
    int EventDescriptor() const override;
    // The connection's socket itself; -1 when the display cannot be reached.
    int SocketDescriptor() const;

    // Reads what has arrived without waiting, and calls the watch's changed at most once for all
    // of it.
    void DispatchEvents() override;

    // The same for what earlier calls have read off the socket already; no system call.
    void DispatchQueuedEvents() override;
    // Called whenever a wait or a flush may have read events along, once until they are taken.
    void OnEventsQueued(std::function<void()> queued) override;

    // A while after the reads of a while have taken a flood (more events than a desktop makes),
    // so that 100,000 events a second cost a few reads a second and not thousands.
    std::chrono::milliseconds ReadPause() const override;

    // Whether the display was reached and the connection still works.
    bool Connected() const;

    // How many times we have waited for the X server so far, a batch of replies collected
    // together counting once (the connection's own atom lookups included).
    std::uint64_t RoundTrips() const;
    // The requests sent that expect a reply, and the bytes of property values read, so far: what
    // other programs' windows and properties cost us.
    std::uint64_t RequestsSent() const;
    std::uint64_t PropertyBytesRead() const;

private:
    // Takes the events that have arrived (from the socket too, or only those read already),
    // and reports what they say to the watch.
    void Dispatch(bool readSocket);

    std::unique_ptr<x11::XcbConnection> connection_;
    std::unique_ptr<x11::EventRouter> events_;
    std::unique_ptr<x11::WindowWatch> watch_;
    std::unique_ptr<x11::TopmostBand> band_;
    std::unique_ptr<x11::OwnWindowHints> hints_;
    std::unique_ptr<x11::PointerPick> pick_;
    std::unique_ptr<x11::OwnProcess> own_;
    std::unique_ptr<x11::MoveFollower> follower_;
    // The events read since the given moment, and whether they made a flood.
    std::size_t counted_ = 0;
    std::chrono::steady_clock::time_point countSince_;
    bool flooded_ = false;
    std::chrono::steady_clock::time_point pausedUntil_;
    // The calls that change what the watch or the band knows with no event to say so (a window
    // watched, one of ours marked), for WatchedChanges.
    std::uint64_t knowledgeSet_ = 0;
    // Whether the last listing found no window manager (WindowListSnapshot::Take).
    bool treeFirst_ = false;
    // Set only while EnumWindows runs.
    const x11::WindowListSnapshot* snapshot_ = nullptr;
};

} // namespace kleevo
