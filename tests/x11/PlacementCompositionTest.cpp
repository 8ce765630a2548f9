// The reading of a placement from the facts X gives about a window, with no X server: where the
// outer frame lies around the client, and which show state the window's states make.

#include "platform/x11/PlacementReading.h"
#include "tests/support/PixelRectPrinter.h"

#include <gtest/gtest.h>

#include <xcb/xcb_icccm.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

namespace kleevo::x11 {
namespace {

struct CompositionCase {
    const char* name;
    PlacementShape shape;
    std::int32_t originX;
    std::int32_t originY;
    PixelRect expected;
};

void PrintTo(const CompositionCase& c, std::ostream* out) {
    *out << c.name;
}

PlacementShape Shape(FrameExtents extents, std::int32_t border, std::int32_t width,
                     std::int32_t height, std::int32_t showCmd = ShowNormal) {
    PlacementShape shape;
    shape.Extents = extents;
    shape.Border = border;
    shape.Width = width;
    shape.Height = height;
    shape.showCmd = showCmd;
    return shape;
}

class Composition : public testing::TestWithParam<CompositionCase> {};

TEST_P(Composition, PutsTheOuterFrameAroundTheClient) {
    const CompositionCase& c = GetParam();
    const PlacementFacts facts = ComposePlacement(c.shape, c.originX, c.originY);
    EXPECT_EQ(facts.Placement.rcNormalPosition, c.expected);
    EXPECT_EQ(facts.Placement.showCmd, c.shape.showCmd);
    EXPECT_EQ(facts.Shape.Extents.Top, c.shape.Extents.Top); // kept for the next reading
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, Composition,
    testing::Values(
        // No window manager: the client is the whole window.
        CompositionCase{"bare", Shape({}, 0, 320, 200), 30, 40, {30, 40, 350, 240}},
        // Its own X border lies on every side of the client.
        CompositionCase{"x border", Shape({}, 3, 320, 200), 30, 40, {27, 37, 353, 243}},
        // Openbox's frame around an xterm asked for at 200,150: the client at 201,170.
        CompositionCase{
            "openbox frame", Shape({1, 1, 20, 5}, 0, 400, 300), 201, 170, {200, 150, 602, 475}},
        CompositionCase{
            "frame and border", Shape({4, 6, 8, 10}, 2, 100, 50), 10, 20, {4, 10, 118, 82}},
        // A client-side decorated window (GTK's) under a compositing window manager: no frame,
        // and its shadows drawn inside it. The window the user sees is the client less them.
        CompositionCase{"gtk shadows",
                        [] {
                            PlacementShape shape = Shape({}, 0, 372, 252);
                            shape.Shadows = {26, 26, 23, 29};
                            return shape;
                        }(),
                        100,
                        100,
                        {126, 123, 446, 323}},
        // Partly off the screen's left and top edges: no clamping, no wrap.
        CompositionCase{
            "off screen", Shape({1, 1, 20, 5}, 0, 400, 300), -50, -10, {-51, -30, 351, 295}},
        CompositionCase{"maximized",
                        Shape({0, 0, 19, 0}, 0, 1024, 749, ShowMaximized),
                        0,
                        19,
                        {0, 0, 1024, 768}},
        // Summed in 64 bits: an edge past the 32-bit range ends at its end instead of wrapping
        // round to the other side.
        CompositionCase{"sums past the range",
                        Shape({INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX}, 0, 400, 300),
                        217,
                        130,
                        {217 - INT32_MAX, 130 - INT32_MAX, INT32_MAX, INT32_MAX}},
        CompositionCase{"negative sizes past the range",
                        Shape({INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN}, 0, 400, 300),
                        217,
                        130,
                        {INT32_MAX, INT32_MAX, INT32_MIN + 617, INT32_MIN + 430}}),
    [](const testing::TestParamInfo<CompositionCase>& info) {
        std::string name = info.param.name;
        for (char& ch : name) {
            if (ch == ' ') {
                ch = '_';
            }
        }
        return name;
    });

struct ExtentsCase {
    const char* name;
    std::vector<std::uint32_t> values; // left, right, top, bottom as the property holds them
    FrameExtents expected;
};

bool operator==(const FrameExtents& a, const FrameExtents& b) {
    return a.Left == b.Left && a.Right == b.Right && a.Top == b.Top && a.Bottom == b.Bottom;
}

// Any client may write the property; values no frame on a 1280x800 screen can have are no frame.
TEST(FrameExtents, ValuesNoFrameCanHaveAreNoFrame) {
    constexpr ScreenSize screen{1280, 800};
    const std::vector<ExtentsCase> cases = {
        {"openbox", {1, 1, 20, 5}, {1, 1, 20, 5}},
        {"none", {0, 0, 0, 0}, {}},
        {"as wide and tall as the screen", {1280, 0, 800, 0}, {1280, 0, 800, 0}},
        {"negative once signed", {1u << 31, 1, 20, 5}, {}},
        {"all bits", {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}, {}},
        {"wider than the screen", {1, 1281, 20, 5}, {}},
        {"taller than the screen", {1, 1, 20, 801}, {}},
        {"largest signed", {0x7FFFFFFF, 0, 0, 0}, {}},
        {"too few", {1, 1, 20}, {}},
        {"too many", {1, 1, 20, 5, 7}, {}},
        {"empty", {}, {}},
    };
    for (const ExtentsCase& c : cases) {
        EXPECT_TRUE(FrameExtentsOf(c.values, screen) == c.expected) << c.name;
    }
}

// Shadows that leave nothing of a 372x252 window to see are none.
TEST(Shadows, MarginsThatLeaveNothingToSeeAreNone) {
    const std::vector<ExtentsCase> cases = {
        {"gtk, shown normally", {26, 26, 23, 29}, {26, 26, 23, 29}},
        {"gtk, maximized vertically", {20, 20, 20, 20}, {20, 20, 20, 20}},
        {"none", {0, 0, 0, 0}, {}},
        {"all but a pixel", {186, 185, 0, 251}, {186, 185, 0, 251}},
        {"as wide as the window", {186, 186, 0, 0}, {}},
        {"as tall as the window", {0, 0, 126, 126}, {}},
        {"negative once signed", {1u << 31, 0, 0, 0}, {}},
        {"a sum that wraps in 32 bits", {0xFFFFFFFF, 2, 0, 0}, {}},
        {"too few", {26, 26, 23}, {}},
        {"too many", {26, 26, 23, 29, 1}, {}},
    };
    for (const ExtentsCase& c : cases) {
        EXPECT_TRUE(ShadowsOf(c.values, 372, 252) == c.expected) << c.name;
    }
}

constexpr ShowStateAtoms Atoms{
    .Hidden = 101, .MaximizedVert = 102, .MaximizedHorz = 103, .Shaded = 105};
constexpr xcb_atom_t Above = 104;

struct ShowStateCase {
    const char* name;
    std::optional<std::uint32_t> wmState;
    std::vector<std::uint32_t> netWmState;
    std::int32_t expected;
};

TEST(ShowState, ComesFromEitherStateAndEitherMaximizedDirection) {
    const std::vector<ShowStateCase> cases = {
        {"no states at all", std::nullopt, {}, ShowNormal},
        {"normal, above", XCB_ICCCM_WM_STATE_NORMAL, {Above}, ShowNormal},
        // Some window managers set only one of the two marks of a minimized window.
        {"iconic only", XCB_ICCCM_WM_STATE_ICONIC, {}, ShowMinimized},
        {"hidden only", XCB_ICCCM_WM_STATE_NORMAL, {Atoms.Hidden}, ShowMinimized},
        {"both", XCB_ICCCM_WM_STATE_ICONIC, {Atoms.Hidden}, ShowMinimized},
        // The first step of a maximize done in two, in either order.
        {"maximized vertically", XCB_ICCCM_WM_STATE_NORMAL, {Atoms.MaximizedVert}, ShowMaximized},
        {"maximized horizontally", XCB_ICCCM_WM_STATE_NORMAL, {Atoms.MaximizedHorz}, ShowMaximized},
        // Rolled up into its title bar: its body is gone from the screen.
        {"shaded", XCB_ICCCM_WM_STATE_NORMAL, {Above, Atoms.Shaded}, ShowMinimized},
        {"shaded and maximized",
         XCB_ICCCM_WM_STATE_NORMAL,
         {Atoms.MaximizedVert, Atoms.MaximizedHorz, Atoms.Shaded},
         ShowMinimized},
        // An atom the window manager does not have is no match for an empty slot in the list.
        {"an empty slot", XCB_ICCCM_WM_STATE_NORMAL, {XCB_ATOM_NONE}, ShowNormal},
        {"maximized",
         XCB_ICCCM_WM_STATE_NORMAL,
         {Above, Atoms.MaximizedHorz, Atoms.MaximizedVert},
         ShowMaximized},
        {"maximized and minimized",
         XCB_ICCCM_WM_STATE_ICONIC,
         {Atoms.MaximizedVert, Atoms.MaximizedHorz},
         ShowMinimized},
    };
    for (const ShowStateCase& c : cases) {
        EXPECT_EQ(ShowStateOf(c.wmState, c.netWmState, Atoms), c.expected) << c.name;
    }
}

} // namespace
} // namespace kleevo::x11
