#include "tests/win32/TestWindows.h"

namespace kleevo::test {
namespace {

// The program's own windows are known by their process, whatever their title or state; another
// program's are not, nor a handle that names no window any more.
TEST_F(Win32Test, TheProgramsOwnWindowsAreKnownByTheirProcess) {
    const HWND shown = CreateTestWindow(L"Kleevo");
    ShowWindow(shown, SW_SHOWNOACTIVATE);
    const HWND hidden = CreateTestWindow(L"", DefaultRect, WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
    const HWND closed = CreateTestWindow(L"Closed");
    DestroyTestWindow(closed);
    const OtherProgram other({600, 300, 900, 500});
    ASSERT_TRUE(other.Window());

    EXPECT_TRUE(services->IsProgramsOwnWindow(HandleOf(shown)));
    EXPECT_TRUE(services->IsProgramsOwnWindow(HandleOf(hidden)));
    EXPECT_FALSE(services->IsProgramsOwnWindow(HandleOf(closed)));
    EXPECT_FALSE(services->IsProgramsOwnWindow(HandleOf(other.Window())));
    EXPECT_FALSE(services->IsProgramsOwnWindow(0));
}

// The note can never be activated; the dialog can.
TEST_F(Win32Test, TheNoteIsMarkedNeverToBeActivated) {
    const HWND note = CreateTestWindow(L"");
    const HWND dialog = CreateTestWindow(L"Kleevo Note Configuration");
    services->MarkOwnWindow(HandleOf(note), OwnWindowRole::Note);
    services->MarkOwnWindow(HandleOf(dialog), OwnWindowRole::Dialog);
    EXPECT_TRUE(GetWindowLongPtrW(note, GWL_EXSTYLE) & WS_EX_NOACTIVATE);
    EXPECT_FALSE(GetWindowLongPtrW(dialog, GWL_EXSTYLE) & WS_EX_NOACTIVATE);
}

// Read in the program's own terms: the active window, and the one it gives the keyboard back to
// when its dialog goes away. A hidden window gets nothing.
TEST_F(Win32Test, ActivationGoesBackToTheWindowThatHadIt) {
    const HWND editor = CreateTestWindow(L"Editor", {600, 400, 900, 600});
    ShowWindow(editor, SW_SHOWNORMAL);
    SetForegroundWindow(editor);
    ASSERT_TRUE(PumpMessagesUntil([&] { return GetForegroundWindow() == editor; }));
    EXPECT_EQ(services->ActiveWindow(), HandleOf(editor));

    const HWND dialog = CreateTestWindow(L"Dialog");
    ShowWindow(dialog, SW_SHOWNORMAL);
    SetForegroundWindow(dialog);
    ASSERT_TRUE(PumpMessagesUntil([&] { return GetForegroundWindow() == dialog; }));
    services->GiveBackActivation(HandleOf(editor));
    ShowWindow(dialog, SW_HIDE);
    EXPECT_TRUE(PumpMessagesUntil([&] { return GetForegroundWindow() == editor; }));

    const HWND hidden = CreateTestWindow(L"Hidden");
    services->GiveBackActivation(HandleOf(hidden));
    PumpMessagesUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(GetForegroundWindow(), editor);
}

} // namespace
} // namespace kleevo::test
