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

using Size = std::pair<int, int>;

struct SizeReportsCase {
    const char* name;
    std::vector<Report> before; // reports the filter has seen already
    Report report;
    Size held;                  // what the toolkit holds when the report comes
    std::optional<Size> passed; // what the toolkit is let take from it
    int asks;                   // of the window system, for the report itself
};

// The note is 300 x 200 in the window system. Where the toolkit holds 245 x 139 for it, the
// toolkit missed a resize: the window system's report of it was folded into a later one.
const SizeReportsCase sizeReportsCases[] = {
    {"TheWindowSystemsOwn", {}, {false, 245, 139}, {300, 200}, Size{245, 139}, 0},
    {"AMoveOfTheSizeLastReported",
     {{false, 300, 200}},
     {true, 300, 200},
     {300, 200},
     Size{300, 200},
     0},
    {"AMoveOfTheSizeTheToolkitHolds", {}, {true, 301, 199}, {300, 200}, Size{301, 199}, 0},
    {"ACopyOfAFoldedResize", {{false, 245, 139}}, {true, 300, 200}, {245, 139}, Size{300, 200}, 1},
    {"ACopyOfAResizeBeforeAnyReport", {}, {true, 300, 200}, {245, 139}, Size{300, 200}, 1},
    {"AnotherCopyOfTheSameResize",
     {{false, 245, 139}, {true, 300, 200}},
     {true, 300, 200},
     {300, 200},
     Size{300, 200},
     0},
    {"MadeUp", {{false, 300, 200}}, {true, 1, 1}, {300, 200}, std::nullopt, 1},
    {"MadeUpBeforeAnyReport", {}, {true, 1, 1}, {300, 200}, std::nullopt, 1},
    {"MadeUpOfTheSizeTheWindowHadBefore",
     {{false, 245, 139}, {true, 300, 200}},
     {true, 245, 139},
     {300, 200},
     std::nullopt,
     1},
    // A made-up report that the reports of a resize were folded into: the toolkit is told the
    // real size instead.
    {"MadeUpWhileTheToolkitMissedAResize",
     {{false, 245, 139}},
     {true, 1, 1},
     {245, 139},
     Size{300, 200},
     1},
    // A report that came before the window system said what the window has now: the window
    // manager's copy of it, asked about once, costs nothing more.
    {"ALaterCopyOfWhatTheWindowSystemSaid",
     {{false, 300, 200}, {true, 1, 1}},
     {true, 300, 200},
     {300, 200},
     Size{300, 200},
     0},
};

class SizeReportsTest : public testing::TestWithParam<SizeReportsCase> {};

TEST_P(SizeReportsTest, PassesWhatTheWindowSystemSaysAndAsksOnlyOfANewSize) {
    const SizeReportsCase& c = GetParam();
    FakeDesktop desktop;
    const WindowHandle note = desktop.AddOwn("Kleevo", {100, 100, 400, 300});
    SizeReports reports(desktop);
    const auto report = [&](Report r) {
        return reports.SizeToPass({static_cast<std::uintptr_t>(note), r.Width, r.Height, r.Sent},
                                  c.held);
    };
    for (const Report& r : c.before)
        report(r);
    const int asked = desktop.Calls.ClientSize;
    EXPECT_EQ(report(c.report), c.passed);
    EXPECT_EQ(desktop.Calls.ClientSize - asked, c.asks);
}

INSTANTIATE_TEST_SUITE_P(Table, SizeReportsTest, testing::ValuesIn(sizeReportsCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SizeReports, ANewSizeOfAWindowThatCannotBeReadIsDropped) {
    FakeDesktop desktop;
    const WindowHandle note = desktop.AddOwn("Kleevo", {100, 100, 400, 300});
    SizeReports reports(desktop);
    const auto sent = [&](int width, int height) {
        return reports.SizeToPass({static_cast<std::uintptr_t>(note), width, height, true},
                                  Size{245, 139});
    };
    EXPECT_EQ(sent(300, 200), Size(300, 200));
    desktop.Close(note);
    EXPECT_EQ(sent(300, 200), Size(300, 200)); // a move: nothing to ask
    EXPECT_EQ(sent(320, 200), std::nullopt);
}

TEST(SizeReports, ASentReportOfAWindowThatIsNotTheProgramsIsLeftAlone) {
    FakeDesktop desktop;
    SizeReports reports(desktop);
    EXPECT_EQ(reports.SizeToPass({12345, 1, 1, true}, std::nullopt), Size(1, 1));
    EXPECT_EQ(desktop.Calls.ClientSize, 0);
}

TEST(SizeReports, EachStepOfAResizeReachesTheToolkitThroughAFloodOfMadeUpSizes) {
    FakeDesktop desktop;
    const WindowHandle note = desktop.AddOwn("Kleevo", {100, 100, 345, 239});
    SizeReports reports(desktop);
    const std::uintptr_t id = static_cast<std::uintptr_t>(note);
    Size held{245, 139};
    ASSERT_EQ(reports.SizeToPass({id, 245, 139, false}, held), held);
    // The toolkit never sees the window system's reports of the steps: each comes folded into
    // the report behind it, the window manager's copy or a made-up one.
    for (int step = 1; step <= 6; ++step) {
        SCOPED_TRACE(step);
        const Size size{245 + 20 * step, 139 + 10 * step};
        desktop.Resize(note, size.first, size.second);
        const Size reported = step % 2 ? size : Size{1, 1};
        const auto passed = reports.SizeToPass({id, reported.first, reported.second, true}, held);
        ASSERT_EQ(passed, size);
        held = *passed;
        EXPECT_EQ(reports.SizeToPass({id, 1, 1, true}, held), std::nullopt);
    }
}

} // namespace
