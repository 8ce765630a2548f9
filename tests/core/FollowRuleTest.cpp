#include "core/FollowRule.h"
#include "core/FollowTick.h"
#include "tests/support/FakeDesktop.h"
#include "tests/support/FakeNote.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kleevo;
using kleevo::test::FakeDesktop;
using kleevo::test::FakeNote;

namespace {

// The note's reach at 100 %: 245 wide, its strip 15 high, the star and cross at its top right.
constexpr NoteReach Reach{245, 15, {213, 0, 245, 15}};

struct RuleCase {
    const char* name;
    Units scale;
    std::int32_t offsetLeft, offsetTop; // twips
    std::vector<PixelRect> screens;
};

// 96, 120 and 144 dpi, and 144 dpi at a ratio of 1.5; offsets that give whole pixels, halves
// (6 twips at 12 a pixel) and thirds; screens left of and above the origin, so that corners and
// places on both sides of zero round halves away from it in both directions.
const RuleCase ruleCases[] = {
    {"dpi96_whole", {15, 15, 1}, 1500, 750, {{0, 0, 1920, 1080}}},
    {"dpi96_thirds", {15, 15, 1}, -1505, 3010, {{-1280, 0, 0, 1024}, {0, 0, 1920, 1080}}},
    {"dpi120_halves", {12, 12, 1}, 6, -18, {{-1280, -800, 0, 224}, {0, 0, 1920, 1080}}},
    {"dpi120_negative_halves", {12, 12, 1}, -4206, 30, {{0, 0, 2560, 1440}}},
    {"dpi144_halves", {10, 10, 1}, 5, -2995, {{-1920, 0, 0, 1080}, {0, 0, 1920, 1200}}},
    {"dpi144_ratio_1_5", {10.0f / 1.5f, 10.0f / 1.5f, 1.5f}, 2333, -1001, {{0, 0, 2880, 1620}}},
};

class FollowRuleTest : public testing::TestWithParam<RuleCase> {};

// For every corner of a grid over and around the screens, the rule's place is where the tick's
// twips put the note as the note's move turns them into pixels and keeps them within reach; and
// where the rule gives none, the note would not stand at its offset.
TEST_P(FollowRuleTest, NeverDisagreesWithTheTick) {
    const RuleCase& c = GetParam();
    std::vector<ScreenScale> scales;
    for (const PixelRect& screen : c.screens)
        scales.push_back({screen, c.scale});
    AttachmentState state;
    state.OffsetLeft = c.offsetLeft;
    state.OffsetTop = c.offsetTop;
    const std::optional<FollowRule> rule = MakeFollowRule(state, Reach, scales, c.screens);
    ASSERT_TRUE(rule);

    FakeDesktop desktop;
    FakeNote note;
    NoteState noteState;
    state.TargetWindow = desktop.Add("Target", {0, 0, 400, 300});
    int placed = 0, kept = 0;
    for (std::int32_t left = -2100; left <= 2700; left += 37) {
        for (std::int32_t top = -900; top <= 1500; top += 41) {
            desktop.Move(state.TargetWindow, left, top);
            noteState.LastTargetLeft.reset();
            noteState.LastTargetTop.reset();
            ASSERT_EQ(FollowTick(state, noteState, note, desktop,
                                 [&](const PixelRect& place) {
                                     return UnitsOfPlace(place, scales, c.scale);
                                 }),
                      TickOutcome::Following);
            const PixelPoint intended{note.LastUnits.TwipsToPixelsX(note.LeftTwips),
                                      note.LastUnits.TwipsToPixelsY(note.TopTwips)};
            const PixelPoint shown = ShownPlace(intended, Reach, c.screens);
            const std::optional<PixelPoint> ahead = rule->PlaceFor({left, top});
            if (ahead) {
                ++placed;
                ASSERT_EQ(*ahead, shown) << left << "," << top;
            } else {
                ++kept;
                ASSERT_NE(shown, intended) << left << "," << top;
            }
        }
    }
    EXPECT_GT(placed, 1000);
    EXPECT_GT(kept, 100);
}

INSTANTIATE_TEST_SUITE_P(Table, FollowRuleTest, testing::ValuesIn(ruleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Monitors of different scales: the tick's units depend on where the target is, and no rule is
// made; none either while no screen is known.
TEST(FollowRule, NoneAcrossScalesOrWithoutScreens) {
    const AttachmentState state;
    const std::vector<PixelRect> screens{{0, 0, 1920, 1080}, {1920, 0, 4800, 1620}};
    const std::vector<ScreenScale> mixed{{screens[0], {15, 15, 1}}, {screens[1], {10, 10, 1}}};
    EXPECT_FALSE(MakeFollowRule(state, Reach, mixed, screens));
    EXPECT_FALSE(MakeFollowRule(state, Reach, {}, {}));
    const std::vector<ScreenScale> same{{screens[0], {15, 15, 1}}, {screens[1], {15, 15, 1}}};
    EXPECT_TRUE(MakeFollowRule(state, Reach, same, screens));
}

} // namespace
