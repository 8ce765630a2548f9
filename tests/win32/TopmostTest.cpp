#include "tests/win32/TestWindows.h"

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

// In the band already, the note stays under the program's own window that was raised above it
// (the dialog open over it): the ticks raise it again and again.
TEST_F(Win32Test, RaiseLeavesTheProgramsOwnWindowAboveIt) {
    const HWND note = CreateTestWindow(L"Note");
    ShowWindow(note, SW_SHOWNOACTIVATE);
    services->SetTopmost(HandleOf(note));
    const HWND dialog = CreateTestWindow(L"Dialog", {150, 150, 450, 350});
    ShowWindow(dialog, SW_SHOWNOACTIVATE);
    services->SetTopmost(HandleOf(dialog));
    WaitUntilSettled(dialog);
    const auto dialogAboveNote = [&] {
        for (HWND above = GetWindow(note, GW_HWNDPREV); above; above = GetWindow(above, GW_HWNDPREV)) {
            if (above == dialog)
                return true;
        }
        return false;
    };
    ASSERT_TRUE(dialogAboveNote());

    for (int tick = 0; tick < 5; ++tick) {
        services->SetTopmost(HandleOf(note));
        WaitUntilSettled(note);
        EXPECT_TRUE(dialogAboveNote()) << "after raise " << tick + 1;
    }
    EXPECT_TRUE(IsTopmost(note));
}

// A captionless popup like the note gains only the system-menu style, which
// makes Wine hand it to the window manager; a window with a caption, and every
// other style bit, stay as they were.
struct PrepareCase {
    const char* name;
    LONG_PTR style;
    bool gainsSystemMenu;
};

const PrepareCase PrepareCases[] = {
    {"Popup", WS_POPUP, true},
    {"PopupWithBorder", WS_POPUP | WS_BORDER, true},
    {"Captioned", WS_OVERLAPPEDWINDOW, false},
};

class PrepareTest : public Win32Test, public ::testing::WithParamInterface<PrepareCase> {};

TEST_P(PrepareTest, GivesACaptionlessWindowTheSystemMenuStyleOnly) {
    const HWND window = CreateTestWindow(L"Prepared");
    SetWindowLongPtrW(window, GWL_STYLE, GetParam().style);
    // As the system keeps it: it adds bits of its own to some styles.
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    const LONG_PTR exStyle = GetWindowLongPtrW(window, GWL_EXSTYLE);

    services->PrepareOwnWindow(HandleOf(window));

    EXPECT_EQ(GetWindowLongPtrW(window, GWL_STYLE),
              GetParam().gainsSystemMenu ? style | WS_SYSMENU : style);
    EXPECT_EQ(GetWindowLongPtrW(window, GWL_EXSTYLE), exStyle);
}

INSTANTIATE_TEST_SUITE_P(Styles, PrepareTest, ::testing::ValuesIn(PrepareCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kleevo::test
