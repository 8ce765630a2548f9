/*
 * Checks how the window services enumerate top-level windows: which handles are visited, and how a
 * visit ends the walk early. ListAll collects handles through a callback that never stops, and the
 * listing tests count a handle in its result. The stopping tests pass their own callbacks and
 * count visits instead.
 */
#include "tests/win32/TestWindows.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace kleevo::test {
namespace {

std::vector<WindowHandle> ListAll(WindowServices& services) {
    std::vector<WindowHandle> listed;
    services.EnumWindows([&](WindowHandle window) {
        listed.push_back(window);
        return true;
    });
    return listed;
}

TEST_F(Win32Test, ListsEveryTopLevelWindowOnce) {
    const HWND shown = CreateTestWindow(L"Shown");
    ShowWindow(shown, SW_SHOWNORMAL);
    const HWND minimized = CreateTestWindow(L"Minimized");
    ShowWindow(minimized, SW_SHOWMINIMIZED);
    const HWND hidden = CreateTestWindow(L"Hidden");
    const HWND tool = CreateTestWindow(L"", DefaultRect, WS_EX_TOOLWINDOW);
    WaitUntilSettled(minimized);

    const std::vector<WindowHandle> listed = ListAll(*services);

    // Counting rather than finding makes a duplicate fail as well as a missing window.
    for (HWND window : {shown, minimized, hidden, tool})
        EXPECT_EQ(std::count(listed.begin(), listed.end(), HandleOf(window)), 1)
            << "window " << HandleOf(window);
}

TEST_F(Win32Test, ListsNoClosedWindow) {
    const HWND closed = CreateTestWindow(L"Closed");
    DestroyTestWindow(closed);

    const std::vector<WindowHandle> listed = ListAll(*services);

    EXPECT_EQ(std::count(listed.begin(), listed.end(), HandleOf(closed)), 0);
}

class EnumStopTest : public Win32Test, public ::testing::WithParamInterface<int> {};

TEST_P(EnumStopTest, StopsAtTheFirstFalse) {
    // More windows than the enumeration is allowed to visit.
    for (int i = 0; i < 4; ++i)
        CreateTestWindow();
    const int stopAt = GetParam();

    int visits = 0;
    // With stopAt 2, the first visit gives 1 < 2 and goes on; the second gives 2 < 2, false, and
    // must be the last.
    services->EnumWindows([&](WindowHandle) { return ++visits < stopAt; });

    EXPECT_EQ(visits, stopAt);
}

INSTANTIATE_TEST_SUITE_P(Visits, EnumStopTest, ::testing::Values(1, 2, 4));

TEST_F(Win32Test, ExceptionInVisitStopsTheListAndReachesTheCaller) {
    CreateTestWindow();
    CreateTestWindow();

    int visits = 0;
    // The return type is spelled out because a lambda without a return statement would deduce
    // void.
    EXPECT_THROW(services->EnumWindows([&](WindowHandle) -> bool {
        ++visits;
        throw std::runtime_error("out of memory, say");
    }),
                 std::runtime_error);
    // Two windows exist, so a single visit shows that the exception ended the walk.
    EXPECT_EQ(visits, 1);
}

} // namespace
} // namespace kleevo::test
