#include "tests/win32/TestWindows.h"

namespace kleevo::test {
namespace {

// Wine 8 delivers win events to out-of-context hooks, but raises none of its own when a window
// moves or is minimized; Windows does. There the system's own events are tested; under Wine
// the tests raise the same events the way the system would, which still goes through the
// hooks, their filters and the message queue.
bool UnderWine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

struct EventCase {
    const char* name;
    DWORD event;
    LONG object;
    bool reported;
};

void PrintTo(const EventCase& c, std::ostream* out) {
    *out << c.name;
}

const EventCase eventCases[] = {
    {"Moved", EVENT_OBJECT_LOCATIONCHANGE, OBJID_WINDOW, true},
    {"MinimizeStarted", EVENT_SYSTEM_MINIMIZESTART, OBJID_WINDOW, true},
    {"MinimizeEnded", EVENT_SYSTEM_MINIMIZEEND, OBJID_WINDOW, true},
    // The caret and the scroll bars of the window report location changes of their own.
    {"CaretMoved", EVENT_OBJECT_LOCATIONCHANGE, OBJID_CARET, false},
    {"ScrollBarMoved", EVENT_OBJECT_LOCATIONCHANGE, OBJID_VSCROLL, false},
    {"NameChanged", EVENT_OBJECT_NAMECHANGE, OBJID_WINDOW, false},
    // Its end, and its hiding to a tray and showing again.
    {"Destroyed", EVENT_OBJECT_DESTROY, OBJID_WINDOW, true},
    {"Hidden", EVENT_OBJECT_HIDE, OBJID_WINDOW, true},
    {"Shown", EVENT_OBJECT_SHOW, OBJID_WINDOW, true},
};

class WatchEventTest : public Win32Test, public ::testing::WithParamInterface<EventCase> {};

// The events come through the message queue, so the callback runs on this thread. A second
// watcher on another window tells when the event has been delivered to everyone.
TEST_P(WatchEventTest, ReportsTheTargetsOwnMovesAndMinimizes) {
    const HWND target = CreateTestWindow(L"Watched");
    const HWND other = CreateTestWindow(L"Other", {600, 80, 900, 380});
    int changes = 0;
    int otherChanges = 0;
    services->WatchWindow(HandleOf(target), [&] { ++changes; });
    const auto witness = CreateWindowServices();
    witness->WatchWindow(HandleOf(other), [&] { ++otherChanges; });

    NotifyWinEvent(GetParam().event, target, GetParam().object, CHILDID_SELF);
    NotifyWinEvent(EVENT_OBJECT_LOCATIONCHANGE, other, OBJID_WINDOW, CHILDID_SELF);
    ASSERT_TRUE(PumpMessagesUntil([&] { return otherChanges > 0; }));
    EXPECT_EQ(changes, GetParam().reported ? 1 : 0);
    EXPECT_EQ(otherChanges, 1) << "the witness was told of the target";
}

INSTANTIATE_TEST_SUITE_P(Table, WatchEventTest, testing::ValuesIn(eventCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Win32Test, WatchEndsWithHandleZeroAndSkipsAWindowThatIsGone) {
    const HWND target = CreateTestWindow(L"Watched");
    const HWND gone = CreateTestWindow(L"Gone");
    DestroyTestWindow(gone);
    int changes = 0;
    services->WatchWindow(HandleOf(target), [&] { ++changes; });
    services->WatchWindow(0, {});
    NotifyWinEvent(EVENT_OBJECT_LOCATIONCHANGE, target, OBJID_WINDOW, CHILDID_SELF);
    services->WatchWindow(HandleOf(gone), [&] { ++changes; });
    NotifyWinEvent(EVENT_OBJECT_LOCATIONCHANGE, gone, OBJID_WINDOW, CHILDID_SELF);

    int witnessChanges = 0;
    const auto witness = CreateWindowServices();
    witness->WatchWindow(HandleOf(target), [&] { ++witnessChanges; });
    NotifyWinEvent(EVENT_OBJECT_LOCATIONCHANGE, target, OBJID_WINDOW, CHILDID_SELF);
    ASSERT_TRUE(PumpMessagesUntil([&] { return witnessChanges > 0; }));
    EXPECT_EQ(changes, 0);
}

// Once the watch has seen the window's end, the handle is not read again, even while it names a
// window: the system may give a closed window's handle to a new one. (The event is raised by hand
// here, so the window is still there, as a new window with the old handle would be.)
TEST_F(Win32Test, AfterItsEndTheWatchedHandleIsNotReadAgain) {
    const HWND target = CreateTestWindow(L"Watched");
    ShowWindow(target, SW_SHOWNOACTIVATE);
    int changes = 0;
    services->WatchWindow(HandleOf(target), [&] { ++changes; });
    WindowPlacement placement;
    ASSERT_TRUE(services->GetWindowPlacement(HandleOf(target), placement));
    NotifyWinEvent(EVENT_OBJECT_DESTROY, target, OBJID_WINDOW, CHILDID_SELF);
    ASSERT_TRUE(PumpMessagesUntil([&] { return changes > 0; }));
    EXPECT_FALSE(services->GetWindowPlacement(HandleOf(target), placement));
    // A new watch starts afresh.
    services->WatchWindow(HandleOf(target), [&] { ++changes; });
    EXPECT_TRUE(services->GetWindowPlacement(HandleOf(target), placement));
}

// The program's own windows: no taskbar button (a tool window), no minimize or maximize box.
TEST_F(Win32Test, MarkedOwnWindowsOfferNoMinimizeAndNoTaskbarButton) {
    const HWND own = CreateTestWindow(L"Own", DefaultRect, WS_EX_APPWINDOW);
    services->MarkOwnWindow(HandleOf(own), OwnWindowRole::Dialog);
    const LONG_PTR style = GetWindowLongPtrW(own, GWL_STYLE);
    const LONG_PTR exStyle = GetWindowLongPtrW(own, GWL_EXSTYLE);
    EXPECT_EQ(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0);
    EXPECT_NE(style & WS_CAPTION, 0) << "the dialog keeps its title bar";
    EXPECT_NE(exStyle & WS_EX_TOOLWINDOW, 0);
    EXPECT_EQ(exStyle & WS_EX_APPWINDOW, 0);
}

struct SystemCase {
    const char* name;
    std::function<void(HWND)> change;
};

void PrintTo(const SystemCase& c, std::ostream* out) {
    *out << c.name;
}

const SystemCase systemCases[] = {
    {"Moved",
     [](HWND w) {
         SetWindowPos(w, nullptr, 300, 220, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
     }},
    {"Minimized", [](HWND w) { ShowWindow(w, SW_MINIMIZE); }},
};

class WatchSystemTest : public Win32Test, public ::testing::WithParamInterface<SystemCase> {};

TEST_P(WatchSystemTest, ReportsWhatTheSystemRaises) {
    if (UnderWine())
        GTEST_SKIP() << "Wine raises no win events for moves and minimizes";
    const HWND target = CreateTestWindow(L"Watched");
    ShowWindow(target, SW_SHOWNOACTIVATE);
    WaitUntilSettled(target);
    int changes = 0;
    services->WatchWindow(HandleOf(target), [&] { ++changes; });
    GetParam().change(target);
    EXPECT_TRUE(PumpMessagesUntil([&] { return changes > 0; }));
}

INSTANTIATE_TEST_SUITE_P(Table, WatchSystemTest, testing::ValuesIn(systemCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kleevo::test
