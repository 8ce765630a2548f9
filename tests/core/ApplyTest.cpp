#include "Apply.h"
#include "FakeDesktop.h"
#include "WindowList.h"

#include <gtest/gtest.h>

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

    void HideNote() override {
        steps.push_back("hide note");
        noteVisible = false;
    }
    void ShowNote() override {
        steps.push_back("show note");
        noteVisible = true;
    }
    float NoteLeft() const override { return left; }
    float NoteTop() const override { return top; }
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
};

using Steps = std::vector<std::string>;

TEST(Apply, NotStickyDetachesAndCarriesTextAndColour) {
    AttachmentState state;
    state.TargetWindow = 55;
    state.OffsetLeft = 9;
    RecordingView view;
    view.following = true;
    ASSERT_TRUE(Apply(state, {"## Not Sticky ##", "Hello", ""}, view, Units{}));
    EXPECT_EQ(view.steps,
              (Steps{"hide note", "status", "stop", "text", "colour", "hide dialog", "show note"}));
    EXPECT_EQ(view.status, "hWnd: Not Sticky");
    EXPECT_EQ(view.colour, 0x00FFFFu) << "nothing selected gives yellow";
    EXPECT_EQ(state.TargetWindow, 55) << "the last target is kept";
    EXPECT_EQ(state.OffsetLeft, 9);
}

TEST(Apply, FoundWindowAttachesMeasuredAgainstTheRecordedCorner) {
    FakeDesktop desktop;
    desktop.Add("Other");
    const WindowHandle editor = desktop.Add("Editor", {100, 40, 500, 400});
    AttachmentState state;
    TakeWindowSnapshot(state, desktop);
    desktop.Move(editor, 900, 900); // moved since the snapshot: the record counts
    RecordingView view;
    ASSERT_TRUE(Apply(state, {"Editor ", "Note", "Orange"}, view, Units{}));
    EXPECT_EQ(state.TargetWindow, editor);
    EXPECT_EQ(view.status, "hWnd: " + std::to_string(editor));
    EXPECT_EQ(state.OffsetLeft, 1000);
    EXPECT_EQ(state.OffsetTop, 500);
    EXPECT_TRUE(view.following);
    EXPECT_EQ(view.text, "Note");
    EXPECT_EQ(view.colour, 0x0080FFu);
    EXPECT_FALSE(view.dialogVisible);
    EXPECT_TRUE(view.noteVisible);
}

struct FailureCase {
    const char* name;
    const char* program;
    float noteLeft;
    const char* status; // status line left by the failed apply
    WindowHandle target;
};

TEST(Apply, FailuresStopWhereTheyHappen) {
    const FailureCase cases[] = {
        {"unknown_title_first_time", "No such window ", 2500, "hWnd: 0", 0},
        {"title_without_trailing_space", "Editor", 2500, "hWnd: 0", 0},
        {"note_40000_twips_right", "Editor ", 1500 + 40000, "hWnd: 1000", 1000},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDesktop desktop;
        desktop.Add("Editor", {100, 40, 500, 400});
        AttachmentState state;
        TakeWindowSnapshot(state, desktop);
        RecordingView view;
        view.left = c.noteLeft;
        EXPECT_FALSE(Apply(state, {c.program, "typed", "Red"}, view, Units{}));
        EXPECT_EQ(view.status, c.status);
        EXPECT_EQ(state.TargetWindow, c.target);
        EXPECT_FALSE(view.noteVisible) << "the hide before the failure stays done";
        EXPECT_TRUE(view.dialogVisible);
        EXPECT_FALSE(view.following);
        EXPECT_EQ(view.text, "") << "nothing after the failure is done";
    }
}

TEST(Apply, UnknownTitleShowsThePreviousHandle) {
    FakeDesktop desktop;
    const WindowHandle editor = desktop.Add("Editor");
    AttachmentState state;
    TakeWindowSnapshot(state, desktop);
    RecordingView view;
    ASSERT_TRUE(Apply(state, {"Editor ", "", ""}, view, Units{}));
    EXPECT_FALSE(Apply(state, {"Typed by hand", "", ""}, view, Units{}));
    EXPECT_EQ(view.status, "hWnd: " + std::to_string(editor));
    EXPECT_EQ(state.TargetWindow, editor);
}

TEST(AttachedStatus, SpaceBeforeNonNegativeHandlesOnly) {
    EXPECT_EQ(AttachedStatus(1312), "hWnd: 1312");
    EXPECT_EQ(AttachedStatus(0), "hWnd: 0");
    EXPECT_EQ(AttachedStatus(-5), "hWnd:-5");
}

TEST(ColourForName, TheWholeTable) {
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
    // Every entry of the chooser names a colour.
    for (std::string_view name : ColourNames)
        EXPECT_TRUE(ColourForName(name)) << name;
}

TEST(Apply, TextThatNamesNoColourLeavesTheColour) {
    AttachmentState state;
    RecordingView view;
    view.colour = 0x123456;
    ASSERT_TRUE(Apply(state, {"## Not Sticky ##", "", "Purple"}, view, Units{}));
    EXPECT_EQ(view.colour, 0x123456u);
}

} // namespace
