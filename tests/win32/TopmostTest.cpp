#include "tests/win32/TestWindows.h"

#include <map>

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

// Counts the moves of a window in the window order that anyone asks for.
class OrderChanges {
public:
    explicit OrderChanges(HWND window) : window_(window) {
        counts()[window] = 0;
        previous_ = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Proc)));
        procs()[window] = previous_;
    }
    ~OrderChanges() {
        SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
        counts().erase(window_);
        procs().erase(window_);
    }
    int Count() const { return counts()[window_]; }

private:
    static std::map<HWND, int>& counts() {
        static std::map<HWND, int> c;
        return c;
    }
    static std::map<HWND, WNDPROC>& procs() {
        static std::map<HWND, WNDPROC> p;
        return p;
    }
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM w, LPARAM l) {
        if (message == WM_WINDOWPOSCHANGING &&
            !(reinterpret_cast<const WINDOWPOS*>(l)->flags & SWP_NOZORDER))
            ++counts()[window];
        return CallWindowProcW(procs()[window], window, message, w, l);
    }
    HWND window_;
    WNDPROC previous_;
};

// The note in the band at DefaultRect, and one of the program's own topmost windows shown over
// it afterwards, as a drop-down list of the dialog opens over the note.
class TopmostOrderTest : public Win32Test {
protected:
    void SetUp() override {
        note = CreateTestWindow(L"Note");
        ShowWindow(note, SW_SHOWNOACTIVATE);
        services->SetTopmost(HandleOf(note));
        list = CreateTestWindow(L"Kleevo", {200, 150, 400, 450}, WS_EX_TOPMOST | WS_EX_TOOLWINDOW);
        ShowWindow(list, SW_SHOWNOACTIVATE);
        WaitUntilSettled(list);
        ASSERT_TRUE(StandsAbove(list, note));
    }
    // Ten follow ticks' worth of raises.
    void RaiseTenTimes() {
        for (int i = 0; i < 10; ++i) {
            services->SetTopmost(HandleOf(note));
            PumpMessagesUntil([] { return false; }, std::chrono::milliseconds(10));
        }
    }
    HWND note = nullptr;
    HWND list = nullptr;
};

// Only the program's own windows above the note: nothing to do, ten times a second.
TEST_F(TopmostOrderTest, TheProgramsOwnWindowsStayAboveTheNote) {
    const OrderChanges changes(note);
    RaiseTenTimes();
    EXPECT_TRUE(StandsAbove(list, note));
    EXPECT_EQ(changes.Count(), 0);
}

// Another program's topmost window over the note: the note goes just above it, once, and the
// list that stood above the note before still does.
TEST_F(TopmostOrderTest, AnotherProgramsWindowOverTheNoteGoesBelowItOnce) {
    const OtherProgram other({700, 500, 900, 600}, RECT{150, 100, 450, 300});
    ASSERT_TRUE(other.Popup());
    ASSERT_TRUE(PumpMessagesUntil([&] { return StandsAbove(other.Popup(), list); }));
    const OrderChanges changes(note);
    RaiseTenTimes();
    EXPECT_TRUE(StandsAbove(note, other.Popup()));
    EXPECT_TRUE(StandsAbove(list, note));
    EXPECT_EQ(changes.Count(), 1);
}

// The menus and tooltips of the program the note is stuck to open over the note and stay there.
TEST_F(TopmostOrderTest, TheWatchedProgramsMenusStayAboveTheNote) {
    const OtherProgram target({100, 60, 600, 420}, RECT{150, 100, 450, 300});
    ASSERT_TRUE(target.Popup());
    services->WatchWindow(HandleOf(target.Window()), [] {});
    ASSERT_TRUE(PumpMessagesUntil([&] { return StandsAbove(target.Popup(), note); }));
    const OrderChanges changes(note);
    RaiseTenTimes();
    EXPECT_TRUE(StandsAbove(target.Popup(), note));
    EXPECT_EQ(changes.Count(), 0);
    services->WatchWindow(0, {});
}

// The note raised over the watched program's menu once it was in the band, as Wine does to a
// window it shows or its window manager restacks: the next raise puts it back below the menu,
// once, and leaves it there.
TEST_F(TopmostOrderTest, TheNoteRaisedOverTheWatchedProgramsMenuGoesBackBelowIt) {
    const OtherProgram target({100, 60, 600, 420}, RECT{150, 100, 450, 300});
    ASSERT_TRUE(target.Popup());
    services->WatchWindow(HandleOf(target.Window()), [] {});
    ASSERT_TRUE(PumpMessagesUntil([&] { return StandsAbove(target.Popup(), note); }));
    SetWindowPos(note, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
    WaitUntilSettled(note);
    ASSERT_TRUE(StandsAbove(note, target.Popup()));
    const OrderChanges changes(note);
    RaiseTenTimes();
    EXPECT_TRUE(StandsAbove(target.Popup(), note));
    EXPECT_EQ(changes.Count(), 1);
    services->WatchWindow(0, {});
}

// Above the note in the order, but elsewhere on the screen: it hides nothing of the note.
TEST_F(TopmostOrderTest, AWindowThatDoesNotCoverTheNoteIsLeftAlone) {
    const OtherProgram other({700, 500, 900, 600}, RECT{700, 450, 900, 650});
    ASSERT_TRUE(other.Popup());
    ASSERT_TRUE(PumpMessagesUntil([&] { return StandsAbove(other.Popup(), note); }));
    const OrderChanges changes(note);
    RaiseTenTimes();
    EXPECT_TRUE(StandsAbove(other.Popup(), note));
    EXPECT_EQ(changes.Count(), 0);
}

// The dialog goes back above the note, however the note came above it.
TEST_F(TopmostOrderTest, KeepAbovePutsTheDialogBackAboveTheNote) {
    const HWND dialog = CreateTestWindow(L"Dialog", {300, 200, 700, 400}, WS_EX_TOPMOST);
    ShowWindow(dialog, SW_SHOWNOACTIVATE);
    SetWindowPos(note, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
    WaitUntilSettled(note);
    ASSERT_TRUE(StandsAbove(note, dialog));
    services->KeepAbove(HandleOf(dialog), HandleOf(note));
    WaitUntilSettled(dialog);
    EXPECT_TRUE(StandsAbove(dialog, note));
    const OrderChanges changes(dialog);
    services->KeepAbove(HandleOf(dialog), HandleOf(note));
    EXPECT_EQ(changes.Count(), 0);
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
