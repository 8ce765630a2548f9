#pragma once

#include "platform/WindowServices.h"

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kleevo::test {

// A scripted desktop: tests add, move, minimize, maximize and close windows,
// and read back how often each service was called.
class FakeDesktop : public WindowServices {
public:
    struct Window {
        WindowHandle Handle = 0;
        std::string Title;
        std::int32_t ShowCmd = ShowNormal;
        PixelRect Rect; // the normal (restored) rectangle
        std::optional<std::uint32_t> Desktop;
        // Where the window stands while that is not its normal rectangle (snapped).
        std::optional<PixelRect> Shown;
        bool Own = false;    // one of the program's own windows
        std::string Program; // empty: the window does not say
    };

    struct Calls {
        int Enum = 0;
        int Text = 0;
        int Placement = 0;
        int Topmost = 0;
        int Move = 0;
        int Watch = 0;
        int Desktop = 0;
        int ClientSize = 0;
    };

    // Adds a window at the end of the enumeration order and returns its handle.
    WindowHandle Add(std::string title, PixelRect rect = {100, 100, 400, 300},
                     std::int32_t showCmd = ShowNormal);
    // Adds a window of the program's own process (as the toolkit makes them: titled after the
    // program, hidden or not) at the end of the enumeration order.
    WindowHandle AddOwn(std::string title, PixelRect rect = {100, 100, 400, 300});
    // Adds count untitled windows cheaply (for the list limit).
    void AddMany(int count);
    // Moves the window's normal rectangle; a snapped window leaves its snap, as when dragged.
    void Move(WindowHandle window, std::int32_t left, std::int32_t top);
    // Gives the window a new size, its top-left corner staying where it is, as the window
    // system would (the program's own resizes go through the toolkit: see ResizeWindow).
    void Resize(WindowHandle window, std::int32_t width, std::int32_t height);
    // Shows the window at rect while its normal rectangle stays as it was, as Windows does with
    // a window snapped to half or a quarter of the screen.
    void Snap(WindowHandle window, PixelRect rect);
    void SetShowCmd(WindowHandle window, std::int32_t showCmd);
    void MoveToDesktop(WindowHandle window, std::optional<std::uint32_t> desktop);
    void SetProgram(WindowHandle window, std::string program);
    void SetTitle(WindowHandle window, std::string title);
    // Closes the window; a watched one reports its end, as the window systems do.
    void Close(WindowHandle window);
    // A new window that the window system gives the handle of a closed one.
    void Reuse(WindowHandle handle, std::string title, PixelRect rect = {100, 100, 400, 300});

    // Holds one of the program's own windows the way a busy window manager does: its moves are
    // carried out only at CarryOutMoves, in the order they were asked for, and until then its
    // placement still shows where it was. It is not listed among the desktop's windows.
    void HoldOwnWindow(WindowHandle window, PixelRect rect);
    void CarryOutMoves();

    // What the window system would report of the watched window: calls the
    // watch's changed, if a window is watched, at once and from inside this
    // call. The fake never reports by itself, so a test decides when it does.
    void ReportChange();
    // The watched window; 0 when none is.
    WindowHandle Watched() const { return watched_; }

    // Counted by every change of the desktop and every call that changes what it knows of the
    // program's windows; off (0, not known) unless a test turns it on.
    bool CountsChanges = false;
    std::uint64_t WatchedChanges() override { return CountsChanges ? changes_ : 0; }

    // Handles passed to SetTopmost, in order.
    const std::vector<WindowHandle>& TopmostRequests() const { return topmost_; }
    // What the program asked of its own windows, in order.
    std::vector<std::pair<WindowHandle, OwnWindowRole>> Marked;
    std::vector<std::pair<WindowHandle, std::uint32_t>> DesktopRequests;
    Calls Calls;

    void EnumWindows(const std::function<bool(WindowHandle)>& visit) override;
    int GetWindowText(WindowHandle window, std::string& title) override;
    bool GetWindowPlacement(WindowHandle window, WindowPlacement& placement) override;
    void SetTopmost(WindowHandle ownWindow) override;
    bool IsProgramsOwnWindow(WindowHandle window) override;
    // Moves the window when the desktop holds it; the note usually is not one of
    // the fake's windows, and then it is moved by the toolkit as it would be
    // where the window system cannot be reached.
    bool MoveWindow(WindowHandle ownWindow, std::int32_t left, std::int32_t top) override;
    // The note is not one of the fake's windows: the toolkit resizes it.
    bool ResizeWindow(WindowHandle, std::int32_t, std::int32_t) override { return false; }
    // The size of the rectangle the window is shown at; the fake draws no frames.
    bool GetClientSize(WindowHandle window, std::int32_t& width, std::int32_t& height) override;
    // Watches any handle, held by the desktop or not: the fake cannot tell a closed window.
    void WatchWindow(WindowHandle window, std::function<void()> changed) override;
    void MarkOwnWindow(WindowHandle ownWindow, OwnWindowRole role) override;
    void SetDesktop(WindowHandle ownWindow, std::uint32_t desktop) override;
    bool GetWindowProgram(WindowHandle window, std::string& program) override;

    // The rule the note handed over for moving it ahead of its ticks, while it holds; a real
    // backend would apply it to the target's moves on a thread of its own, the test calls it.
    // A move of a held window of the program's own ends it.
    struct AheadRule {
        PixelPoint Corner;
        AheadPlace Place;
    };
    std::optional<AheadRule> Ahead;
    int AheadCalls = 0;
    bool FollowAhead(WindowHandle, PixelPoint corner, AheadPlace place) override {
        ++AheadCalls;
        Ahead = AheadRule{corner, std::move(place)};
        return true;
    }
    void StopFollowingAhead() override { Ahead.reset(); }
    bool FollowingAhead() const override { return Ahead.has_value(); }

private:
    Window* Find(WindowHandle window);

    struct PendingMove {
        WindowHandle Window;
        std::int32_t Left, Top;
    };

    std::vector<Window> windows_;
    std::map<WindowHandle, PixelRect> own_;
    std::vector<PendingMove> pending_;
    std::vector<WindowHandle> topmost_;
    WindowHandle next_ = 1000;
    WindowHandle watched_ = 0;
    std::uint64_t changes_ = 1;
    bool watchedGone_ = false;
    std::function<void()> changed_;
};

} // namespace kleevo::test
