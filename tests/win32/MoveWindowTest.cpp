#include "tests/win32/TestWindows.h"

namespace kleevo::test {
namespace {

// The note is placed in the very pixels its placement is read in, so a move
// followed by a read gives back the corner that was asked for.
TEST_F(Win32Test, MoveLandsWherePlacementReadsItAndKeepsTheSize) {
    const HWND note = CreateTestWindow(L"Note", {100, 100, 345, 239}, WS_EX_TOOLWINDOW);
    ShowWindow(note, SW_SHOWNOACTIVATE);
    WaitUntilSettled(note);
    WindowPlacement before;
    ASSERT_TRUE(services->GetWindowPlacement(HandleOf(note), before));

    ASSERT_TRUE(services->MoveWindow(HandleOf(note), 300, 200));
    WaitUntilSettled(note);

    WindowPlacement after;
    ASSERT_TRUE(services->GetWindowPlacement(HandleOf(note), after));
    const PixelRect& b = before.rcNormalPosition;
    EXPECT_EQ(after.rcNormalPosition,
              (PixelRect{300, 200, 300 + b.Right - b.Left, 200 + b.Bottom - b.Top}));
}

// What a report of the window's size is checked against: the client area, inside the frame,
// which a resize of the whole window grows by as much.
TEST_F(Win32Test, ClientSizeIsInsideTheFrameAndFollowsAResize) {
    const HWND note = CreateTestWindow(L"Note", {100, 100, 345, 239}, WS_EX_TOOLWINDOW);
    ShowWindow(note, SW_SHOWNOACTIVATE);
    WaitUntilSettled(note);
    std::int32_t width = 0, height = 0;
    ASSERT_TRUE(services->GetClientSize(HandleOf(note), width, height));
    EXPECT_GT(width, 0);
    EXPECT_LT(width, 245);
    EXPECT_GT(height, 0);
    EXPECT_LT(height, 139);

    ASSERT_TRUE(services->ResizeWindow(HandleOf(note), 345, 239));
    WaitUntilSettled(note);
    std::int32_t resizedWidth = 0, resizedHeight = 0;
    ASSERT_TRUE(services->GetClientSize(HandleOf(note), resizedWidth, resizedHeight));
    EXPECT_EQ(resizedWidth, width + 100);
    EXPECT_EQ(resizedHeight, height + 100);
}

TEST_F(Win32Test, MovingAWindowThatIsGoneFails) {
    const HWND note = CreateTestWindow(L"Note");
    DestroyTestWindow(note);
    EXPECT_FALSE(services->MoveWindow(HandleOf(note), 10, 10));
}

} // namespace
} // namespace kleevo::test
