#include "core/WindowList.h"
#include "tests/support/FakeDesktop.h"

#include <gtest/gtest.h>

using namespace kleevo;
using kleevo::test::FakeDesktop;
using Entries = std::vector<std::string>;

namespace {

// The snapshot reads titles alone; where a window stands is read for the record of the window
// chosen, by the apply, through RecordPlacement.
TEST(WindowList, TheSnapshotRecordsCaptionsAndPlacementsAreReadPerRecord) {
    FakeDesktop desktop;
    const WindowHandle editor = desktop.Add("Editor", {10, 20, 300, 400}, ShowMaximized);
    desktop.Add("", {1, 2, 3, 4});
    desktop.Add("Tray", {5, 6, 7, 8}, 7);
    desktop.Add("Min", {}, ShowMinimized);

    AttachmentState state;
    TakeWindowSnapshot(state, desktop);
    ASSERT_EQ(state.WindowCount, 4);
    ASSERT_EQ(state.WindowList.size(), 4u);
    EXPECT_EQ(desktop.Calls.Placement, 0);
    EXPECT_EQ(state.WindowList[0].hWnd, editor);
    EXPECT_EQ(state.WindowList[0].Caption, "Editor ");
    EXPECT_EQ(state.WindowList[1].Caption, " ");
    for (const WindowRecord& r : state.WindowList) {
        EXPECT_EQ(r.State, "");
        EXPECT_EQ(r.Left | r.Top | r.Right | r.Bottom, 0);
    }

    const std::pair<std::string, PixelRect> expected[] = {
        {"Maximized", {10, 20, 300, 400}},
        {"Normal", {1, 2, 3, 4}},
        {"", {5, 6, 7, 8}},
        {"Minimized", {}},
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        WindowRecord& r = state.WindowList[i];
        const auto placement = RecordPlacement(r, desktop);
        ASSERT_TRUE(placement) << i;
        EXPECT_EQ(r.State, expected[i].first) << i;
        EXPECT_EQ((PixelRect{r.Left, r.Top, r.Right, r.Bottom}), expected[i].second) << i;
    }
    EXPECT_EQ(desktop.Calls.Placement, 4);
}

TEST(WindowList, UnreadablePlacementGivesEmptyStateAndZeroRectangle) {
    // A window that closes between listing and reading.
    struct Vanishing : FakeDesktop {
        bool GetWindowPlacement(WindowHandle, WindowPlacement&) override { return false; }
        int GetWindowText(WindowHandle, std::string& title) override {
            title.clear();
            return 0;
        }
    } desktop;
    desktop.Add("Gone", {5, 5, 50, 50});
    AttachmentState state;
    TakeWindowSnapshot(state, desktop);
    ASSERT_EQ(state.WindowCount, 1);
    WindowRecord& r = state.WindowList[0];
    EXPECT_EQ(r.Caption, " ");
    EXPECT_EQ(ChooserEntries(state), Entries{"## Not Sticky ##"});
    // As a record read before is read again.
    r.State = "Normal";
    r.Left = r.Top = r.Right = r.Bottom = 9;
    EXPECT_EQ(RecordPlacement(r, desktop), std::nullopt);
    EXPECT_EQ(r.State, "");
    EXPECT_EQ(r.Left | r.Top | r.Right | r.Bottom, 0);
}

// The characters that reorder the text around them are shown as their codes, and nothing else
// is touched, their neighbours in Unicode included.
TEST(WindowList, ReorderingControlsAreShownAsTheirCodes) {
    const std::pair<std::string, std::string> cases[] = {
        {"RTL \u202Eevil\u202C txt ", "RTL <U+202E>evil<U+202C> txt "},
        {"\u202A\u202B\u202C\u202D\u202E", "<U+202A><U+202B><U+202C><U+202D><U+202E>"},
        {"\u2066a\u2067b\u2068c\u2069", "<U+2066>a<U+2067>b<U+2068>c<U+2069>"},
        // Paragraph separator, narrow no-break space, invisible plus, the deprecated controls,
        // the right-to-left mark and Hebrew: kept.
        {"\u2029\u202F\u2064\u206A\u200F שלום", "\u2029\u202F\u2064\u206A\u200F שלום"},
        {"cut \xE2\x80", "cut \xE2\x80"},
        {"<U+202E> typed", "<U+202E> typed"},
    };
    for (const auto& [caption, shown] : cases)
        EXPECT_EQ(ShownCaption(caption), shown);

    FakeDesktop desktop;
    desktop.Add("RTL \u202Eevil\u202C txt");
    AttachmentState state;
    TakeWindowSnapshot(state, desktop);
    EXPECT_EQ(state.WindowList[0].Caption, "RTL \u202Eevil\u202C txt ") << "the record keeps the title";
    EXPECT_EQ(ChooserEntries(state), (Entries{"## Not Sticky ##", "RTL <U+202E>evil<U+202C> txt "}));
}

TEST(WindowList, ChooserSkipsUntitledAndKeepsDuplicatesInOrder) {
    FakeDesktop desktop;
    desktop.Add("Editor");
    desktop.Add("");
    desktop.Add("Kleevo Note Configuration");
    desktop.Add("Editor");
    AttachmentState state;
    // Three activations rebuild the list; none adds to the last.
    for (int i = 0; i < 3; ++i)
        TakeWindowSnapshot(state, desktop);
    EXPECT_EQ(state.WindowCount, 4);
    EXPECT_EQ(ChooserEntries(state),
              (Entries{"## Not Sticky ##", "Editor ", "Kleevo Note Configuration ", "Editor "}));
}

// Whatever the toolkit makes in the program's process, titled after the program or not, shown
// or hidden, none of it is offered: the dialog, a drop-down list's pop-up, a message box. Their
// titles are not even read, and a typed title finds nothing to stick to.
TEST(WindowList, TheProgramsOwnWindowsAreNeverOffered) {
    FakeDesktop desktop;
    desktop.Add("Editor");
    desktop.AddOwn("Kleevo Note Configuration");
    const WindowHandle popup = desktop.AddOwn("Kleevo");
    desktop.Add("Kleevo"); // another program of that name is a window like any other
    AttachmentState state;
    TakeWindowSnapshot(state, desktop);
    EXPECT_EQ(state.WindowCount, 4);
    EXPECT_EQ(ChooserEntries(state), (Entries{"## Not Sticky ##", "Editor ", "Kleevo "}));
    EXPECT_EQ(desktop.Calls.Text, 2);
    EXPECT_EQ(FindByCaption(state, "Kleevo "), 4);
    EXPECT_EQ(FindByCaption(state, "Kleevo Note Configuration "), std::nullopt);
    EXPECT_EQ(ChooserEntryWindows(state).size(), 3u);
    EXPECT_NE(ChooserEntryWindows(state)[2], popup);
}

// The record holds the corner the note is then placed by: where a snapped window stands, and
// the restored rectangle of a maximized or minimized one.
TEST(WindowList, RecordsTheRectangleTheNoteFollows) {
    FakeDesktop desktop;
    const WindowHandle snapped = desktop.Add("Snapped", {300, 200, 900, 700});
    desktop.Snap(snapped, {960, 0, 1920, 1040});
    const WindowHandle maximized = desktop.Add("Maximized", {300, 200, 900, 700}, ShowMaximized);
    desktop.Snap(maximized, {-8, -8, 1928, 1048});
    AttachmentState state;
    TakeWindowSnapshot(state, desktop);
    ASSERT_EQ(state.WindowCount, 2);
    for (WindowRecord& r : state.WindowList)
        ASSERT_TRUE(RecordPlacement(r, desktop));
    const WindowRecord& s = state.WindowList[0];
    EXPECT_EQ((PixelRect{s.Left, s.Top, s.Right, s.Bottom}), (PixelRect{960, 0, 1920, 1040}));
    const WindowRecord& m = state.WindowList[1];
    EXPECT_EQ((PixelRect{m.Left, m.Top, m.Right, m.Bottom}), (PixelRect{300, 200, 900, 700}));
}

TEST(WindowList, ARetakenSnapshotKeepsNothingOfTheLastOne) {
    // The second listing is written over the records of the first: every field must be the new
    // window's, a shorter title and the place an apply recorded included, and no record may
    // stay.
    FakeDesktop desktop;
    const WindowHandle first =
        desktop.Add("A window with a rather long title", {10, 20, 300, 400}, ShowMaximized);
    const WindowHandle second = desktop.Add("Second", {1, 2, 3, 4}, ShowMinimized);
    desktop.Add("Third");
    AttachmentState state;
    TakeWindowSnapshot(state, desktop);
    ASSERT_EQ(state.WindowCount, 3);
    for (WindowRecord& r : state.WindowList)
        ASSERT_TRUE(RecordPlacement(r, desktop));

    desktop.Close(first);
    desktop.Close(second);
    desktop.Reuse(second, "Short");
    TakeWindowSnapshot(state, desktop);
    ASSERT_EQ(state.WindowCount, 2);
    ASSERT_EQ(state.WindowList.size(), 2u);
    EXPECT_EQ(state.WindowList[0].hWnd, second);
    EXPECT_EQ(state.WindowList[0].Caption, "Short ");
    EXPECT_EQ(state.WindowList[1].Caption, "Third ");
    for (const WindowRecord& r : state.WindowList) {
        EXPECT_EQ(r.State, "");
        EXPECT_EQ(r.Left | r.Top | r.Right | r.Bottom, 0);
    }
    EXPECT_EQ(ChooserEntries(state), (Entries{"## Not Sticky ##", "Short ", "Third "}));
}

TEST(WindowList, TheNoteIsRecordedWithoutATitle) {
    FakeDesktop desktop;
    const WindowHandle note = desktop.Add("Kleevo", {5, 6, 7, 8});
    desktop.Add("Editor");
    AttachmentState state;
    TakeWindowSnapshot(state, desktop, note);
    ASSERT_EQ(state.WindowCount, 2);
    EXPECT_EQ(state.WindowList[0].hWnd, note);
    EXPECT_EQ(state.WindowList[0].Caption, " ");
    EXPECT_EQ(ChooserEntries(state), (Entries{"## Not Sticky ##", "Editor "}));
}

struct FindCase {
    const char* name;
    const char* caption;
    std::optional<int> index;
};

const FindCase findCases[] = {
    {"exact_with_trailing_space", "Editor ", 1},
    {"duplicate_finds_the_first", "Twin ", 2},
    {"without_trailing_space_finds_nothing", "Editor", std::nullopt},
    {"case_matters", "editor ", std::nullopt},
    {"untitled_record_by_blank_caption", " ", 4},
    {"unknown_title", "Nothing like it ", std::nullopt},
    {"markup_is_plain_text", "<b>x</b> ", 5},
};

class FindByCaptionTest : public testing::TestWithParam<FindCase> {};

TEST_P(FindByCaptionTest, FindsTheLowestExactMatch) {
    FakeDesktop desktop;
    for (const char* title : {"Editor", "Twin", "Twin", "", "<b>x</b>"})
        desktop.Add(title);
    AttachmentState state;
    TakeWindowSnapshot(state, desktop);
    EXPECT_EQ(FindByCaption(state, GetParam().caption), GetParam().index);
}

INSTANTIATE_TEST_SUITE_P(Table, FindByCaptionTest, testing::ValuesIn(findCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WindowList, StopsAtTheSixteenBitLimit) {
    FakeDesktop desktop;
    desktop.AddMany(MaxWindowCount + 100);
    desktop.Add("Past the limit");
    AttachmentState state;
    TakeWindowSnapshot(state, desktop);
    EXPECT_EQ(state.WindowCount, MaxWindowCount);
    EXPECT_EQ(state.WindowList.size(), static_cast<std::size_t>(MaxWindowCount));
    EXPECT_EQ(desktop.Calls.Text, MaxWindowCount) << "enumeration must stop at the limit";
    EXPECT_FALSE(FindByCaption(state, "Past the limit "));
    // And the next refresh works as well.
    TakeWindowSnapshot(state, desktop);
    EXPECT_EQ(state.WindowCount, MaxWindowCount);
}

} // namespace
