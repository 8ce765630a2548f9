#include "core/Apply.h"

#include "core/StatusLine.h"
#include "core/WindowList.h"

namespace kleevo {

namespace {

WindowRecord* RecordOf(AttachmentState& state, WindowHandle window) {
    for (WindowRecord& record : state.WindowList) {
        if (record.hWnd == window)
            return &record;
    }
    return nullptr;
}

WindowRecord* ChosenRecord(AttachmentState& state, const ApplyChoices& choices) {
    if (choices.Picked) {
        if (WindowRecord* picked = RecordOf(state, *choices.Picked))
            return picked;
    }
    // The user left the choice alone: the note stays with its window even when that window has
    // been retitled since, or another window has taken the same title.
    if (!state.TargetCaption.empty() && choices.Program == state.TargetCaption) {
        if (WindowRecord* same = RecordOf(state, state.TargetWindow))
            return same;
    }
    // The list shows every caption with a trailing space, which no one types, and a title's
    // reordering controls as their codes (ShownCaption): typed as the window has it or as the
    // list shows it, the title finds its window.
    const std::string spaced = choices.Program + std::string(UntitledCaption);
    std::optional<int> index = FindByCaption(state, choices.Program);
    if (!index)
        index = FindByCaption(state, spaced);
    if (!index)
        index = FindByShownCaption(state, choices.Program);
    if (!index)
        index = FindByShownCaption(state, spaced);
    return index ? &state.WindowList[static_cast<std::size_t>(*index) - 1] : nullptr;
}

} // namespace

ApplyOutcome Apply(AttachmentState& state, const ApplyChoices& choices, ApplyView& view,
                   WindowServices& services, const Units& units) {
    return Apply(state, choices, view, services, [&units](const PixelRect&) { return units; });
}

ApplyOutcome Apply(AttachmentState& state, const ApplyChoices& choices, ApplyView& view,
                   WindowServices& services, const UnitsAt& unitsAt) {
    if (choices.Program == NotStickyEntry) {
        view.SetStatus(std::string(NotStickyStatus));
        view.SetFollowing(false);
        state.TargetCaption.clear();
    } else {
        WindowRecord* record = ChosenRecord(state, choices);
        // A note stuck to itself or to its own dialog chases its own corner into a screen corner at
        // the first drag. Untitled windows are refused too: among them are the note (listed with
        // the blank caption) and every other running note, and two notes stuck to each other
        // would chase each other the same way.
        if (!record || record->Caption == UntitledCaption || view.IsOwnWindow(record->hWnd))
            return {ApplyOutcome::NoWindow};
        // A window closed since the list was taken would be followed to nowhere; one that has
        // moved since is measured where it is, or the note would jump by the move at the first
        // tick. The listing did not read where the windows stand: the chosen one's record gets
        // its place here.
        const std::optional<WindowPlacement> placement = RecordPlacement(*record, services);
        if (!placement)
            return {ApplyOutcome::NoWindow};
        // Where the follow tick will look for the window, so that the first tick finds it where
        // the offsets were measured from.
        const PixelRect followed = FollowedRectangle(*placement);
        const Units units = unitsAt(followed);
        // Stored only once both fit: a failed apply keeps the offsets the note is placed by.
        if (!ComputeOffsets(state, view.NoteLeft(units), view.NoteTop(units), followed.Left,
                            followed.Top, units))
            return {ApplyOutcome::TooFar};
        state.TargetWindow = record->hWnd;
        state.TargetCaption = choices.Program;
        view.SetLastTarget(followed);
        view.SetStatus(AttachedStatus(state.TargetWindow));
        view.SetFollowing(true);
    }
    view.SetNoteText(choices.Text);
    if (const auto colour = ColourForName(choices.Colour))
        view.SetNoteColour(*colour);
    view.HideDialog();
    view.ShowNote();
    return {ApplyOutcome::Applied};
}

} // namespace kleevo
