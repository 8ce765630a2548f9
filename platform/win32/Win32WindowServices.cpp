// The window services on Windows, through User32.

#include "platform/Utf8Encoder.h"
#include "platform/WindowServices.h"
#include "platform/win32/Win32Handles.h"

#include <dwmapi.h>

#include <algorithm>
#include <array>
#include <exception>
#include <utility>
#include <vector>

namespace kleevo {

namespace {

using win32::ToHwnd;
using win32::ToWindowHandle;

// The placement call wants the published structure's 44 bytes in its length
// field; headers that disagreed would make every placement read fail.
static_assert(sizeof(WINDOWPLACEMENT) == 44);

bool IsHighSurrogate(wchar_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool IsLowSurrogate(wchar_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

// Returns the title's length in code points. cutPairAtTheEnd: the last unit is
// the first half of a pair whose second half the 255-unit limit cut off, and
// is dropped. Any other unpaired surrogate (a program may set one, at the end
// too) becomes U+FFFD, so that the rest of the program only ever sees valid
// UTF-8.
int Utf16TitleToUtf8(const wchar_t* units, int count, bool cutPairAtTheEnd, std::string& title) {
    if (cutPairAtTheEnd)
        --count;
    int codePoints = 0;
    for (int i = 0; i < count; ++i, ++codePoints) {
        const wchar_t u = units[i];
        if (IsHighSurrogate(u) && i + 1 < count && IsLowSurrogate(units[i + 1])) {
            AppendUtf8CodePoint(title, 0x10000 + ((char32_t(u) - 0xD800) << 10) +
                                           (char32_t(units[i + 1]) - 0xDC00));
            ++i;
        } else if (IsHighSurrogate(u) || IsLowSurrogate(u)) {
            AppendUtf8CodePoint(title, 0xFFFD);
        } else {
            AppendUtf8CodePoint(title, char32_t(u));
        }
    }
    return codePoints;
}

std::int32_t ShowStateOf(UINT showCmd) {
    switch (showCmd) {
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE:
        return ShowMinimized;
    case SW_SHOWMAXIMIZED:
        return ShowMaximized;
    case SW_SHOWNORMAL:
    case SW_SHOWNOACTIVATE:
    case SW_SHOW:
    case SW_SHOWNA:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
        return ShowNormal;
    default:
        return ShowUnknown;
    }
}

// rcNormalPosition is in workspace coordinates unless the window is a tool
// window: screen coordinates shifted so that the work area of the window's
// monitor starts at (0, 0). They differ from the screen only where an appbar
// (the taskbar, usually) sits at the top or left edge of that monitor.
//
// The offset rule alone would hardly notice: the note's offset is taken and
// applied against the same reading, so a constant shift cancels out. It stops
// cancelling when the shift changes under an attached note: the target goes to
// a monitor whose taskbar sits elsewhere, or the user moves, resizes or
// auto-hides the taskbar; the note would then jump by the taskbar's size
// though the target did not move. The note itself is placed in screen
// coordinates, and the X11 backend reports root (screen) coordinates, so every
// reading is turned into screen coordinates here, which also makes the window
// list's rectangles mean the same on both systems.
//
// Wine (8.0) already reports screen coordinates for every window, so there
// the readings come out shifted by a top or left panel; being constant, that
// shift cancels out in the offset rule.
RECT NormalRectOnScreen(HWND window, RECT rect) {
    if (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW)
        return rect;
    // For a minimized window this is the monitor it will be restored to.
    const HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (monitor && GetMonitorInfoW(monitor, &info))
        OffsetRect(&rect, info.rcWork.left - info.rcMonitor.left,
                   info.rcWork.top - info.rcMonitor.top);
    return rect;
}

// Shown where the user looks: visible (not hidden, as a program hides a window it keeps in the
// tray), and not cloaked, which is how the system keeps the windows of other virtual desktops off
// the screen. Wine cloaks nothing and answers the cloak query with an error.
bool ShownOnThisDesktop(HWND window) {
    if (!::IsWindowVisible(window))
        return false;
    DWORD cloaked = 0;
    return FAILED(::DwmGetWindowAttribute(window, DWMWA_CLOAKED, &cloaked, sizeof(cloaked))) ||
           cloaked == 0;
}

class Win32WindowServices final : public WindowServices {
public:
    Win32WindowServices() = default;
    Win32WindowServices(const Win32WindowServices&) = delete;
    Win32WindowServices& operator=(const Win32WindowServices&) = delete;
    ~Win32WindowServices() override { Unhook(); }

    void EnumWindows(const std::function<bool(WindowHandle)>& visit) override {
        Enumeration enumeration{visit, nullptr};
        ::EnumWindows(&Visit, reinterpret_cast<LPARAM>(&enumeration));
        // An exception must not unwind through User32's frames: it is caught in
        // the callback, which stops the enumeration, and thrown again here.
        if (enumeration.error)
            std::rethrow_exception(enumeration.error);
    }

    int GetWindowText(WindowHandle window, std::string& title) override {
        title.clear();
        // One unit more than a title holds, to tell a pair cut at the limit
        // from a lone high surrogate that ends the title.
        std::array<wchar_t, MaxTitleLength + 2> buffer{};
        const int copied =
            ::GetWindowTextW(ToHwnd(window), buffer.data(), static_cast<int>(buffer.size()));
        if (copied <= 0)
            return 0;
        // For a window of this process the count is whatever the window's own
        // WM_GETTEXT handler returns, which nothing keeps within the buffer.
        const int read = copied < MaxTitleLength + 1 ? copied : MaxTitleLength + 1;
        const int count = read < MaxTitleLength ? read : MaxTitleLength;
        const bool cutPair = read > MaxTitleLength && IsHighSurrogate(buffer[count - 1]) &&
                             IsLowSurrogate(buffer[count]);
        return Utf16TitleToUtf8(buffer.data(), count, cutPair, title);
    }

    bool GetWindowPlacement(WindowHandle window, WindowPlacement& placement) override {
        const HWND hwnd = ToHwnd(window);
        WINDOWPLACEMENT read{};
        read.length = sizeof(read);
        if (!::GetWindowPlacement(hwnd, &read))
            return false;
        // The watched window's handle may already name a window made after it closed.
        if (hwnd == watched_ && watchedGone_)
            return false;
        const RECT rect = NormalRectOnScreen(hwnd, read.rcNormalPosition);
        placement.showCmd = ShowStateOf(read.showCmd);
        if (placement.showCmd != ShowMinimized && !ShownOnThisDesktop(hwnd))
            placement.showCmd = ShowNotShown;
        placement.rcNormalPosition = {rect.left, rect.top, rect.right, rect.bottom};
        // A window snapped to a half or a quarter of the screen is shown normally, but its
        // normal rectangle stays the one it had before the snap, where a drag out of the snap
        // takes it back to. Where it stands is its window rectangle, in the same terms (the
        // invisible resize borders included) and already in screen coordinates.
        RECT shown{};
        if (::GetWindowRect(hwnd, &shown))
            placement.rcWindow = PixelRect{shown.left, shown.top, shown.right, shown.bottom};
        else
            placement.rcWindow.reset();
        return true;
    }

    WindowHandle ActiveWindow() override { return ToWindowHandle(::GetForegroundWindow()); }

    void GiveBackActivation(WindowHandle window) override {
        const HWND hwnd = ToHwnd(window);
        if (::IsWindowVisible(hwnd) && !::IsIconic(hwnd))
            ::SetForegroundWindow(hwnd);
    }

    bool IsProgramsOwnWindow(WindowHandle window) override {
        DWORD process = 0;
        return ::GetWindowThreadProcessId(ToHwnd(window), &process) != 0 &&
               process == ::GetCurrentProcessId();
    }

    // Every topmost window stands above every other, so only a topmost one can stand above the
    // note once it is in the band. Raised to the very top, the note would go over the dialog's
    // drop-down lists (topmost windows of their own) and over the target's menus and tooltips,
    // ten times a second. So it goes up only when a window of another program covers it, just
    // above that window, and our windows that stood above it before are put back above it; and
    // down below the watched program's menus when something else raised it over them.
    void SetTopmost(WindowHandle ownWindow) override {
        const HWND hwnd = ToHwnd(ownWindow);
        if (!::IsWindow(hwnd))
            return;
        const Above above = LookAbove(hwnd);
        if (!(::GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST)) {
            // Into the band at its top, then down below what of ours, or of the watched
            // window's program, stood above it and is to stay there.
            PlaceBelow(hwnd, HWND_TOPMOST);
            if (above.lowestStaying)
                PlaceBelow(hwnd, above.lowestStaying);
            return;
        }
        if (!above.covering) {
            // Wine puts a window of ours it shows, or that its window manager restacks, at the
            // top of the band, over the menu the watched program had opened above it: back
            // below that menu, once.
            if (const HWND menu = LowestWatchedMenuBelow(hwnd))
                PlaceBelow(hwnd, menu);
            return;
        }
        PlaceBelow(hwnd, ::GetWindow(above.covering, GW_HWNDPREV));
        // From the lowest up, each one just above the last.
        HWND last = hwnd;
        for (const HWND ours : above.oursBetween) {
            if (const HWND next = ::GetWindow(last, GW_HWNDPREV); next != ours)
                PlaceBelow(ours, next);
            last = ours;
        }
    }

    void KeepAbove(WindowHandle upper, WindowHandle lower) override {
        const HWND up = ToHwnd(upper);
        const HWND down = ToHwnd(lower);
        if (up == down || !::IsWindowVisible(up) || !::IsWindowVisible(down))
            return;
        int steps = 0;
        for (HWND above = ::GetWindow(up, GW_HWNDPREV); above && steps < MaxWalk;
             above = ::GetWindow(above, GW_HWNDPREV), ++steps) {
            if (above == down) {
                PlaceBelow(up, ::GetWindow(down, GW_HWNDPREV));
                return;
            }
        }
    }

    // A window without a caption gets the system-menu style. Windows draws a
    // window menu only on a caption, so on Windows nothing changes (and the
    // note never takes the focus that Alt+Space would need). Wine's X11 driver,
    // though, gives a captionless popup without it to the X server as an
    // override-redirect window, which no window manager stacks: it floats above
    // every managed window, so the configuration dialog opened underneath the
    // note, and another window activated over the note could never go below it.
    void PrepareOwnWindow(WindowHandle ownWindow) override {
        const HWND hwnd = ToHwnd(ownWindow);
        const LONG_PTR style = ::GetWindowLongPtrW(hwnd, GWL_STYLE);
        if (style == 0 || (style & WS_CAPTION) == WS_CAPTION || (style & WS_SYSMENU) != 0)
            return;
        ::SetWindowLongPtrW(hwnd, GWL_STYLE, style | WS_SYSMENU);
    }

    // A tool window without minimize and maximize boxes has no taskbar button and no entry in
    // the task switcher, and nothing minimizes it. The note is never activated either: the
    // toolkit turns away the activation of a click, but Windows may still hand it the
    // activation when the active window goes away (the dialog, hidden by an apply), and the
    // keyboard would then go nowhere.
    void MarkOwnWindow(WindowHandle ownWindow, OwnWindowRole role) override {
        const HWND hwnd = ToHwnd(ownWindow);
        if (!::IsWindow(hwnd))
            return;
        const LONG_PTR style = ::GetWindowLongPtrW(hwnd, GWL_STYLE);
        const LONG_PTR exStyle = ::GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
        const LONG_PTR newStyle = style & ~LONG_PTR{WS_MINIMIZEBOX | WS_MAXIMIZEBOX};
        const LONG_PTR noActivate = role == OwnWindowRole::Note ? WS_EX_NOACTIVATE : 0;
        const LONG_PTR newExStyle =
            (exStyle | WS_EX_TOOLWINDOW | noActivate) & ~LONG_PTR{WS_EX_APPWINDOW};
        if (newStyle == style && newExStyle == exStyle)
            return;
        ::SetWindowLongPtrW(hwnd, GWL_STYLE, newStyle);
        ::SetWindowLongPtrW(hwnd, GWL_EXSTYLE, newExStyle);
        ::SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }

    // Windows gives programs no numbers for its virtual desktops: the note is shown only while
    // its target is on the desktop the user looks at (see ShownOnThisDesktop).
    void SetDesktop(WindowHandle, std::uint32_t) override {}

    // The file name of the executable that made the window, the part after the last separator.
    bool GetWindowProgram(WindowHandle window, std::string& program) override {
        program.clear();
        DWORD process = 0;
        if (!GetWindowThreadProcessId(ToHwnd(window), &process) || process == 0)
            return false;
        HANDLE handle = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process);
        if (!handle)
            return false;
        std::array<wchar_t, 32768> path{};
        DWORD length = static_cast<DWORD>(path.size());
        const BOOL read = QueryFullProcessImageNameW(handle, 0, path.data(), &length);
        CloseHandle(handle);
        if (!read)
            return false;
        DWORD start = length;
        while (start > 0 && path[start - 1] != L'\\' && path[start - 1] != L'/')
            --start;
        Utf16TitleToUtf8(path.data() + start, static_cast<int>(length - start), false, program);
        return !program.empty();
    }

    // The root of the window under the pointer: child controls and owned pop-ups lead to the
    // top-level window they belong to.
    WindowHandle TopLevelWindowUnderPointer() override {
        POINT at{};
        if (!GetCursorPos(&at))
            return 0;
        HWND hit = WindowFromPoint(at);
        if (!hit)
            return 0;
        HWND root = GetAncestor(hit, GA_ROOT);
        if (!root || root == GetDesktopWindow() || root == GetShellWindow())
            return 0;
        return ToWindowHandle(root);
    }

    bool ResizeWindow(WindowHandle ownWindow, std::int32_t width, std::int32_t height) override {
        return ::SetWindowPos(ToHwnd(ownWindow), nullptr, 0, 0, width, height,
                              SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE) != 0;
    }

    bool GetClientSize(WindowHandle window, std::int32_t& width, std::int32_t& height) override {
        RECT client{};
        if (!::GetClientRect(ToHwnd(window), &client))
            return false;
        width = client.right - client.left;
        height = client.bottom - client.top;
        return true;
    }

    bool MoveWindow(WindowHandle ownWindow, std::int32_t left, std::int32_t top) override {
        // Screen coordinates, the space GetWindowPlacement reports in once its
        // workspace coordinates are converted.
        return ::SetWindowPos(ToHwnd(ownWindow), nullptr, left, top, 0, 0,
                              SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE) != 0;
    }

    // Out-of-context hooks on the target's own thread: the system queues the
    // events to the thread that set the hooks, and its message loop (the
    // toolkit's) calls OnEvent, so changed runs on that thread and nothing of
    // ours is loaded into the other program.
    void WatchWindow(WindowHandle window, std::function<void()> changed) override {
        Unhook();
        target_ = nullptr;
        targetProcess_ = 0;
        const HWND hwnd = ToHwnd(window);
        if (!changed || !::IsWindow(hwnd))
            return;
        DWORD process = 0;
        const DWORD thread = ::GetWindowThreadProcessId(hwnd, &process);
        if (thread == 0)
            return;
        // Known whether or not the hooks can be set (Wine sets none across processes).
        target_ = hwnd;
        targetProcess_ = process;
        const HWINEVENTHOOK moves =
            ::SetWinEventHook(EVENT_OBJECT_LOCATIONCHANGE, EVENT_OBJECT_LOCATIONCHANGE, nullptr,
                              &OnEvent, process, thread, WINEVENT_OUTOFCONTEXT);
        const HWINEVENTHOOK minimizes =
            ::SetWinEventHook(EVENT_SYSTEM_MINIMIZESTART, EVENT_SYSTEM_MINIMIZEEND, nullptr,
                              &OnEvent, process, thread, WINEVENT_OUTOFCONTEXT);
        // The end of the window, and its hiding and showing (a program hides a window it keeps
        // in the tray).
        const HWINEVENTHOOK lifetime =
            ::SetWinEventHook(EVENT_OBJECT_DESTROY, EVENT_OBJECT_HIDE, nullptr, &OnEvent, process,
                              thread, WINEVENT_OUTOFCONTEXT);
        hooks_ = {moves, minimizes, lifetime};
        if (!moves || !minimizes || !lifetime) {
            Unhook();
            return;
        }
        watched_ = hwnd;
        changed_ = std::move(changed);
        for (const HWINEVENTHOOK hook : hooks_)
            Watchers().emplace_back(hook, this);
    }

private:
    // The hook callback carries no context of ours, only the hook's handle.
    static std::vector<std::pair<HWINEVENTHOOK, Win32WindowServices*>>& Watchers() {
        thread_local std::vector<std::pair<HWINEVENTHOOK, Win32WindowServices*>> watchers;
        return watchers;
    }

    void Unhook() {
        for (HWINEVENTHOOK& hook : hooks_) {
            if (hook) {
                std::erase_if(Watchers(), [&](const auto& entry) { return entry.first == hook; });
                ::UnhookWinEvent(hook);
                hook = nullptr;
            }
        }
        watched_ = nullptr;
        watchedGone_ = false;
        changed_ = nullptr;
    }

    // Whether a window standing above one of ours hides part of it from the user and belongs
    // to another program. The watched window's own program does not count but for the watched
    // window itself: its menus and tooltips open over the window the note is stuck to.
    bool Covers(HWND above, const RECT& ours) const {
        if (!ShownOnThisDesktop(above) || ::IsIconic(above))
            return false;
        RECT rect{};
        RECT overlap{};
        if (!::GetWindowRect(above, &rect) || !::IntersectRect(&overlap, &rect, &ours))
            return false;
        DWORD process = 0;
        if (::GetWindowThreadProcessId(above, &process) == 0 || process == ::GetCurrentProcessId())
            return false;
        return above == target_ || process != targetProcess_ || targetProcess_ == 0;
    }

    // Whether a window above one of ours is to stay there: a shown topmost window of the
    // program, or of the watched window's program (its menus and tooltips).
    bool StaysAbove(HWND above) const {
        if (!::IsWindowVisible(above) || !(::GetWindowLongPtrW(above, GWL_EXSTYLE) & WS_EX_TOPMOST))
            return false;
        DWORD process = 0;
        if (::GetWindowThreadProcessId(above, &process) == 0)
            return false;
        return process == ::GetCurrentProcessId() ||
               (targetProcess_ != 0 && process == targetProcess_ && above != target_);
    }

    // The lowest of the watched program's menus and tooltips that one of ours in the band
    // stands above, or null. The walk ends with the band, and at the first window ours has to
    // stay above (another program's, covering it): ours cannot go below that one, or the next
    // tick would put it back above and the two would take turns ten times a second.
    HWND LowestWatchedMenuBelow(HWND ours) const {
        RECT rect{};
        if (targetProcess_ == 0 || !::GetWindowRect(ours, &rect))
            return nullptr;
        HWND lowest = nullptr;
        int steps = 0;
        for (HWND below = ::GetWindow(ours, GW_HWNDNEXT); below && steps < MaxWalk;
             below = ::GetWindow(below, GW_HWNDNEXT), ++steps) {
            if (!(::GetWindowLongPtrW(below, GWL_EXSTYLE) & WS_EX_TOPMOST) || Covers(below, rect))
                break;
            DWORD process = 0;
            if (StaysAbove(below) && ::GetWindowThreadProcessId(below, &process) != 0 &&
                process == targetProcess_)
                lowest = below;
        }
        return lowest;
    }

    struct Above {
        HWND covering = nullptr;       // the highest window of another program covering ours
        std::vector<HWND> oursBetween; // our shown windows between the two, from the bottom up
        HWND lowestStaying = nullptr;  // the lowest window above covering (or ours) to stay above
    };

    Above LookAbove(HWND ours) {
        Above found;
        RECT rect{};
        if (!::GetWindowRect(ours, &rect))
            return found;
        std::vector<HWND> ownAbove; // from the bottom up
        // However the order changes meanwhile, the walk ends: the desktop holds no more windows
        // than this.
        int steps = 0;
        for (HWND above = ::GetWindow(ours, GW_HWNDPREV); above && steps < MaxWalk;
             above = ::GetWindow(above, GW_HWNDPREV), ++steps) {
            if (Covers(above, rect)) {
                found.covering = above;
                found.oursBetween = ownAbove;
                found.lowestStaying = nullptr;
            } else if (StaysAbove(above)) {
                if (!found.lowestStaying)
                    found.lowestStaying = above;
                if (IsProgramsOwnWindow(ToWindowHandle(above)))
                    ownAbove.push_back(above);
            }
        }
        return found;
    }

    // Just below insertAfter (HWND_TOPMOST, or null: at the top of the band).
    static void PlaceBelow(HWND window, HWND insertAfter) {
        // No SWP_SHOWWINDOW: the program shows and hides its windows through Qt
        // only. Showing one behind Qt's back would leave Qt believing it hidden,
        // and Qt's next show or hide would then act on a wrong premise.
        ::SetWindowPos(window, insertAfter ? insertAfter : HWND_TOPMOST, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
    }

    static constexpr int MaxWalk = 65536;

    static void CALLBACK OnEvent(HWINEVENTHOOK hook, DWORD event, HWND window, LONG object,
                                 LONG child, DWORD, DWORD) {
        // The hooks report every window and every part of a window (a caret, a
        // scroll bar) of the target's thread; only the target's own frame counts.
        if (object != OBJID_WINDOW || child != CHILDID_SELF)
            return;
        for (const auto& [watcherHook, services] : Watchers()) {
            if (watcherHook == hook) {
                if (window == services->watched_ && services->changed_) {
                    if (event == EVENT_OBJECT_DESTROY)
                        services->watchedGone_ = true;
                    // A copy: the callback may replace the watch it was called for.
                    const std::function<void()> changed = services->changed_;
                    changed();
                }
                return;
            }
        }
    }

    std::array<HWINEVENTHOOK, 3> hooks_{};
    HWND watched_ = nullptr;
    bool watchedGone_ = false;
    // The window the program follows, and its process, as last given to WatchWindow.
    HWND target_ = nullptr;
    DWORD targetProcess_ = 0;
    std::function<void()> changed_;

    struct Enumeration {
        const std::function<bool(WindowHandle)>& visit;
        std::exception_ptr error;
    };

    static BOOL CALLBACK Visit(HWND window, LPARAM context) {
        auto& enumeration = *reinterpret_cast<Enumeration*>(context);
        try {
            return enumeration.visit(ToWindowHandle(window)) ? TRUE : FALSE;
        } catch (...) {
            enumeration.error = std::current_exception();
            return FALSE;
        }
    }
};

} // namespace

std::unique_ptr<WindowServices> CreateWindowServices() {
    return std::make_unique<Win32WindowServices>();
}

} // namespace kleevo
