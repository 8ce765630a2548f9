#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kleevo {

// A window handle as the operating system gives it, kept in 32 bits.
using WindowHandle = std::int32_t;

// Show states, numbered as the Windows placement call numbers them.
enum ShowState : std::int32_t {
    ShowUnknown = 0,
    ShowNormal = 1,
    ShowMinimized = 2,
    ShowMaximized = 3,
    // The window exists but is not on the screen where the user looks: unmapped or withdrawn (to
    // a tray, a scratchpad) without being minimized, or on another (virtual) desktop.
    ShowNotShown = -1,
};

// The desktop number that means every desktop (EWMH's sticky windows).
inline constexpr std::uint32_t AllDesktops = 0xFFFFFFFF;

struct PixelRect {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;

    bool operator==(const PixelRect&) const = default;
};

struct PixelPoint {
    std::int32_t X = 0;
    std::int32_t Y = 0;

    bool operator==(const PixelPoint&) const = default;
};

// Where a pointer event found the pointer (WindowServices::PointerEventOf). The window's corner,
// as the window system had it when the event happened, is Root less InWindow.
struct PointerReading {
    WindowHandle Window = 0;
    std::uint32_t Time = 0; // the event's time stamp, as the toolkit's event carries it
    double RootX = 0;
    double RootY = 0;
    double InWindowX = 0;
    double InWindowY = 0;
};

// What a placement read fills in: the show state and the window's normal
// (restored) rectangle, in the operating system's physical pixels.
struct WindowPlacement {
    std::int32_t showCmd = ShowUnknown;
    PixelRect rcNormalPosition;
    // Where the window stands now, in the same pixels, where the window system keeps the normal
    // rectangle apart from it: on Windows a window snapped to half of the screen is shown
    // normally but away from its normal rectangle, which is where it goes back to when it is
    // dragged out of the snap. Empty where the normal rectangle of a window shown normally is
    // the one it has (X11).
    std::optional<PixelRect> rcWindow;
    // The virtual desktop the window is on (AllDesktops for every one), where the window system
    // numbers its desktops and says; empty elsewhere.
    std::optional<std::uint32_t> Desktop;
};

// What one of the program's own windows is, for the window system's hints about it.
enum class OwnWindowRole {
    Note,   // frameless, moved and resized by the program
    Dialog, // titled, moved by the user, fixed in size
};

// Titles hold at most this many characters.
inline constexpr int MaxTitleLength = 255;

// The most windows a listing holds: the window list counts them in 16 signed bits. An
// enumeration may stop there.
inline constexpr int MaxWindowCount = 32767;

// The window services: everything the program knows about other programs'
// windows comes through here, and nothing else touches them.
class WindowServices {
public:
    virtual ~WindowServices() = default;

    // Calls visit once for every top-level window of the desktop, visible or
    // not, one after another on the calling thread, before returning. The
    // enumeration stops early when visit returns false. Lists nothing when the
    // desktop cannot be reached.
    virtual void EnumWindows(const std::function<bool(WindowHandle)>& visit) = 0;

    // Stores the window's title (UTF-8, at most MaxTitleLength characters, never
    // cut inside a character) in title and returns its length in characters
    // (Unicode code points).
    // Returns 0 and clears title for an untitled window or an invalid handle.
    virtual int GetWindowText(WindowHandle window, std::string& title) = 0;

    // Fills placement and returns true. Returns false and leaves placement
    // exactly as it was when the window cannot be read (for instance, closed).
    virtual bool GetWindowPlacement(WindowHandle window, WindowPlacement& placement) = 0;

    // Puts one of the program's own windows in the always-on-top band, without
    // moving, resizing, showing or activating it, and keeps it above every window of another
    // program that covers it. The program's own windows that stand above it stay there (the
    // dialog over the note, the dialog's drop-down lists), and so do the windows the watched
    // window's program puts over it (its menus, its tooltips): the user opened them over the
    // very window the note is stuck to. Called at every follow tick, so it asks nothing of the
    // window system where nothing needs to change. A hidden window is shown in the band, from
    // its first picture on. Does nothing for a handle that names no window.
    virtual void SetTopmost(WindowHandle ownWindow) = 0;

    // Keeps one of the program's own windows above another of them (the dialog above the note),
    // where the window system leaves their order to the program. Does nothing while either is
    // hidden, and where the window manager keeps the order of a program's windows itself.
    virtual void KeepAbove(WindowHandle /*upper*/, WindowHandle /*lower*/) {}

    // The window that has the keyboard now, whichever program's; 0 when none does or where the
    // window system does not say.
    virtual WindowHandle ActiveWindow() { return 0; }

    // Hands the keyboard back to a window that had it before one of the program's own windows
    // took it, as that window goes away: Windows would otherwise pick the next window in its
    // order, which may be the note. Does nothing for a window that is gone, hidden or minimized,
    // and where the window manager gives the focus back itself.
    virtual void GiveBackActivation(WindowHandle /*window*/) {}

    // Whether the window was made by this very program: the note, the dialog, and whatever the
    // toolkit makes besides (a list's pop-up, a message box, hidden helper windows), whatever
    // their titles. False for a handle that names no window.
    virtual bool IsProgramsOwnWindow(WindowHandle window) = 0;

    // Moves one of the program's own windows so that its outer frame's top-left
    // corner lands at (left, top), in the pixels placement rectangles come in.
    // Returns false, having done nothing, when the window cannot be reached.
    virtual bool MoveWindow(WindowHandle ownWindow, std::int32_t left, std::int32_t top) = 0;

    // Where the note goes for a corner of the watched window, in the pixels placement rectangles
    // come in: where the follow tick would put it for that corner, or nothing where the tick
    // must decide. Runs on a thread of the backend's own, so it reads nothing but what it holds.
    using AheadPlace = std::function<std::optional<PixelPoint>(PixelPoint corner)>;

    // Moves ownWindow ahead of the follow tick, from where the window system's news arrives:
    // from now on, each move of the watched window that keeps its size and shape moves ownWindow
    // at once to place(the window's new corner), before the program has read any of it. corner
    // is the corner of the watched window's last placement read, which the tick placed the note
    // by. The tick that then runs for the same move asks for the same place through MoveWindow,
    // which sends nothing again. Ends, until the next call, at any other change of the watched
    // window, at StopFollowingAhead, at a new watch, and at a move or resize of ownWindow sent
    // any other way. Returns whether it follows ahead: false, changing nothing else, where the
    // backend cannot (no thread for it, Windows) or where corner is not the window's place as
    // last read.
    virtual bool FollowAhead(WindowHandle /*ownWindow*/, PixelPoint /*corner*/,
                             AheadPlace /*place*/) {
        return false;
    }
    virtual void StopFollowingAhead() {}
    // Whether the last FollowAhead still holds.
    virtual bool FollowingAhead() const { return false; }

    // Where one of the toolkit's native pointer events (a press, a move or a release, its type and
    // message as the toolkit's native event filters are given them) found the pointer: on the
    // screen and within the window it went to, in the pixels placement rectangles come in, both
    // as the window system had the window at that moment. Empty for any other event, and where
    // the toolkit's own position of a pointer event is already taken against the window's last
    // move (Windows carries a move out before the call returns).
    virtual std::optional<PointerReading> PointerEventOf(std::string_view /*eventType*/,
                                                         const void* /*message*/) const {
        return std::nullopt;
    }

    // Gives one of the program's own windows a new outer size in those pixels,
    // its top-left corner staying where it is. Returns false, having done
    // nothing, when the window cannot be reached.
    virtual bool ResizeWindow(WindowHandle ownWindow, std::int32_t width, std::int32_t height) = 0;

    // Stores the size of the window's client area (the window itself, without the window
    // manager's frame) as the window system has it now, in those pixels, and returns true: what
    // a report of one of the program's own windows' size is checked against, since another
    // program may make one up. Returns false and leaves width and height as they were when the
    // window cannot be read (for instance, closed).
    virtual bool GetClientSize(WindowHandle window, std::int32_t& width, std::int32_t& height) = 0;

    // Calls changed whenever the window moves, is resized, or is minimized or
    // restored, so that a follower need not wait for its next poll; a poll is
    // still needed for whatever the window system does not report. One window
    // at a time: a new call replaces the watch, and window 0 ends it. changed
    // runs on the thread that runs the program's event loop, never from inside
    // WatchWindow, and may come more than once for one change or for a change
    // that turns out to be none. For a window that cannot be reached (closed, or
    // no desktop) nothing is watched and changed is never called.
    //
    // Once the watched window has been destroyed, GetWindowPlacement for its handle fails for as
    // long as the watch stays, even when the window system has given that handle to a new
    // window meanwhile, and changed is called for the end.
    virtual void WatchWindow(WindowHandle window, std::function<void()> changed) = 0;

    // Readies one of the program's own top-level windows, already created but
    // not yet shown, for stacking among other programs' windows as an ordinary
    // window would. Does nothing where no backend needs it.
    virtual void PrepareOwnWindow(WindowHandle /*ownWindow*/) {}

    // Keeps one of the program's own windows off the taskbar, the pager and the task switcher,
    // and offers no minimize or maximize action on it: a window of ours minimized by the window
    // manager has nothing left to bring it back by. Some window systems forget the marks when
    // the window is hidden, so call it before every show (and on a shown window too). Does
    // nothing for a handle that names no window.
    virtual void MarkOwnWindow(WindowHandle ownWindow, OwnWindowRole role) = 0;

    // Has the window system tell the toolkit the time now, in an event for one of the program's
    // own windows, and returns the mark to know that event by (NativeEventIsTimeStamp); 0 where
    // nothing is sent. On X11 the toolkit stamps a window it shows with the time of the last
    // event it saw: a window shown again long after that would count as one the user did not
    // ask for, and the window managers that prevent focus stealing would mark it as asking for
    // attention. Shown once the event has come, the window carries the time it is shown at.
    virtual std::uint32_t SendTimeStamp(WindowHandle /*ownWindow*/) { return 0; }

    // Puts one of the program's own windows on a virtual desktop (AllDesktops: on every one), as
    // a placement's desktop numbers it. Does nothing where desktops are not numbered so.
    virtual void SetDesktop(WindowHandle ownWindow, std::uint32_t desktop) = 0;

    // Calls visit for the handle of every window EnumWindows would list, in its order, reading
    // nothing else about them: for watching which windows come and go. The enumeration stops
    // early when visit returns false. Where listing costs no more than this anyway, it is
    // EnumWindows.
    virtual void EnumWindowHandles(const std::function<bool(WindowHandle)>& visit) {
        EnumWindows(visit);
    }

    // Names the program a window belongs to, the same for all its windows and across its runs
    // (X11: the class of WM_CLASS; Windows: the executable's file name), and returns true.
    // Returns false and clears program when the window cannot be read or does not say.
    virtual bool GetWindowProgram(WindowHandle /*window*/, std::string& program) {
        program.clear();
        return false;
    }

    // The top-level window, as EnumWindows lists it, that the user sees under the pointer now,
    // whatever frames or child windows lie over it; 0 for the desktop, or where nothing can be
    // read.
    virtual WindowHandle TopLevelWindowUnderPointer() { return 0; }

    // Choosing a window by pointing at it. Started: the pointer is held for us and shows a
    // crosshair wherever it goes, and the next button press anywhere ends the pick and calls
    // picked with the top-level window under it (0 for the desktop), on the event loop's
    // thread. Refused: another program holds the pointer; nothing was changed. ByToolkit: this
    // window system lets the toolkit hold the pointer; the caller does, and asks
    // TopLevelWindowUnderPointer when the click lands.
    enum class PickStart { Started, Refused, ByToolkit };
    virtual PickStart BeginPick(std::function<void(WindowHandle)> /*picked*/) {
        return PickStart::ByToolkit;
    }
    // Lets the pointer go without picking; picked is not called. Does nothing when no pick runs.
    virtual void CancelPick() {}

    // For backends whose notifications arrive on a file descriptor: the
    // descriptor to wait on, and the call that reads what arrived and calls the
    // watch's changed for it. The event loop calls DispatchEvents when the
    // descriptor is readable, and DispatchQueuedEvents once it can after
    // queued has been called: a call that waited for a reply (or wrote to the
    // descriptor) may have read notifications along with it, which then wait in
    // the backend with the descriptor quiet. queued is called from inside such
    // a call, and does no more than ask for that dispatch. -1, and dispatch
    // calls that do nothing, where notifications come through the thread's
    // message queue (Windows) or the desktop cannot be reached.
    // A count that moves on whenever what GetWindowPlacement says of the watched window, or
    // what SetTopmost does for the program's windows, may have changed: an event of the window
    // system come in, a window watched anew, a size still settling. While it stands still, a
    // follow tick that had nothing to do has nothing to do again. Zero where it is not known (the
    // default, and a desktop that cannot be reached): every tick then asks.
    virtual std::uint64_t WatchedChanges() { return 0; }

    virtual int EventDescriptor() const { return -1; }
    virtual void DispatchEvents() {}
    virtual void DispatchQueuedEvents() {}
    virtual void OnEventsQueued(std::function<void()> /*queued*/) {}

    // After DispatchEvents: how long the event loop may leave the descriptor unread before it
    // waits on it again. Zero while what arrives is news. Other programs can send the backend
    // events by the hundred thousand a second (made-up ones, or real changes of what nobody
    // asked about); while they do, the pause lets one read take what came in that while, and
    // the watch's changed comes that much later.
    virtual std::chrono::milliseconds ReadPause() const { return {}; }
};

// Defined once by each backend; the backend is chosen at build time. Never
// returns null: where no desktop can be reached, the services list nothing.
std::unique_ptr<WindowServices> CreateWindowServices();

} // namespace kleevo
