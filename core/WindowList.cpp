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

// U+202A to U+202E are E2 80 AA to E2 80 AE in UTF-8, U+2066 to U+2069 E2 81 A6 to E2 81 A9.
std::optional<char32_t> ReorderingControlAt(std::string_view text, std::size_t at) {
    if (at + 2 >= text.size() || static_cast<unsigned char>(text[at]) != 0xE2)
        return std::nullopt;
    const auto second = static_cast<unsigned char>(text[at + 1]);
    const auto third = static_cast<unsigned char>(text[at + 2]);
    if ((second == 0x80 && third >= 0xAA && third <= 0xAE) ||
        (second == 0x81 && third >= 0xA6 && third <= 0xA9))
        return static_cast<char32_t>(0x2000 + ((second & 0x3F) << 6) + (third & 0x3F));
    return std::nullopt;
}

} // namespace

std::string ShownCaption(std::string_view caption) {
    std::string shown;
    shown.reserve(caption.size());
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (const auto control = ReorderingControlAt(caption, i)) {
            static constexpr char Hex[] = "0123456789ABCDEF";
            shown += "<U+";
            for (int shift = 12; shift >= 0; shift -= 4)
                shown += Hex[(*control >> shift) & 0xF];
            shown += '>';
            i += 2;
        } else {
            shown += caption[i];
        }
    }
    return shown;
}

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

    // Written over what the last snapshot left in this record.
    record.State.clear();
    record.Left = record.Top = record.Right = record.Bottom = 0;
    return state.WindowCount < MaxWindowCount;
}

std::optional<WindowPlacement> RecordPlacement(WindowRecord& record, WindowServices& services) {
    WindowPlacement placement;
    const bool read = services.GetWindowPlacement(record.hWnd, placement);
    if (!read)
        placement = {};
    record.State = StateName(placement.showCmd);
    // The apply measures the note's offset from this corner, and the follow tick applies it to
    // the same one.
    const PixelRect rect = FollowedRectangle(placement);
    record.Left = rect.Left;
    record.Top = rect.Top;
    record.Right = rect.Right;
    record.Bottom = rect.Bottom;
    if (!read)
        return std::nullopt;
    return placement;
}

void TakeWindowSnapshot(AttachmentState& state, WindowServices& services, WindowHandle note) {
    // The list is emptied by its count alone, and the records the new snapshot does not fill are
    // dropped at the end. Freed and taken again at every refresh, a title's memory per window
    // would land elsewhere in the heap each time, among what the listing itself needed
    // meanwhile, and leave the heap a little more scattered at every open.
    state.WindowCount = 0;
    // However the enumeration ends, a failing one included.
    struct DropUnfilled {
        AttachmentState& State;
        ~DropUnfilled() { State.WindowList.resize(static_cast<std::size_t>(State.WindowCount)); }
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
            entries.push_back(ShownCaption(record.Caption));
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

std::optional<int> FindByShownCaption(const AttachmentState& state, std::string_view shown) {
    for (std::size_t i = 0; i < state.WindowList.size(); ++i) {
        if (ShownCaption(state.WindowList[i].Caption) == shown)
            return static_cast<int>(i) + 1;
    }
    return std::nullopt;
}

} // namespace kleevo
