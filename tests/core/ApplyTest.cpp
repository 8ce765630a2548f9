#include "core/Apply.h"
#include "core/Colours.h"
#include "core/StatusLine.h"
#include "core/WindowList.h"
#include "tests/support/FakeDesktop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace kleevo;
using kleevo::test::FakeDesktop;

namespace {

// Records every step the apply takes on the two windows, in order.
struct RecordingView : ApplyView {
    std::vector<std::string> steps;
    float left = 2500, top = 1100;
    bool noteVisible = true, following = false, dialogVisible = true;
    std::string status = "hWnd: Not Sticky", text;
    Colour colour = DefaultNoteColour;

    void ShowNote() override {
        steps.push_back("show note");
        noteVisible = true;
    }
    // left and top are twips of the default units (96 dpi).
    float NoteLeft(const Units& u) const override {
        return left / Units{}.TwipsPerPixelX * u.TwipsPerPixelX;
    }
    float NoteTop(const Units& u) const override {
        return top / Units{}.TwipsPerPixelY * u.TwipsPerPixelY;
    }
    void SetStatus(const std::string& s) override {
        steps.push_back("status");
        status = s;
    }
    void SetNoteText(const std::string& t) override {
        steps.push_back("text");
        text = t;
    }
    void SetNoteColour(Colour c) override {
        steps.push_back("colour");
        colour = c;
    }
    void SetFollowing(bool on) override {
        steps.push_back(on ? "follow" : "stop");
        following = on;
    }
    void HideDialog() override {
        steps.push_back("hide dialog");
        dialogVisible = false;
    }
    std::vector<WindowHandle> own; // the program's own windows
    bool IsOwnWindow(WindowHandle window) const override {
        return std::find(own.begin(), own.end(), window) != own.end();
    }
    std::optional<PixelRect> lastTarget;
    void SetLastTarget(const PixelRect& followed) override { lastTarget = followed; }
};

using Steps = std::vector<std::string>;

ApplyChoices Typed(std::string program, std::string text = "", std::string colour = "") {
    return {std::move(program), std::move(text), std::move(colour), std::nullopt};
}

TEST(Apply, NotStickyDetachesAndCarriesTextAndColour) {
    FakeDesktop desktop;
    AttachmentState state;
    state.TargetWindow = 55;
    state.TargetCaption = "Editor ";
    state.OffsetLeft = 9;
    RecordingView view;
    view.following = true;
    ASSERT_TRUE(Apply(state, Typed("## Not Sticky ##", "Hello"), view, desktop, Units{}));
    EXPECT_EQ(view.steps, (Steps{"status", "stop", "text", "colour", "hide dialog", "show note"}));
    EXPECT_EQ(view.status, "hWnd: Not Sticky");
    EXPECT_EQ(view.colour, 0x00FFFFu) << "nothing selected gives yellow";
    EXPECT_EQ(state.TargetWindow, 55) << "the last target is kept";
    EXPECT_EQ(state.OffsetLeft, 9);
    EXPECT_EQ(state.TargetCaption, "");
}

// The list was read before the window moved: the offsets are measured where the window is at the
// apply, so the note stays where it is and follows the window's next move exactly.
TEST(Apply, FoundWindowAttachesMeasuredAgainstItsCornerAtTheApply) {
    FakeDesktop desktop;
    desktop.Add("Other");
    const WindowHandle editor = desktop.Add("Editor", {100, 40, 500, 400});
    AttachmentState state;
    TakeWindowSnapshot(state, desktop);
    desktop.Move(editor, 160, 82); // moved since the snapshot
    RecordingView view;
    view.noteVisible = false; // hidden by the follow timer, its last target minimized
    ASSERT_TRUE(Apply(state, Typed("Editor ", "Note", "Orange"), view, desktop, Units{}));
    EXPECT_EQ(view.steps,
              (Steps{"status", "follow", "text", "colour", "hide dialog", "show note"}));
    EXPECT_EQ(state.TargetWindow, editor);
    EXPECT_EQ(state.TargetCaption, "Editor ");
    EXPECT_EQ(view.status, "hWnd: " + std::to_string(editor));
    EXPECT_EQ(state.OffsetLeft, 2500 - 160 * 15);
    EXPECT_EQ(state.OffsetTop, 1100 - 82 * 15);
    EXPECT_EQ(view.lastTarget, (PixelRect{160, 82, 560, 442}));
    // The chosen window's record holds the place the offsets were measured from; no other
    // window's place was read, in the listing or since.
    const WindowRecord& chosen = state.WindowList[1];
    EXPECT_EQ(chosen.State, "Normal");
    EXPECT_EQ((PixelRect{chosen.Left, chosen.Top, chosen.Right, chosen.Bottom}),
              (PixelRect{160, 82, 560, 442}));
    EXPECT_EQ(state.WindowList[0].State, "");
    EXPECT_EQ(desktop.Calls.Placement, 1);
    EXPECT_TRUE(view.following);
    EXPECT_EQ(view.text, "Note");
    EXPECT_EQ(view.colour, 0x0080FFu);
    EXPECT_FALSE(view.dialogVisible);
    EXPECT_TRUE(view.noteVisible);
}

// Two monitors side by side: the note thousands of pixels from its window, past what 16 bits of
// twips would hold.
TEST(Apply, NoteFarAcrossAWideDesktopAttaches) {
    FakeDesktop desktop;
    desktop.Add("Editor", {4900, 40, 4990, 400});
    AttachmentState state;
    TakeWindowSnapshot(state, desktop);
    RecordingView view;
    view.left = 100 * 15;
    ASSERT_TRUE(Apply(state, Typed("Editor "), view, desktop, Units{}));
    EXPECT_EQ(state.OffsetLeft, -4800 * 15);
}

// Exact first, then with the list's trailing space added, as a title is typed; then as the list
// shows it, reordering controls as their codes.
TEST(Apply, TypedTitleMatchesExactlyFirstThenWithTheTrailingSpace) {
    struct TypedCase {
        const char* typed;
        int expected; // index of the window attached to, -1 for none
    };
    const TypedCase cases[] = {
        {"Target One ", 0}, {"Target One", 0}, {"tgt", 2},   {"tgt ", 2},
        {"Spaced  ", 1},    {"Spaced ", 1},    {"Spaced", -1}, {"Target", -1},
        {"RTL \u202Eevil\u202C txt", 3}, {"RTL <U+202E>evil<U+202C> txt ", 3},
        {"RTL <U+202E>evil<U+202C> txt", 3}, {"RTL live txt", -1},
    };
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(c.typed);
        FakeDesktop desktop;
        const WindowHandle windows[] = {desktop.Add("Target One"), desktop.Add("Spaced "),
                                        desktop.Add("tgt"), desktop.Add("RTL \u202Eevil\u202C txt")};
        AttachmentState state;
        TakeWindowSnapshot(state, desktop);
        RecordingView view;
        const ApplyOutcome outcome = Apply(state, Typed(c.typed), view, desktop, Units{});
        if (c.expected < 0) {
            EXPECT_EQ(outcome.Type, ApplyOutcome::NoWindow);
            EXPECT_EQ(state.TargetWindow, 0);
        } else {
            EXPECT_TRUE(outcome);
            EXPECT_EQ(state.TargetWindow, windows[c.expected]);
        }
    }
    // A window titled as typed comes before the one that takes the added space.
    FakeDesktop desktop;
    desktop.Add("A ");
    const WindowHandle exact = desktop.Add("A");
    AttachmentState state;
    TakeWindowSnapshot(state, desktop);
    RecordingView view;
    ASSERT_TRUE(Apply(state, Typed("A "), view, desktop, Units{}));
    EXPECT_EQ(state.TargetWindow, exact);
}

struct FailureCase {
    const char* name;
    const char* program;
    float noteLeft;
    bool closeEditor;    // the window closes after the list was taken
    ApplyOutcome::Kind outcome = ApplyOutcome::NoWindow;
    bool picked = false; // the entry of the window titled program was picked from the list
};

// A failed apply changes nothing at all: the note keeps following the window it followed, from
// the same offsets, with its text, colour and status line, shown where it was.
TEST(Apply, FailuresLeaveTheAttachmentAndTheNoteAsTheyWere) {
    const FailureCase cases[] = {
        {"unknown_title", "No such window ", 2500, false},
        {"note_65536_pixels_right", "Editor ", 1500 + 65536 * 15, false, ApplyOutcome::TooFar},
        {"note_65536_pixels_left", "Editor ", 1500 - 65536 * 15, false, ApplyOutcome::TooFar},
        {"window_closed_since_the_list", "Editor ", 2500, true},
        // The note's own record is untitled, and so is every other running note.
        {"one_space_finds_an_untitled_window", " ", 2500, false},
        {"nothing_typed_finds_an_untitled_window", "", 2500, false},
        {"the_programs_own_dialog", "Kleevo Note Configuration ", 2500, false},
        {"the_programs_own_dialog_typed", "Kleevo Note Configuration", 2500, false},
        {"the_programs_own_dialog_picked", "Kleevo Note Configuration ", 2500, false,
         ApplyOutcome::NoWindow, true},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDesktop desktop;
        const WindowHandle note = desktop.Add("Kleevo", {0, 0, 245, 139});
        desktop.Add("", {600, 20, 845, 159}); // another program's note
        const WindowHandle dialog = desktop.Add("Kleevo Note Configuration", {300, 300, 600, 443});
        const WindowHandle home = desktop.Add("Home", {10, 20, 500, 400});
        const WindowHandle editor = desktop.Add("Editor", {100, 40, 500, 400});
        AttachmentState state;
        TakeWindowSnapshot(state, desktop, note);
        RecordingView view;
        view.own = {note, dialog};
        ASSERT_TRUE(Apply(state, Typed("Home ", "before", "Blue"), view, desktop, Units{}));
        const AttachmentState before = state;
        const RecordingView seen = view;

        TakeWindowSnapshot(state, desktop, note);
        if (c.closeEditor)
            desktop.Close(editor);
        view.steps.clear();
        view.dialogVisible = true;
        view.left = c.noteLeft;
        ApplyChoices choices = Typed(c.program, "typed", "Red");
        if (c.picked)
            choices.Picked = dialog;
        view.lastTarget.reset();
        EXPECT_EQ(Apply(state, choices, view, desktop, Units{}).Type, c.outcome);
        EXPECT_EQ(view.steps, Steps{}) << "the note was touched";
        EXPECT_FALSE(view.lastTarget);
        EXPECT_EQ(state.TargetWindow, home);
        EXPECT_EQ(state.TargetCaption, "Home ");
        EXPECT_EQ(state.OffsetLeft, before.OffsetLeft);
        EXPECT_EQ(state.OffsetTop, before.OffsetTop);
        EXPECT_EQ(view.status, seen.status);
        EXPECT_EQ(view.text, "before");
        EXPECT_EQ(view.colour, seen.colour);
        EXPECT_TRUE(view.following);
        EXPECT_TRUE(view.noteVisible);
        EXPECT_TRUE(view.dialogVisible);
    }
}

TEST(Apply, NeverAttachedAFailureLeavesTheNoteDetached) {
    FakeDesktop desktop;
    desktop.Add("Editor");
    AttachmentState state;
    TakeWindowSnapshot(state, desktop);
    RecordingView view;
    EXPECT_FALSE(Apply(state, Typed("Typed by hand"), view, desktop, Units{}));
    EXPECT_EQ(view.status, "hWnd: Not Sticky");
    EXPECT_EQ(state.TargetWindow, 0);
    EXPECT_FALSE(view.following);
}

// Three windows, two of them titled alike, and a note attached to the first ("Editor ", typed)
// before the list was taken anew. Which window the next apply takes.
struct ChoiceCase {
    const char* name;
    const char* program;
    int picked;           // index of the picked record, or -1 for text typed by hand
    const char* retitled; // the first Editor's caption in the new list, or null
    bool closeFirst;      // the first Editor is gone from the new list
    int expected;         // index of the record attached to
};

TEST(Apply, PickedEntriesTypedTextAndTheKeptChoice) {
    const ChoiceCase cases[] = {
        {"second_duplicate_picked", "Editor ", 1, nullptr, false, 1},
        {"first_duplicate_picked", "Editor ", 0, nullptr, false, 0},
        {"duplicate_typed_takes_the_first", "Editor ", -1, nullptr, false, 0},
        {"kept_choice_after_a_retitle", "Editor ", -1, "Editor - file.txt ", false, 0},
        {"kept_choice_beats_a_new_namesake", "Editor ", -1, "Renamed ", false, 0},
        {"kept_choice_gone_takes_the_namesake", "Editor ", -1, nullptr, true, 1},
        {"other_picked", "Other ", 2, nullptr, false, 2},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDesktop desktop;
        const WindowHandle windows[] = {desktop.Add("Editor", {100, 40, 500, 400}),
                                        desktop.Add("Editor", {200, 40, 500, 400}),
                                        desktop.Add("Other", {300, 40, 500, 400})};
        AttachmentState state;
        TakeWindowSnapshot(state, desktop);
        RecordingView view;
        ASSERT_TRUE(Apply(state, Typed("Editor "), view, desktop, Units{}));
        ASSERT_EQ(state.TargetWindow, windows[0]);

        if (c.closeFirst)
            desktop.Close(windows[0]);
        TakeWindowSnapshot(state, desktop);
        if (c.retitled)
            state.WindowList[0].Caption = c.retitled;
        ApplyChoices choices = Typed(c.program, "new text", "Green");
        if (c.picked >= 0)
            choices.Picked = windows[c.picked];
        ASSERT_TRUE(Apply(state, choices, view, desktop, Units{}));
        EXPECT_EQ(state.TargetWindow, windows[c.expected]);
        EXPECT_EQ(view.status, AttachedStatus(windows[c.expected]));
        EXPECT_EQ(state.OffsetLeft, 2500 - Units{}.PixelsToTwipsX(100 + 100 * c.expected));
        EXPECT_EQ(view.text, "new text");
        EXPECT_EQ(view.colour, 0x008000u);
    }
}

// Once detached, the old caption typed again is text typed by hand like any other.
TEST(Apply, AfterADetachTheOldCaptionTakesTheFirstNamesake) {
    FakeDesktop desktop;
    desktop.Add("Editor");
    const WindowHandle second = desktop.Add("Editor");
    AttachmentState state;
    TakeWindowSnapshot(state, desktop);
    RecordingView view;
    ApplyChoices picked = Typed("Editor ");
    picked.Picked = second;
    ASSERT_TRUE(Apply(state, picked, view, desktop, Units{}));
    ASSERT_TRUE(Apply(state, Typed("## Not Sticky ##"), view, desktop, Units{}));
    ASSERT_TRUE(Apply(state, Typed("Editor "), view, desktop, Units{}));
    EXPECT_EQ(state.TargetWindow, state.WindowList[0].hWnd);
}

TEST(AttachedStatus, SpaceBeforeNonNegativeHandlesOnly) {
    EXPECT_EQ(AttachedStatus(1312), "hWnd: 1312");
    EXPECT_EQ(AttachedStatus(0), "hWnd: 0");
    EXPECT_EQ(AttachedStatus(-5), "hWnd:-5");
}

TEST(ColourTable, TheLookupAndTheChoosersEntries) {
    const std::pair<const char*, Colour> table[] = {
        {"", 0x00FFFF},         {"Dark Yellow", 0x00CECE},
        {"Yellow", 0x00FFFF},   {"Dark Blue", 0xB90000},
        {"Blue", 0xFF0000},     {"Light Blue", 0xFFBBBB},
        {"Dark Red", 0x0000AC}, {"Red", 0x0000FF},
        {"Orange", 0x0080FF},   {"Light Green", 0x00C000},
        {"Green", 0x008000},    {"Dark Green", 0x00C000},
        {"White", 0xFFFFFF},    {"Dark Gray", 0x808080},
        {"Gray", 0xC0C0C0},     {"Light Gray", 0xE0E0E0},
    };
    for (const auto& [name, value] : table)
        EXPECT_EQ(ColourForName(name), value) << name;
    EXPECT_EQ(ColourForName("red"), std::nullopt);
    EXPECT_EQ(ColourForName("Purple"), std::nullopt);
    // The chooser's entries, in order, separators included.
    std::vector<std::string_view> names;
    for (const NamedColour& colour : ColourTable)
        names.push_back(colour.Name);
    EXPECT_EQ(names, (std::vector<std::string_view>{"Dark Yellow",
                                                    "Yellow",
                                                    "",
                                                    "Dark Blue",
                                                    "Blue",
                                                    "Light Blue",
                                                    "",
                                                    "Dark Red",
                                                    "Red",
                                                    "Orange",
                                                    "",
                                                    "Light Green",
                                                    "Green",
                                                    "Dark Green",
                                                    "",
                                                    "White",
                                                    "",
                                                    "Dark Gray",
                                                    "Gray",
                                                    "Light Gray"}));
}

TEST(Apply, TextThatNamesNoColourLeavesTheColour) {
    FakeDesktop desktop;
    AttachmentState state;
    RecordingView view;
    view.colour = 0x123456;
    ASSERT_TRUE(Apply(state, Typed("## Not Sticky ##", "", "Purple"), view, desktop, Units{}));
    EXPECT_EQ(view.colour, 0x123456u);
}

} // namespace
