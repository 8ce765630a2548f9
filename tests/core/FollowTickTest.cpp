#include "core/FollowTick.h"
#include "tests/support/FakeDesktop.h"
#include "tests/support/FakeNote.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kleevo;
using kleevo::test::FakeDesktop;
using kleevo::test::FakeNote;

namespace {

// A note attached to a target at (100, 40) with offsets (1000, 500) twips, after
// one tick has seen the target's corner: the note sits at (2500, 1100).
struct Attached {
    FakeDesktop desktop;
    FakeNote note;
    AttachmentState state;
    NoteState noteState;
    WindowHandle target = 0;

    Attached() {
        target = desktop.Add("Target", {100, 40, 500, 340});
        state.TargetWindow = target;
        state.OffsetLeft = 1000;
        state.OffsetTop = 500;
        note.LeftTwips = 2500;
        note.TopTwips = 1100;
        noteState.LastTargetLeft = 100;
        noteState.LastTargetTop = 40;
    }
    TickOutcome Tick() {
        return FollowTick(state, noteState, note, desktop,
                          [](const PixelRect&) { return Units{}; });
    }
    void ResetCounts() {
        desktop.Calls = {};
        note.PositionWrites = note.VisibilityWrites = 0;
    }
};

struct TickCase {
    const char* name;
    std::function<void(Attached&)> before; // what happens to the desktop or the note
    float left, top;                       // note position after the tick
    bool visible;
    int positionWrites;
    int placementCalls, topmostCalls;
};

const TickCase tickCases[] = {
    {"idle_target_writes_nothing", [](Attached&) {}, 2500, 1100, true, 0, 1, 1},
    {"moved_10_20_moves_150_300", [](Attached& a) { a.desktop.Move(a.target, 110, 60); }, 2650,
     1400, true, 2, 1, 1},
    {"only_the_changed_coordinate_is_written",
     [](Attached& a) { a.desktop.Move(a.target, 100, 50); }, 2500, 1250, true, 1, 1, 1},
    {"minimized_hides_without_raising",
     [](Attached& a) { a.desktop.SetShowCmd(a.target, ShowMinimized); }, 2500, 1100, false, 0, 1,
     0},
    // Withdrawn to a tray, or on another desktop.
    {"not_shown_hides_without_raising",
     [](Attached& a) { a.desktop.SetShowCmd(a.target, ShowNotShown); }, 2500, 1100, false, 0, 1, 0},
    {"maximized_stays_visible_at_normal_offset",
     [](Attached& a) { a.desktop.SetShowCmd(a.target, ShowMaximized); }, 2500, 1100, true, 0, 1, 1},
    // Snapped to the right half of a 1920 x 1040 work area: shown normally, away from its
    // normal rectangle. The note goes where the window is.
    {"snapped_is_followed_where_it_stands",
     [](Attached& a) {
         a.desktop.Snap(a.target, {960, 0, 1920, 1040});
     },
     15400, 500, true, 2, 1, 1},
    // Maximized from the snap, or minimized: the restored rectangle counts again.
    {"snapped_then_maximized_follows_the_restored_rectangle",
     [](Attached& a) {
         a.desktop.Snap(a.target, {960, 0, 1920, 1040});
         a.desktop.SetShowCmd(a.target, ShowMaximized);
     },
     2500, 1100, true, 0, 1, 1},
    // mutter marks the note minimized in the desktop switch that takes its target away, and
    // leaves it mapped: the toolkit may take that in before the tick reads the target.
    {"a_note_minimized_with_its_target_is_hidden",
     [](Attached& a) {
         a.desktop.SetShowCmd(a.target, ShowNotShown);
         a.note.Minimized = true;
     },
     2500, 1100, false, 0, 1, 0},
    {"a_minimized_note_is_shown_again_for_a_normal_target",
     [](Attached& a) { a.note.Minimized = true; }, 2500, 1100, true, 2, 1, 1},
    // Shown again, the note is put at its offset on both axes.
    {"hidden_note_is_shown_for_a_normal_target", [](Attached& a) { a.note.Visible = false; }, 2500,
     1100, true, 2, 1, 1},
    {"unknown_show_state_still_raises_and_shows",
     [](Attached& a) {
         a.desktop.SetShowCmd(a.target, 9);
         a.note.Visible = false;
     },
     2500, 1100, true, 2, 1, 1},
    {"target_gone_note_stays_put_raised_and_visible",
     [](Attached& a) {
         a.desktop.Close(a.target);
         a.note.Visible = false;
     },
     2500, 1100, true, 0, 1, 1},
    {"during_a_drag_nothing_at_all",
     [](Attached& a) {
         a.noteState.Dragging = true;
         a.desktop.Move(a.target, 0, 0);
     },
     2500, 1100, true, 0, 0, 0},
    {"first_tick_with_empty_corner_and_target_at_origin",
     [](Attached& a) {
         a.noteState = {};
         a.desktop.Move(a.target, 0, 0);
     },
     2500, 1100, true, 0, 1, 1},
    {"first_tick_with_empty_corner_places_the_note", [](Attached& a) { a.noteState = {}; }, 2500,
     1100, true, 2, 1, 1},
};

class FollowTickTest : public testing::TestWithParam<TickCase> {};

// What the case does to the desktop or the note, then one tick, which leaves the note as the case
// says; the calls it made are counted from the case on.
void TickTheCase(Attached& a, const TickCase& c) {
    c.before(a);
    a.ResetCounts();
    a.Tick();
    EXPECT_FLOAT_EQ(a.note.LeftTwips, c.left);
    EXPECT_FLOAT_EQ(a.note.TopTwips, c.top);
    // Withdrawn when hidden, and shown unminimized when shown.
    EXPECT_EQ(a.note.Visible, c.visible);
    EXPECT_EQ(a.note.IsVisible(), c.visible);
    EXPECT_EQ(a.note.PositionWrites, c.positionWrites);
}

TEST_P(FollowTickTest, OneTick) {
    const TickCase& c = GetParam();
    Attached a;
    TickTheCase(a, c);
    EXPECT_EQ(a.desktop.Calls.Placement, c.placementCalls);
    EXPECT_EQ(a.desktop.Calls.Topmost, c.topmostCalls);
    EXPECT_EQ(a.desktop.Calls.Enum + a.desktop.Calls.Text, 0);
    EXPECT_LE(a.desktop.Calls.Placement + a.desktop.Calls.Topmost, 2);
}

// With window services that count their changes, a tick that had nothing to do is not done
// again while nothing changes: every change of the table still reaches the tick after such
// idle ticks, which does what a tick without them would.
TEST_P(FollowTickTest, OneTickAfterIdleTicks) {
    const TickCase& c = GetParam();
    Attached a;
    a.desktop.CountsChanges = true;
    a.Tick();
    a.ResetCounts();
    a.Tick();
    ASSERT_EQ(a.desktop.Calls.Placement + a.desktop.Calls.Topmost, 0) << "an idle tick asked again";
    TickTheCase(a, c);
    EXPECT_LE(a.desktop.Calls.Placement, c.placementCalls);
    EXPECT_LE(a.desktop.Calls.Topmost, c.topmostCalls);
}

INSTANTIATE_TEST_SUITE_P(Table, FollowTickTest, testing::ValuesIn(tickCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FollowTick, RaisesTheNotesOwnHandle) {
    Attached a;
    a.Tick();
    EXPECT_EQ(a.desktop.TopmostRequests(), std::vector<WindowHandle>{a.note.NoteHandle});
}

// A target minimized, or not shown (on another desktop), and then shown again: the note hides
// once however many ticks see it so, and shows again.
struct HiddenCase {
    const char* name;
    std::int32_t showCmd;
};

class HiddenTargetTest : public testing::TestWithParam<HiddenCase> {};

TEST_P(HiddenTargetTest, HidesOnceThenShowsAgain) {
    Attached a;
    a.desktop.SetShowCmd(a.target, GetParam().showCmd);
    for (int i = 0; i < 3; ++i)
        a.Tick();
    EXPECT_FALSE(a.note.Visible);
    EXPECT_EQ(a.note.VisibilityWrites, 1) << "a hidden target must not flash the note";
    a.desktop.SetShowCmd(a.target, ShowNormal);
    a.Tick();
    EXPECT_TRUE(a.note.Visible);
    EXPECT_EQ(a.note.VisibilityWrites, 2);
}

INSTANTIATE_TEST_SUITE_P(Table, HiddenTargetTest,
                         testing::Values(HiddenCase{"Minimized", ShowMinimized},
                                         HiddenCase{"NotShown", ShowNotShown}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FollowTick, KeepsFollowingAfterTheTargetCameBackWithTheSameCorner) {
    // The last-seen corner is remembered across ticks, also while moving back.
    Attached a;
    a.desktop.Move(a.target, 300, 200);
    a.Tick();
    a.desktop.Move(a.target, 100, 40);
    a.Tick();
    EXPECT_FLOAT_EQ(a.note.LeftTwips, 2500);
    EXPECT_FLOAT_EQ(a.note.TopTwips, 1100);
}

TEST(FollowTick, ANoteShownAgainIsPutBackAtItsOffset) {
    // Hidden with its target on another desktop, the note is mapped anew by the window manager,
    // which placed it elsewhere; the target itself never moved.
    Attached a;
    a.desktop.SetShowCmd(a.target, ShowNotShown);
    a.Tick();
    a.note.LeftTwips = 2530;
    a.note.TopTwips = 1370;
    a.desktop.SetShowCmd(a.target, ShowNormal);
    a.Tick();
    EXPECT_TRUE(a.note.Visible);
    EXPECT_FLOAT_EQ(a.note.LeftTwips, 2500);
    EXPECT_FLOAT_EQ(a.note.TopTwips, 1100);
    a.ResetCounts();
    a.Tick();
    EXPECT_EQ(a.note.PositionWrites, 0) << "only the showing tick puts the note back";
}

// The note goes where its target is, before it is shown there; an idle target asks nothing.
TEST(FollowTick, KeepsTheNoteOnTheTargetsDesktop) {
    Attached a;
    using Requests = std::vector<std::pair<WindowHandle, std::uint32_t>>;
    a.desktop.MoveToDesktop(a.target, 0);
    a.Tick();
    a.Tick();
    EXPECT_EQ(a.desktop.DesktopRequests, (Requests{{a.note.NoteHandle, 0}}));

    a.desktop.MoveToDesktop(a.target, AllDesktops); // made sticky
    a.Tick();
    EXPECT_EQ(a.desktop.DesktopRequests.back(), (std::pair{a.note.NoteHandle, AllDesktops}));

    // Sent to another desktop: not shown here, then the user goes there.
    a.desktop.MoveToDesktop(a.target, 1);
    a.desktop.SetShowCmd(a.target, ShowNotShown);
    a.Tick();
    EXPECT_FALSE(a.note.Visible);
    EXPECT_EQ(a.desktop.DesktopRequests.size(), 2u) << "a hidden note is not moved";
    a.desktop.SetShowCmd(a.target, ShowNormal);
    a.Tick();
    EXPECT_TRUE(a.note.Visible);
    EXPECT_EQ(a.desktop.DesktopRequests.back(), (std::pair{a.note.NoteHandle, 1u}));

    // Hidden and shown on the same desktop: asked again, as the window system may have forgotten.
    a.desktop.SetShowCmd(a.target, ShowMinimized);
    a.Tick();
    a.desktop.SetShowCmd(a.target, ShowNormal);
    a.Tick();
    EXPECT_EQ(a.desktop.DesktopRequests.size(), 4u);
}

TEST(FollowTick, WithoutDesktopsTheNoteIsNeverMoved) {
    Attached a;
    a.Tick();
    EXPECT_EQ(a.desktop.Calls.Desktop, 0);
}

// Closed: the note stays where it was, shown and on top, and the attachment ends; the handle,
// given to a new window straight away, is not followed.
TEST(FollowTick, AClosedTargetEndsTheAttachmentAndItsHandleIsNotFollowed) {
    Attached a;
    a.state.TargetCaption = "Target ";
    a.desktop.WatchWindow(a.target, [] {});
    EXPECT_EQ(a.Tick(), TickOutcome::Following);
    a.desktop.Close(a.target);
    a.desktop.Reuse(a.target, "Unrelated", {700, 500, 900, 600});
    EXPECT_EQ(a.Tick(), TickOutcome::TargetGone);
    EXPECT_FLOAT_EQ(a.note.LeftTwips, 2500);
    EXPECT_FLOAT_EQ(a.note.TopTwips, 1100);
    EXPECT_TRUE(a.note.Visible);
    TargetLost(a.state, a.noteState);
    EXPECT_EQ(a.state.TargetWindow, a.target) << "the status line keeps the handle";
    EXPECT_EQ(a.state.TargetCaption, "");
}

} // namespace
