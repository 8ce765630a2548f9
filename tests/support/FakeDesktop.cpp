#include "tests/support/FakeDesktop.h"

#include <algorithm>

namespace kleevo::test {

WindowHandle FakeDesktop::Add(std::string title, PixelRect rect, std::int32_t showCmd) {
    ++changes_;
    Window window;
    window.Handle = next_;
    window.Title = std::move(title);
    window.ShowCmd = showCmd;
    window.Rect = rect;
    windows_.push_back(std::move(window));
    return next_++;
}

WindowHandle FakeDesktop::AddOwn(std::string title, PixelRect rect) {
    ++changes_;
    const WindowHandle handle = Add(std::move(title), rect);
    windows_.back().Own = true;
    return handle;
}

void FakeDesktop::AddMany(int count) {
    ++changes_;
    windows_.reserve(windows_.size() + static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        Window window;
        window.Handle = next_++;
        windows_.push_back(std::move(window));
    }
}

void FakeDesktop::Move(WindowHandle window, std::int32_t left, std::int32_t top) {
    ++changes_;
    if (Window* w = Find(window)) {
        const std::int32_t width = w->Rect.Right - w->Rect.Left;
        const std::int32_t height = w->Rect.Bottom - w->Rect.Top;
        w->Rect = {left, top, left + width, top + height};
        w->Shown.reset();
    }
}

void FakeDesktop::Resize(WindowHandle window, std::int32_t width, std::int32_t height) {
    if (Window* w = Find(window)) {
        w->Rect.Right = w->Rect.Left + width;
        w->Rect.Bottom = w->Rect.Top + height;
        w->Shown.reset();
    }
}

void FakeDesktop::Snap(WindowHandle window, PixelRect rect) {
    ++changes_;
    if (Window* w = Find(window))
        w->Shown = rect;
}

void FakeDesktop::SetShowCmd(WindowHandle window, std::int32_t showCmd) {
    ++changes_;
    if (Window* w = Find(window))
        w->ShowCmd = showCmd;
}

void FakeDesktop::MoveToDesktop(WindowHandle window, std::optional<std::uint32_t> desktop) {
    ++changes_;
    if (Window* w = Find(window))
        w->Desktop = desktop;
}

void FakeDesktop::SetProgram(WindowHandle window, std::string program) {
    ++changes_;
    if (Window* w = Find(window))
        w->Program = std::move(program);
}

void FakeDesktop::SetTitle(WindowHandle window, std::string title) {
    ++changes_;
    if (Window* w = Find(window))
        w->Title = std::move(title);
}

bool FakeDesktop::GetWindowProgram(WindowHandle window, std::string& program) {
    const Window* w = Find(window);
    program = w ? w->Program : std::string();
    return !program.empty();
}

void FakeDesktop::Close(WindowHandle window) {
    ++changes_;
    const auto erased =
        std::erase_if(windows_, [&](const Window& w) { return w.Handle == window; });
    if (erased && window == watched_) {
        watchedGone_ = true;
        ReportChange();
    }
}

void FakeDesktop::Reuse(WindowHandle handle, std::string title, PixelRect rect) {
    ++changes_;
    const auto at = std::lower_bound(windows_.begin(), windows_.end(), handle,
                                     [](const Window& w, WindowHandle h) { return w.Handle < h; });
    Window window;
    window.Handle = handle;
    window.Title = std::move(title);
    window.Rect = rect;
    windows_.insert(at, std::move(window));
}

void FakeDesktop::EnumWindows(const std::function<bool(WindowHandle)>& visit) {
    ++Calls.Enum;
    // Visit by handle so that a window closed from inside the callback is harmless.
    std::vector<WindowHandle> handles;
    handles.reserve(windows_.size());
    for (const Window& w : windows_)
        handles.push_back(w.Handle);
    for (WindowHandle h : handles) {
        if (!visit(h))
            return;
    }
}

int FakeDesktop::GetWindowText(WindowHandle window, std::string& title) {
    ++Calls.Text;
    const Window* w = Find(window);
    title = w ? w->Title : std::string();
    return static_cast<int>(title.size());
}

void FakeDesktop::HoldOwnWindow(WindowHandle window, PixelRect rect) {
    ++changes_;
    own_[window] = rect;
}

void FakeDesktop::CarryOutMoves() {
    ++changes_;
    for (const PendingMove& move : pending_) {
        PixelRect& r = own_[move.Window];
        r = {move.Left, move.Top, move.Left + r.Right - r.Left, move.Top + r.Bottom - r.Top};
    }
    pending_.clear();
}

bool FakeDesktop::GetWindowPlacement(WindowHandle window, WindowPlacement& placement) {
    ++Calls.Placement;
    if (const auto own = own_.find(window); own != own_.end()) {
        placement.showCmd = ShowNormal;
        placement.rcNormalPosition = own->second;
        return true;
    }
    const Window* w = Find(window);
    if (!w || (window == watched_ && watchedGone_))
        return false;
    placement.showCmd = w->ShowCmd;
    placement.rcNormalPosition = w->Rect;
    placement.rcWindow = w->Shown ? *w->Shown : w->Rect;
    placement.Desktop = w->Desktop;
    return true;
}

bool FakeDesktop::GetClientSize(WindowHandle window, std::int32_t& width, std::int32_t& height) {
    ++Calls.ClientSize;
    const PixelRect* shown = nullptr;
    if (const auto own = own_.find(window); own != own_.end())
        shown = &own->second;
    else if (const Window* w = Find(window); w && !(window == watched_ && watchedGone_))
        shown = w->Shown ? &*w->Shown : &w->Rect;
    if (!shown)
        return false;
    width = shown->Right - shown->Left;
    height = shown->Bottom - shown->Top;
    return true;
}

bool FakeDesktop::IsProgramsOwnWindow(WindowHandle window) {
    if (own_.contains(window))
        return true;
    const Window* w = Find(window);
    return w && w->Own;
}

void FakeDesktop::SetTopmost(WindowHandle ownWindow) {
    ++Calls.Topmost;
    topmost_.push_back(ownWindow);
}

bool FakeDesktop::MoveWindow(WindowHandle ownWindow, std::int32_t left, std::int32_t top) {
    ++changes_;
    ++Calls.Move;
    if (own_.contains(ownWindow)) {
        // The fake moves nothing ahead, so every move the program sends is its own.
        Ahead.reset();
        pending_.push_back({ownWindow, left, top});
        return true;
    }
    if (!Find(ownWindow))
        return false;
    Move(ownWindow, left, top);
    return true;
}

void FakeDesktop::WatchWindow(WindowHandle window, std::function<void()> changed) {
    ++changes_;
    ++Calls.Watch;
    watched_ = changed ? window : 0;
    watchedGone_ = false;
    changed_ = watched_ ? std::move(changed) : nullptr;
}

void FakeDesktop::MarkOwnWindow(WindowHandle ownWindow, OwnWindowRole role) {
    ++changes_;
    Marked.emplace_back(ownWindow, role);
}

void FakeDesktop::SetDesktop(WindowHandle ownWindow, std::uint32_t desktop) {
    ++changes_;
    ++Calls.Desktop;
    DesktopRequests.emplace_back(ownWindow, desktop);
}

void FakeDesktop::ReportChange() {
    if (changed_) {
        // A copy: the callback may replace the watch.
        const std::function<void()> changed = changed_;
        changed();
    }
}

FakeDesktop::Window* FakeDesktop::Find(WindowHandle window) {
    // Handles grow with every window added, so the list stays sorted by handle.
    auto it = std::lower_bound(windows_.begin(), windows_.end(), window,
                               [](const Window& w, WindowHandle h) { return w.Handle < h; });
    return it != windows_.end() && it->Handle == window ? &*it : nullptr;
}

} // namespace kleevo::test
