#include "core/FollowTick.h"
#include "core/ScreenScale.h"
#include "tests/support/FakeDesktop.h"
#include "tests/support/FakeNote.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

using namespace kleevo;
using kleevo::test::FakeDesktop;
using kleevo::test::FakeNote;

namespace {

// A 100 % monitor (15 twips per pixel) and, to its right, a 150 % one (10 twips per pixel).
const std::vector<ScreenScale> MixedDesktop{
    {{0, 0, 1920, 1080}, {15.0f, 15.0f}},
    {{1920, 0, 4800, 1620}, {10.0f, 10.0f}},
};

struct PlaceCase {
    const char* name;
    PixelRect place;
    float twipsPerPixel;
};

const PlaceCase placeCases[] = {
    {"on_the_first", {100, 100, 500, 400}, 15},
    {"on_the_second", {2000, 100, 2400, 400}, 10},
    {"more_on_the_first", {1700, 100, 2100, 400}, 15},
    {"more_on_the_second", {1800, 100, 2200, 400}, 10},
    // Below the shorter monitor, in no monitor at all: the nearest one.
    {"below_the_first", {300, 1200, 700, 1500}, 15},
    {"below_the_first_but_beside_the_second", {1900, 1200, 2300, 1500}, 10},
    {"off_every_screen_nearest_the_first", {-900, 100, -500, 400}, 15},
    {"off_every_screen_nearest_the_second", {5000, 100, 5400, 400}, 10},
    {"a_corner_alone", {1920, 50, 1920, 50}, 10},
};

class UnitsOfPlaceTest : public testing::TestWithParam<PlaceCase> {};

TEST_P(UnitsOfPlaceTest, TheMonitorHoldingMostOfThePlaceGivesTheScale) {
    const Units units = UnitsOfPlace(GetParam().place, MixedDesktop, Units{99.0f, 99.0f});
    EXPECT_FLOAT_EQ(units.TwipsPerPixelX, GetParam().twipsPerPixel);
    EXPECT_FLOAT_EQ(units.TwipsPerPixelY, GetParam().twipsPerPixel);
}

INSTANTIATE_TEST_SUITE_P(Places, UnitsOfPlaceTest, testing::ValuesIn(placeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UnitsOfPlace, WithNoMonitorKnownTheFallback) {
    EXPECT_FLOAT_EQ(UnitsOfPlace({0, 0, 10, 10}, {}, Units{12.0f, 13.0f}).TwipsPerPixelY, 13.0f);
}

// The note 3000 twips right of its target's corner: 200 pixels while the target is mostly on
// the 100 % monitor, 300 while it is mostly on the 150 % one. Swept across the seam pixel by
// pixel, both ways, and ticked twice at every place: wherever the note stood before, its place
// is the same function of the target's, and a target that stays put never moves it.
TEST(MixedDpi, TheNotesPlaceIsAFunctionOfTheTargetsPlaceAlone) {
    FakeDesktop desktop;
    const WindowHandle target = desktop.Add("Target", {1400, 100, 1800, 400});
    AttachmentState state;
    state.TargetWindow = target;
    state.OffsetLeft = 3000;
    NoteState note;
    FakeNote surface;
    const UnitsAt units = [](const PixelRect& place) {
        return UnitsOfPlace(place, MixedDesktop, Units{});
    };

    std::map<int, int> forward;
    const auto tickAt = [&](int left, std::map<int, int>& seen) {
        desktop.Move(target, left, 100);
        FollowTick(state, note, surface, desktop, units);
        const int writes = surface.PositionWrites;
        FollowTick(state, note, surface, desktop, units);
        EXPECT_EQ(surface.PositionWrites, writes) << "moved again with its target at " << left;
        seen[left] = surface.PixelLeft();
    };
    for (int left = 1400; left <= 2400; ++left)
        tickAt(left, forward);
    std::map<int, int> backward;
    for (int left = 2400; left >= 1400; --left)
        tickAt(left, backward);

    EXPECT_EQ(forward, backward);
    for (const auto& [left, noteLeft] : forward) {
        // The target's 400 pixels lie mostly on the second monitor from 1721 on.
        const int offset = left + 200 > 1920 ? 300 : 200;
        ASSERT_EQ(noteLeft, left + offset) << "target at " << left;
    }
}

} // namespace
