/*
 * Checks the behaviour when no X display can be reached. One parameterized test points DISPLAY at
 * nothing usable, makes the window services and expects empty answers and a silent stderr. Another
 * checks the text of DisplayProblem() for combinations of DISPLAY and WAYLAND_DISPLAY, and the
 * last wants it empty when the display opens. The environment is overridden before the checked
 * code runs.
 */
#include "tests/support/DesktopFixture.h"

#include "platform/DisplayCheck.h"

namespace kleevo::test {
namespace {

// A display name with no server behind it; the test displays start at :99.
constexpr const char* deadDisplay = ":4711";

struct NoDisplayCase {
    const char* name;
    const char* display; // null: unset
};

// GoogleTest finds this by argument type and prints the name instead of the struct's raw bytes.
void PrintTo(const NoDisplayCase& c, std::ostream* out) {
    *out << c.name;
}

const NoDisplayCase noDisplayCases[] = {
    {"DisplayUnset", nullptr},
    {"NoServerThere", deadDisplay},
    {"Garbage", "not a display"},
};

class NoDisplayTest : public ::testing::TestWithParam<NoDisplayCase> {};

TEST_P(NoDisplayTest, ServicesListNothingReadNothingRaiseNothing) {
    EnvironmentOverride display("DISPLAY", GetParam().display);
    StderrCapture stderrText;

    const auto services = CreateWindowServices();
    ASSERT_NE(services, nullptr);
    EXPECT_TRUE(ListWindows(*services).empty());
    // Filled beforehand to tell two outcomes apart: a failed title read empties the string, while
    // a failed placement read leaves the caller's values alone.
    std::string title = "left over";
    EXPECT_EQ(services->GetWindowText(1234, title), 0);
    EXPECT_EQ(title, "");
    WindowPlacement placement{.showCmd = 77, .rcNormalPosition = {1, 2, 3, 4}};
    EXPECT_FALSE(services->GetWindowPlacement(1234, placement));
    EXPECT_EQ(placement.showCmd, 77);
    EXPECT_EQ(placement.rcNormalPosition, (PixelRect{1, 2, 3, 4}));
    services->SetTopmost(1234);

    // The cast gives access to the connection state and round-trip count, and shows that a dead
    // display still yields the X11 class.
    const auto* x11 = dynamic_cast<const X11WindowServices*>(services.get());
    ASSERT_NE(x11, nullptr);
    EXPECT_FALSE(x11->Connected());
    EXPECT_EQ(x11->RoundTrips(), 0u);
    EXPECT_EQ(stderrText.Stop(), "");
}

INSTANTIATE_TEST_SUITE_P(NoDisplay, NoDisplayTest, ::testing::ValuesIn(noDisplayCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct DisplayProblemCase {
    const char* name;
    const char* display;
    const char* waylandDisplay;
    const char* expectedPart; // null: no problem expected
};

void PrintTo(const DisplayProblemCase& c, std::ostream* out) {
    *out << c.name;
}

const DisplayProblemCase displayProblemCases[] = {
    {"DisplayUnset", nullptr, nullptr, "(DISPLAY is not set)"},
    {"NoServerThere", deadDisplay, nullptr, "\":4711\""},
    // Wayland without X: the toolkit runs on Wayland and the note works unattached.
    {"WaylandWithoutX", nullptr, "wayland-0", nullptr},
    {"WaylandWithADeadDisplay", deadDisplay, "wayland-0", nullptr},
};

class DisplayProblemTest : public ::testing::TestWithParam<DisplayProblemCase> {};

TEST_P(DisplayProblemTest, SaysInOneLineWhyNoDisplayCanBeUsed) {
    const DisplayProblemCase& c = GetParam();
    EnvironmentOverride display("DISPLAY", c.display);
    // Null unsets the variable, so a Wayland session around the tests cannot turn an expected
    // message into an empty answer.
    EnvironmentOverride wayland("WAYLAND_DISPLAY", c.waylandDisplay);
    const std::string problem = DisplayProblem();
    if (!c.expectedPart) {
        EXPECT_EQ(problem, "");
        return;
    }
    EXPECT_TRUE(problem.starts_with("kleevo: cannot open the X display")) << problem;
    EXPECT_NE(problem.find(c.expectedPart), std::string::npos) << problem;
    EXPECT_EQ(problem.find('\n'), std::string::npos) << problem;
}

INSTANTIATE_TEST_SUITE_P(DisplayProblems, DisplayProblemTest,
                         ::testing::ValuesIn(displayProblemCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DisplayProblem, NoneWhenTheDisplayOpens) {
    if (!std::getenv("DISPLAY")) {
        GTEST_SKIP() << "needs an X display";
    }
    // With WAYLAND_DISPLAY set, the answer is empty even for a dead display; unset, the result
    // depends on DISPLAY.
    EnvironmentOverride wayland("WAYLAND_DISPLAY", nullptr);
    EXPECT_EQ(DisplayProblem(), "");
}

} // namespace
} // namespace kleevo::test
