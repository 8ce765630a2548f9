#include "Apply.h"

#include "WindowList.h"

namespace kleevo {

namespace {

struct NamedColour {
    std::string_view Name;
    Colour Value;
};

// First match wins; "Dark Green" really is the same value as "Light Green".
constexpr NamedColour ColourTable[] = {
    {"", 0x00FFFF},         {"Dark Yellow", 0x00CECE},
    {"Yellow", 0x00FFFF},   {"Dark Blue", 0xB90000},
    {"Blue", 0xFF0000},     {"Light Blue", 0xFFBBBB},
    {"Dark Red", 0x0000AC}, {"Red", 0x0000FF},
    {"Orange", 0x0080FF},   {"Light Green", 0x00C000},
    {"Green", 0x008000},    {"Dark Green", 0x00C000},
    {"White", 0xFFFFFF},    {"Dark Gray", 0x808080},
    {"Gray", 0xC0C0C0},     {"Light Gray", 0xE0E0E0},
};

} // namespace

std::optional<Colour> ColourForName(std::string_view name) {
    for (const NamedColour& entry : ColourTable) {
        if (entry.Name == name)
            return entry.Value;
    }
    return std::nullopt;
}

std::string AttachedStatus(WindowHandle window) {
    return window < 0 ? "hWnd:" + std::to_string(window) : "hWnd: " + std::to_string(window);
}

bool Apply(AttachmentState& state, const ApplyChoices& choices, ApplyView& view,
           const Units& units) {
    view.HideNote();
    if (choices.Program == NotStickyEntry) {
        view.SetStatus(std::string(NotStickyStatus));
        view.SetFollowing(false);
    } else {
        const std::optional<int> index = FindByCaption(state, choices.Program);
        if (index)
            state.TargetWindow = state.WindowList[*index - 1].hWnd;
        view.SetStatus(AttachedStatus(state.TargetWindow));
        if (!index)
            return false;
        const WindowRecord& record = state.WindowList[*index - 1];
        if (!ComputeOffsets(state, view.NoteLeft(), view.NoteTop(), record.Left, record.Top, units))
            return false;
        view.SetFollowing(true);
    }
    view.SetNoteText(choices.Text);
    if (const auto colour = ColourForName(choices.Colour))
        view.SetNoteColour(*colour);
    view.HideDialog();
    view.ShowNote();
    return true;
}

} // namespace kleevo
