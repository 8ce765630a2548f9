#include "tests/win32/TestWindows.h"

#include <initializer_list>
#include <vector>

namespace kleevo::test {
namespace {

const PixelRect DefaultPixels{DefaultRect.left, DefaultRect.top, DefaultRect.right,
                              DefaultRect.bottom};

struct PlacementCase {
    const char* name;
    DWORD exStyle;
    std::vector<int> showCommands; // applied in order, each one settled
    std::int32_t expectedShowCmd;
};

const PlacementCase PlacementCases[] = {
    {"Normal", 0, {SW_SHOWNORMAL}, ShowNormal},
    {"Minimized", 0, {SW_SHOWNORMAL, SW_MINIMIZE}, ShowMinimized},
    {"Maximized", 0, {SW_SHOWNORMAL, SW_MAXIMIZE}, ShowMaximized},
    // Its normal rectangle is the one it had before it was maximized.
    {"MinimizedFromMaximized", 0, {SW_SHOWNORMAL, SW_MAXIMIZE, SW_MINIMIZE}, ShowMinimized},
    {"RestoredFromMinimized", 0, {SW_SHOWNORMAL, SW_MINIMIZE, SW_RESTORE}, ShowNormal},
    // The window list holds hidden windows too; they are not shown where the user looks.
    {"NeverShown", 0, {}, ShowNotShown},
    // Hidden by its program, as one hides a window it keeps in the tray.
    {"HiddenAfterShown", 0, {SW_SHOWNORMAL, SW_HIDE}, ShowNotShown},
    // Tool windows report screen coordinates, the others workspace coordinates.
    {"ToolWindow", WS_EX_TOOLWINDOW, {SW_SHOWNORMAL}, ShowNormal},
};

class PlacementTest : public Win32Test, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(PlacementTest, ReadsShowStateAndNormalRectangle) {
    const PlacementCase& c = GetParam();
    const HWND window = CreateTestWindow(L"Placement", DefaultRect, c.exStyle);
    for (int command : c.showCommands) {
        ShowWindow(window, command);
        WaitUntilSettled(window);
    }

    WindowPlacement placement;
    ASSERT_TRUE(services->GetWindowPlacement(HandleOf(window), placement));
    EXPECT_EQ(placement.showCmd, c.expectedShowCmd);
    EXPECT_EQ(placement.rcNormalPosition, DefaultPixels);
}

INSTANTIATE_TEST_SUITE_P(ShowStates, PlacementTest, ::testing::ValuesIn(PlacementCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Win32Test, PlacementFollowsAMovedWindow) {
    const HWND window = CreateTestWindow(L"Moved");
    ShowWindow(window, SW_SHOWNORMAL);
    WaitUntilSettled(window);

    SetWindowPos(window, nullptr, 300, 250, 500, 350, SWP_NOZORDER | SWP_NOACTIVATE);
    WaitUntilSettled(window);

    WindowPlacement placement;
    ASSERT_TRUE(services->GetWindowPlacement(HandleOf(window), placement));
    EXPECT_EQ(placement.showCmd, ShowNormal);
    EXPECT_EQ(placement.rcNormalPosition, (PixelRect{300, 250, 800, 600}));
    EXPECT_EQ(placement.rcWindow, (PixelRect{300, 250, 800, 600}));
}

// Where the window stands comes with the normal rectangle: the note follows a window shown
// normally where it stands, which on Windows differs from the normal rectangle once it is
// snapped (Wine snaps nothing, so here the two agree), and a maximized one by its normal
// rectangle, with the maximized one beside it.
TEST_F(Win32Test, PlacementSaysWhereTheWindowStands) {
    const HWND window = CreateTestWindow(L"Standing");
    ShowWindow(window, SW_SHOWNORMAL);
    WaitUntilSettled(window);
    ShowWindow(window, SW_MAXIMIZE);
    WaitUntilSettled(window);

    WindowPlacement placement;
    ASSERT_TRUE(services->GetWindowPlacement(HandleOf(window), placement));
    RECT shown;
    GetWindowRect(window, &shown);
    EXPECT_EQ(placement.showCmd, ShowMaximized);
    EXPECT_EQ(placement.rcNormalPosition, DefaultPixels);
    EXPECT_EQ(placement.rcWindow, (PixelRect{shown.left, shown.top, shown.right, shown.bottom}));
    EXPECT_NE(placement.rcWindow, placement.rcNormalPosition);
}

// A target that closes between two ticks: every call fails quietly.
class DeadHandleTest : public Win32Test, public ::testing::WithParamInterface<const char*> {
protected:
    WindowHandle DeadHandle() {
        if (GetParam() == std::string("Null"))
            return 0;
        const HWND window = CreateTestWindow(L"About to close");
        ShowWindow(window, SW_SHOWNORMAL);
        DestroyTestWindow(window);
        return HandleOf(window);
    }
};

TEST_P(DeadHandleTest, PlacementFailsAndLeavesTheStructureAsItWas) {
    const WindowHandle dead = DeadHandle();
    WindowPlacement placement;
    placement.showCmd = ShowMaximized;
    placement.rcNormalPosition = {-7, 11, 13, 17};

    EXPECT_FALSE(services->GetWindowPlacement(dead, placement));
    EXPECT_EQ(placement.showCmd, ShowMaximized);
    EXPECT_EQ(placement.rcNormalPosition, (PixelRect{-7, 11, 13, 17}));
}

TEST_P(DeadHandleTest, TitleIsEmpty) {
    const WindowHandle dead = DeadHandle();
    std::string title = "left over";
    EXPECT_EQ(services->GetWindowText(dead, title), 0);
    EXPECT_EQ(title, "");
}

TEST_P(DeadHandleTest, ClientSizeFailsAndLeavesTheSizeAsItWas) {
    std::int32_t width = 11, height = 12;
    EXPECT_FALSE(services->GetClientSize(DeadHandle(), width, height));
    EXPECT_EQ(width, 11);
    EXPECT_EQ(height, 12);
}

TEST_P(DeadHandleTest, RaiseIsHarmless) {
    services->SetTopmost(DeadHandle());
}

INSTANTIATE_TEST_SUITE_P(Handles, DeadHandleTest, ::testing::Values("Destroyed", "Null"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
} // namespace kleevo::test
