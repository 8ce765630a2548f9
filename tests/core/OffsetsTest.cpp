#include "core/AttachmentState.h"
#include "core/Drag.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kleevo;

namespace {

struct OffsetCase {
    const char* name;
    float noteLeft, noteTop;
    std::int32_t targetLeft, targetTop;
    bool ok;
    std::int32_t offsetLeft, offsetTop; // expected after the call (start values 7, 7)
};

// At 15 twips per pixel, MaxOffsetPixels is 983,025 twips.
const OffsetCase offsetCases[] = {
    {"corner_100_40_note_2500_1100", 2500, 1100, 100, 40, true, 1000, 500},
    {"past_16_bits_on_two_monitors", 2876 * 15, 0, 0, 0, true, 43140, 0},
    {"target_2185_pixels_right", 0, 0, 2185, 0, true, -32775, 0},
    {"farthest_right_is_stored", 983025, 0, 0, 0, true, 983025, 0},
    {"farthest_up_is_stored", 0, -983025, 0, 0, true, 0, -983025},
    {"one_twip_farther_fails_at_top", 0, 983026, 0, 0, false, 7, 7},
    {"one_twip_farther_fails_at_left", -983026, 300, 0, 0, false, 7, 7},
    {"across_the_whole_16_bit_range", 32767 * 15, -32768 * 15, -32768, 32767, true, 983025,
     -983025},
    {"tie_rounds_to_even_down", 2.5f, 3.5f, 0, 0, true, 2, 4},
    {"negative_tie_rounds_to_even", -2.5f, -0.5f, 0, 0, true, -2, 0},
    {"rounds_to_nearest", 10.4f, 10.6f, 0, 0, true, 10, 11},
    {"target_left_of_screen", 0, 0, -100, -10, true, 1500, 150},
};

class ComputeOffsetsTest : public testing::TestWithParam<OffsetCase> {};

TEST_P(ComputeOffsetsTest, StoresRoundedOffsetsOrFails) {
    const OffsetCase& c = GetParam();
    AttachmentState state;
    state.OffsetLeft = 7;
    state.OffsetTop = 7;
    EXPECT_EQ(ComputeOffsets(state, c.noteLeft, c.noteTop, c.targetLeft, c.targetTop, Units{}),
              c.ok);
    EXPECT_EQ(state.OffsetLeft, c.offsetLeft);
    EXPECT_EQ(state.OffsetTop, c.offsetTop);
}

INSTANTIATE_TEST_SUITE_P(Table, ComputeOffsetsTest, testing::ValuesIn(offsetCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ComputeOffsets, UsesTheFactorOfEachAxis) {
    AttachmentState state;
    const Units units{7.5f, 10.0f};
    ASSERT_TRUE(ComputeOffsets(state, 1000, 1000, 100, 40, units));
    EXPECT_EQ(state.OffsetLeft, 1000 - 750);
    EXPECT_EQ(state.OffsetTop, 1000 - 400);
    // The bound is in pixels, so in twips it is as wide as the axis' factor makes it.
    EXPECT_TRUE(ComputeOffsets(state, 65535 * 7.5f, 65535 * 10.0f, 0, 0, units));
    EXPECT_FALSE(ComputeOffsets(state, 65535 * 7.5f + 1, 0, 0, 0, units));
    EXPECT_FALSE(ComputeOffsets(state, 0, 65535 * 10.0f + 1, 0, 0, units));
}

TEST(ComputeOffsets, NotANumberIsAnOverflow) {
    AttachmentState state;
    EXPECT_FALSE(ComputeOffsets(state, 0, std::numeric_limits<float>::quiet_NaN(), 0, 0, Units{}));
    EXPECT_EQ(state.OffsetTop, 0);
}

TEST(AttachmentState, StartValues) {
    const AttachmentState state;
    EXPECT_TRUE(state.WindowList.empty());
    EXPECT_EQ(state.WindowCount, 0);
    EXPECT_EQ(state.OffsetTop, 0);
    EXPECT_EQ(state.OffsetLeft, 0);
    EXPECT_EQ(state.TargetWindow, 0);
    const NoteState note;
    EXPECT_FALSE(note.Dragging);
    EXPECT_FALSE(note.DragStartX || note.DragStartY || note.LastTargetLeft || note.LastTargetTop);
}

// Empty last-seen corner: a drag that ends before any follow tick measures the
// offsets from the screen origin, that is, stores the note's own position.
TEST(EndDrag, EmptyLastCornerStoresTheNotePosition) {
    AttachmentState state;
    NoteState note;
    StartDrag(note, 10, 10);
    EXPECT_TRUE(EndDrag(state, note, {2500, 1100}, Units{}));
    EXPECT_EQ(state.OffsetLeft, 2500);
    EXPECT_EQ(state.OffsetTop, 1100);
    EXPECT_FALSE(note.Dragging);
}

// Far offsets are taken whole, past what 16 bits of twips hold; one farther than any desktop
// reaches is refused as a whole: the offsets from before the drag stay, neither wraps nor
// half-changes.
TEST(EndDrag, FarOffsetsAreTakenAndOnlyThoseBeyondEveryDesktopRefused) {
    AttachmentState state;
    NoteState note;
    note.LastTargetLeft = 3000;
    note.LastTargetTop = 10;
    StartDrag(note, 0, 0);
    EXPECT_TRUE(EndDrag(state, note, {0, 900}, Units{}));
    EXPECT_EQ(state.OffsetLeft, -45000);
    EXPECT_EQ(state.OffsetTop, 750);

    state.OffsetLeft = 111;
    state.OffsetTop = 222;
    note.LastTargetLeft = 70000; // 1,050,000 twips left of the note
    note.LastTargetTop = 0;
    StartDrag(note, 0, 0);
    EXPECT_FALSE(EndDrag(state, note, {0, 900}, Units{}));
    EXPECT_EQ(state.OffsetLeft, 111);
    EXPECT_EQ(state.OffsetTop, 222);
    EXPECT_FALSE(note.Dragging);
}

TEST(DragTarget, KeepsThePointerOverThePressedPoint) {
    NoteState note;
    EXPECT_FALSE(DragTarget(note, {1000, 1000}, 900, 20)) << "no drag in progress";
    StartDrag(note, 600, 80);
    const auto moved = DragTarget(note, {1000, 1000}, 900, 20);
    ASSERT_TRUE(moved);
    EXPECT_FLOAT_EQ(moved->Left, 1300);
    EXPECT_FLOAT_EQ(moved->Top, 940);
}

} // namespace
