#include "core/SizeReports.h"
#include "tests/support/FakeDesktop.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

using namespace kleevo;
using namespace kleevo::test;

namespace {

// One report of the note's size: by the window system itself, or sent by another client (a
// window manager's, or made up).
struct Report {
    bool Sent;
    int Width, Height;
};

struct SizeReportsCase {
    const char* name;
    std::vector<Report> before; // reports the filter has seen already
    Report report;
    bool believed;
    int asks; // of the window system, for the report itself
};

// The note is 300 x 200 in the window system, and the toolkit holds 245 x 139 for it (the size it
// had before a resize whose report it folded into a window manager's copy).
const SizeReportsCase sizeReportsCases[] = {
    {"TheWindowSystemsOwn", {}, {false, 245, 139}, true, 0},
    {"AMoveOfTheSizeLastReported", {{false, 245, 139}}, {true, 245, 139}, true, 0},
    {"AMoveOfTheSizeTheToolkitHolds", {}, {true, 246, 138}, true, 0},
    {"ACopyOfAFoldedResize", {{false, 245, 139}}, {true, 300, 200}, true, 1},
    {"ACopyOfAResizeBeforeAnyReport", {}, {true, 300, 200}, true, 1},
    {"AnotherCopyOfTheSameResize",
     {{false, 245, 139}, {true, 300, 200}},
     {true, 300, 200},
     true,
     0},
    {"MadeUp", {{false, 245, 139}}, {true, 1, 1}, false, 1},
    {"MadeUpBeforeAnyReport", {}, {true, 1, 1}, false, 1},
    {"MadeUpOfTheSizeTheWindowHadBefore",
     {{false, 245, 139}, {true, 300, 200}},
     {true, 245, 139},
     false,
     1},
    // A report that came before the window system said what the window has now: the window
    // manager's copy of it, asked about once, costs nothing more.
    {"ALaterCopyOfWhatTheWindowSystemSaid",
     {{false, 245, 139}, {true, 1, 1}},
     {true, 300, 200},
     true,
     0},
};

class SizeReportsTest : public testing::TestWithParam<SizeReportsCase> {};

TEST_P(SizeReportsTest, BelievesWhatTheWindowSystemSaysAndAsksOnlyOfANewSize) {
    const SizeReportsCase& c = GetParam();
    FakeDesktop desktop;
    const WindowHandle note = desktop.AddOwn("Kleevo", {100, 100, 400, 300});
    SizeReports reports(desktop);
    const std::optional held = std::pair(245, 139);
    const auto report = [&](Report r) {
        return reports.Believe({static_cast<std::uintptr_t>(note), r.Width, r.Height, r.Sent},
                               held);
    };
    for (const Report& r : c.before)
        report(r);
    const int asked = desktop.Calls.ClientSize;
    EXPECT_EQ(report(c.report), c.believed);
    EXPECT_EQ(desktop.Calls.ClientSize - asked, c.asks);
}

INSTANTIATE_TEST_SUITE_P(Table, SizeReportsTest, testing::ValuesIn(sizeReportsCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SizeReports, ANewSizeOfAWindowThatCannotBeReadIsDropped) {
    FakeDesktop desktop;
    const WindowHandle note = desktop.AddOwn("Kleevo", {100, 100, 400, 300});
    SizeReports reports(desktop);
    const auto sent = [&](int width, int height) {
        return reports.Believe({static_cast<std::uintptr_t>(note), width, height, true},
                               std::pair(300, 200));
    };
    EXPECT_TRUE(sent(300, 200));
    desktop.Close(note);
    EXPECT_TRUE(sent(300, 200)); // a move: nothing to ask
    EXPECT_FALSE(sent(320, 200));
}

TEST(SizeReports, ASentReportOfAWindowThatIsNotTheProgramsIsLeftAlone) {
    FakeDesktop desktop;
    SizeReports reports(desktop);
    EXPECT_TRUE(reports.Believe({12345, 1, 1, true}, std::nullopt));
    EXPECT_EQ(desktop.Calls.ClientSize, 0);
}

TEST(SizeReports, AResizeTheWindowSystemCarriesOutIsBelievedAtEachStep) {
    FakeDesktop desktop;
    const WindowHandle note = desktop.AddOwn("Kleevo", {100, 100, 345, 239});
    SizeReports reports(desktop);
    const std::uintptr_t id = static_cast<std::uintptr_t>(note);
    ASSERT_TRUE(reports.Believe({id, 245, 139, false}, std::pair(245, 139)));
    // The toolkit never saw the window system's reports of the steps: each came folded into the
    // window manager's copy behind it.
    for (int step = 1; step <= 5; ++step) {
        desktop.Resize(note, 245 + 20 * step, 139 + 10 * step);
        EXPECT_TRUE(reports.Believe({id, 245 + 20 * step, 139 + 10 * step, true},
                                    std::pair(245 + 20 * (step - 1), 139 + 10 * (step - 1))))
            << "step " << step;
        EXPECT_FALSE(reports.Believe({id, 1, 1, true}, std::pair(245 + 20 * step, 139 + 10 * step)))
            << "step " << step;
    }
}

} // namespace
