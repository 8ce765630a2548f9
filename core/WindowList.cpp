#include "core/WindowList.h"

namespace kleevo {

namespace {

std::string StateName(std::int32_t showCmd) {
    switch (showCmd) {
    case ShowNormal:
        return "Normal";
    case ShowMinimized:
        return "Minimized";
    case ShowMaximized:
        return "Maximized";
    default:
        return {};
    }
}

bool InChooser(const WindowRecord& record) {
    return record.Caption != UntitledCaption;
}

} // namespace

bool EnumWindowsProc(AttachmentState& state, WindowServices& services, WindowHandle window,
                     WindowHandle note) {
    if (state.WindowCount >= MaxWindowCount)
        return false;
    // While a snapshot is taken, the records of the last one are still held past WindowCount and
    // are written over: their texts' storage serves again (see TakeWindowSnapshot).
    const auto at = static_cast<std::size_t>(state.WindowCount);
    WindowRecord& record =
        at < state.WindowList.size() ? state.WindowList[at] : state.WindowList.emplace_back();
    ++state.WindowCount;
    record.hWnd = window;

    record.Caption.clear();
    if ((window != note || note == 0) && !services.IsProgramsOwnWindow(window))
        services.GetWindowText(window, record.Caption);
    record.Caption += ' ';

    WindowPlacement placement;
    services.GetWindowPlacement(window, placement);
    record.State = StateName(placement.showCmd);
    // The apply measures the note's offset from this corner, and the follow tick applies it to
    // the same one.
    const PixelRect rect = FollowedRectangle(placement);
    record.Left = rect.Left;
    record.Top = rect.Top;
    record.Right = rect.Right;
    record.Bottom = rect.Bottom;
    return state.WindowCount < MaxWindowCount;
}

void TakeWindowSnapshot(AttachmentState& state, WindowServices& services, WindowHandle note) {
    // The list is emptied by its count alone, and the records the new snapshot does not fill are
    // dropped at the end. Freed and taken again at every refresh, a title's memory per window
    // would land elsewhere in the heap each time, among what the listing itself needed
    // meanwhile, and leave the heap a little more scattered at every open.
    state.WindowCount = 0;
    // However the enumeration ends, a failing one included.
    struct DropUnfilled {
        AttachmentState& state;
        ~DropUnfilled() { state.WindowList.resize(static_cast<std::size_t>(state.WindowCount)); }
    } drop{state};
    services.EnumWindows(
        [&](WindowHandle window) { return EnumWindowsProc(state, services, window, note); });
}

std::vector<std::string> ChooserEntries(const AttachmentState& state) {
    std::vector<std::string> entries;
    entries.reserve(state.WindowList.size() + 1);
    entries.emplace_back(NotStickyEntry);
    for (const WindowRecord& record : state.WindowList) {
        if (InChooser(record))
            entries.push_back(record.Caption);
    }
    return entries;
}

std::vector<WindowHandle> ChooserEntryWindows(const AttachmentState& state) {
    std::vector<WindowHandle> windows{0};
    windows.reserve(state.WindowList.size() + 1);
    for (const WindowRecord& record : state.WindowList) {
        if (InChooser(record))
            windows.push_back(record.hWnd);
    }
    return windows;
}

std::optional<int> FindByCaption(const AttachmentState& state, std::string_view caption) {
    for (std::size_t i = 0; i < state.WindowList.size(); ++i) {
        if (state.WindowList[i].Caption == caption)
            return static_cast<int>(i) + 1;
    }
    return std::nullopt;
}

} // namespace kleevo
