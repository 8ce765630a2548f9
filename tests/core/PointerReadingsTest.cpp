#include "core/PointerReadings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace kleevo;

namespace {

constexpr WindowHandle note = 77;

// A press on the note at (50.5, 20.25) device pixels in it, while its corner stood at (300, 200).
constexpr PointerReading press{.Window = note,
                               .Time = 1000,
                               .RootX = 350.5,
                               .RootY = 220.25,
                               .InWindowX = 50.5,
                               .InWindowY = 20.25};

struct Case {
    const char* name;
    WindowHandle window;
    std::uint32_t time;
    double inWindowX, inWindowY;
    std::optional<PixelPoint> expected;
};

const Case cases[] = {
    {"TheSameEvent", note, 1000, 50.5, 20.25, PixelPoint{300, 200}},
    // The toolkit's place, in logical pixels times the ratio, may be off by a rounding.
    {"HalfAPixelOff", note, 1000, 51.0, 19.75, PixelPoint{300, 200}},
    {"MoreThanHalfAPixelOff", note, 1000, 51.1, 20.25, std::nullopt},
    {"AnotherTime", note, 1001, 50.5, 20.25, std::nullopt},
    {"AnotherWindow", 78, 1000, 50.5, 20.25, std::nullopt},
};

class PointerReadingsTest : public testing::TestWithParam<Case> {};

TEST_P(PointerReadingsTest, FindsTheCornerOfTheEventReported) {
    const Case& c = GetParam();
    PointerReadings readings;
    readings.Add(press);
    EXPECT_EQ(readings.CornerAt(c.window, c.time, c.inWindowX, c.inWindowY), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, PointerReadingsTest, testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PointerReadings, TheNewestOfTwoAlikeIsTheOneAndTheOldestAreForgotten) {
    PointerReadings readings;
    EXPECT_EQ(readings.CornerAt(note, 1000, 50.5, 20.25), std::nullopt);
    readings.Add(press);
    // The same time and place in the window, the note moved meanwhile: two events of one
    // millisecond, between which the window manager carried out a move.
    PointerReading later = press;
    later.RootX += 40;
    readings.Add(later);
    EXPECT_EQ(readings.CornerAt(note, 1000, 50.5, 20.25), (PixelPoint{340, 200}));
    // Sixteen events later neither is kept.
    for (std::uint32_t time = 2000; time < 2016; ++time) {
        PointerReading other = press;
        other.Time = time;
        readings.Add(other);
    }
    EXPECT_EQ(readings.CornerAt(note, 1000, 50.5, 20.25), std::nullopt);
    EXPECT_EQ(readings.CornerAt(note, 2015, 50.5, 20.25), (PixelPoint{300, 200}));
}

} // namespace
