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

TEST_F(Win32Test, MovingAWindowThatIsGoneFails) {
    const HWND note = CreateTestWindow(L"Note");
    DestroyTestWindow(note);
    EXPECT_FALSE(services->MoveWindow(HandleOf(note), 10, 10));
}

} // namespace
} // namespace kleevo::test
