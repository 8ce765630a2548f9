/*
 * Checks that a note placed out of reach is brought back onto a monitor, and that one whose
 * buttons can still be reached stays put, even partly off screen. Each row of a table gives the
 * monitors, the intended corner and the corner expected from ShownPlace; one parameterized test
 * runs them all. A separate test covers an empty monitor list.
 */
#include "core/ScreenReach.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace kleevo;

namespace {

// The note as it opens at 96 dpi: 245 by 139 pixels, an 11-pixel strip, the star and cross near
// its right end.
constexpr NoteReach Note{.Width = 245, .StripHeight = 11, .Buttons = {212, 0, 238, 11}};

const std::vector<PixelRect> OneScreen{{0, 0, 1280, 800}};
const std::vector<PixelRect> SideBySide{{0, 0, 1280, 800}, {1280, 0, 2560, 800}};
// The right monitor taller than the left one.
const std::vector<PixelRect> Uneven{{0, 0, 1280, 800}, {1280, 0, 2560, 1024}};

struct ReachCase {
    // Ends up in the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    const std::vector<PixelRect>* screens;
    PixelPoint intended;
    PixelPoint shown;
    NoteReach note = Note;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of its raw
// bytes.
void PrintTo(const ReachCase& c, std::ostream* out) {
    *out << c.name;
}

// At x = 1042 the buttons end at 1042 + 238 = 1280, just on the screen, so the note stays. One
// pixel farther, the whole width is brought in, not the buttons alone: 1280 - 245 = 1035.
// Downwards the strip decides: 800 - 11 = 789.
const ReachCase reachCases[] = {
    {"on_the_screen", &OneScreen, {500, 300}, {500, 300}},
    {"hanging_off_the_left_with_the_buttons_on", &OneScreen, {-150, 300}, {-150, 300}},
    {"hanging_off_the_bottom_below_its_strip", &OneScreen, {500, 780}, {500, 780}},
    {"buttons_just_past_the_right_edge", &OneScreen, {1043, 300}, {1035, 300}},
    {"last_place_with_the_buttons_on", &OneScreen, {1042, 300}, {1042, 300}},
    {"a_hundred_and_twenty_four_past_the_right", &OneScreen, {1159, 300}, {1035, 300}},
    {"above_the_top", &OneScreen, {500, -5}, {500, 0}},
    {"far_off_both_ways", &OneScreen, {5000, 5000}, {1035, 789}},
    {"far_beyond_what_32_bits_add_up_to", &OneScreen, {INT32_MAX - 10, INT32_MIN + 10}, {1035, 0}},
    {"across_the_seam", &SideBySide, {1200, 300}, {1200, 300}},
    {"past_the_right_monitor", &SideBySide, {2400, 300}, {2315, 300}},
    {"past_the_left_monitor", &SideBySide, {-230, 300}, {0, 300}},
    {"below_the_shorter_monitor_goes_to_the_nearer", &Uneven, {1000, 900}, {1000, 789}},
    {"below_the_taller_monitor", &Uneven, {1500, 1100}, {1500, 1013}},
    {"wider_than_the_screen_keeps_the_buttons",
     &OneScreen,
     {100, 100},
     {-220, 100},
     {.Width = 1500, .StripHeight = 11, .Buttons = {1467, 0, 1493, 11}}},
};

class ShownPlaceTest : public ::testing::TestWithParam<ReachCase> {};

TEST_P(ShownPlaceTest, KeepsTheStripWithinReach) {
    const ReachCase& c = GetParam();
    EXPECT_EQ(ShownPlace(c.intended, c.note, *c.screens), c.shown);
}

INSTANTIATE_TEST_SUITE_P(Places, ShownPlaceTest, ::testing::ValuesIn(reachCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With no monitor to measure against, even a far-off corner comes back unchanged.
TEST(ShownPlace, WithNoScreenKnownIsTheIntendedPlace) {
    EXPECT_EQ(ShownPlace({5000, -5000}, Note, {}), (PixelPoint{5000, -5000}));
}

} // namespace
