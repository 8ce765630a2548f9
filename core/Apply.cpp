#include "core/Apply.h"

#include "core/WindowList.h"

namespace kleevo {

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

namespace {

const WindowRecord* RecordOf(const AttachmentState& state, WindowHandle window) {
    for (const WindowRecord& record : state.WindowList) {
        if (record.hWnd == window)
            return &record;
    }
    return nullptr;
}

const WindowRecord* ChosenRecord(const AttachmentState& state, const ApplyChoices& choices) {
    if (choices.Picked) {
        if (const WindowRecord* picked = RecordOf(state, *choices.Picked))
            return picked;
    }
    // The user left the choice alone: the note stays with its window even when that window has
    // been retitled since, or another window has taken the same title.
    if (!state.TargetCaption.empty() && choices.Program == state.TargetCaption) {
        if (const WindowRecord* same = RecordOf(state, state.TargetWindow))
            return same;
    }
    if (const std::optional<int> index = FindByCaption(state, choices.Program))
        return &state.WindowList[static_cast<std::size_t>(*index) - 1];
    return nullptr;
}

} // namespace

bool Apply(AttachmentState& state, const ApplyChoices& choices, ApplyView& view,
           WindowServices& services, const Units& units) {
    return Apply(state, choices, view, services, [&units](const PixelRect&) { return units; });
}

bool Apply(AttachmentState& state, const ApplyChoices& choices, ApplyView& view,
           WindowServices& services, const UnitsAt& unitsAt) {
    if (choices.Program == NotStickyEntry) {
        view.SetStatus(std::string(NotStickyStatus));
        view.SetFollowing(false);
        state.TargetCaption.clear();
    } else {
        const WindowRecord* record = ChosenRecord(state, choices);
        // A note stuck to itself or to its own dialog chases its own corner into a screen corner at
        // the first drag. Untitled windows are refused too: among them are the note (listed with
        // the blank caption) and every other running note, and two notes stuck to each other
        // would chase each other the same way.
        if (!record || record->Caption == UntitledCaption || view.IsOwnWindow(record->hWnd))
            return false;
        // A window closed since the list was taken would be followed to nowhere.
        WindowPlacement placement;
        if (!services.GetWindowPlacement(record->hWnd, placement))
            return false;
        // Measured aside and stored only once it fits: a failed apply keeps the offsets the note
        // is placed by.
        AttachmentState measured;
        const Units units =
            unitsAt(PixelRect{record->Left, record->Top, record->Right, record->Bottom});
        if (!ComputeOffsets(measured, view.NoteLeft(units), view.NoteTop(units), record->Left,
                            record->Top, units))
            return false;
        state.TargetWindow = record->hWnd;
        state.TargetCaption = choices.Program;
        state.OffsetTop = measured.OffsetTop;
        state.OffsetLeft = measured.OffsetLeft;
        view.SetStatus(AttachedStatus(state.TargetWindow));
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
