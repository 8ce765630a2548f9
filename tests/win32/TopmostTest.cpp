#include "TestWindows.h"

namespace kleevo::test {
namespace {

bool IsTopmost(HWND window) {
    return GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOPMOST;
}

struct TopmostCase {
    const char* name;
    int showCommand; // -1: never shown
};

const TopmostCase TopmostCases[] = {
    {"Shown", SW_SHOWNORMAL},
    // Joins the band without being restored.
    {"Minimized", SW_SHOWMINIMIZED},
    // The note is hidden while its target is minimized and shown by Qt only.
    {"Hidden", -1},
};

class TopmostTest : public Win32Test, public ::testing::WithParamInterface<TopmostCase> {};

TEST_P(TopmostTest, RaiseEntersTheTopmostBandAndChangesNothingElse) {
    const HWND window = CreateTestWindow(L"Raised");
    if (GetParam().showCommand >= 0) {
        ShowWindow(window, GetParam().showCommand);
        WaitUntilSettled(window);
    }
    const bool wasVisible = IsWindowVisible(window);
    const bool wasMinimized = IsIconic(window);
    RECT before;
    GetWindowRect(window, &before);
    ASSERT_FALSE(IsTopmost(window));

    services->SetTopmost(HandleOf(window));
    WaitUntilSettled(window);

    EXPECT_TRUE(IsTopmost(window));
    EXPECT_EQ(bool(IsWindowVisible(window)), wasVisible);
    EXPECT_EQ(bool(IsIconic(window)), wasMinimized);
    RECT after;
    GetWindowRect(window, &after);
    EXPECT_TRUE(EqualRect(&before, &after));
}

INSTANTIATE_TEST_SUITE_P(States, TopmostTest, ::testing::ValuesIn(TopmostCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Raised ten times a second, the note must never take the keyboard from the
// window the user is typing in.
TEST_F(Win32Test, RaiseLeavesTheActiveWindowActive) {
    const HWND note = CreateTestWindow(L"Note");
    ShowWindow(note, SW_SHOWNOACTIVATE);
    const HWND editor = CreateTestWindow(L"Editor", {600, 400, 900, 600});
    ShowWindow(editor, SW_SHOWNORMAL);
    SetForegroundWindow(editor);
    ASSERT_TRUE(PumpMessagesUntil([&] { return GetForegroundWindow() == editor; }));

    services->SetTopmost(HandleOf(note));
    WaitUntilSettled(note);

    EXPECT_TRUE(IsTopmost(note));
    EXPECT_EQ(GetForegroundWindow(), editor);
}

} // namespace
} // namespace kleevo::test
