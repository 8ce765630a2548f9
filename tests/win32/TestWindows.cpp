#include "tests/win32/TestWindows.h"

namespace kleevo::test {

namespace {

const wchar_t* TestWindowClass() {
    static const ATOM atom = [] {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.lpszClassName = L"KleevoTestWindow";
        return RegisterClassW(&windowClass);
    }();
    return MAKEINTATOM(atom);
}

struct WindowReading {
    WINDOWPLACEMENT placement{};
    RECT rect{};
    bool operator==(const WindowReading& other) const {
        return placement.showCmd == other.placement.showCmd &&
               EqualRect(&placement.rcNormalPosition, &other.placement.rcNormalPosition) &&
               EqualRect(&rect, &other.rect);
    }
};

WindowReading Read(HWND window) {
    WindowReading reading;
    reading.placement.length = sizeof(reading.placement);
    GetWindowPlacement(window, &reading.placement);
    GetWindowRect(window, &reading.rect);
    return reading;
}

} // namespace

bool PumpMessagesUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

void WaitUntilSettled(HWND window) {
    // Still means unchanged over several polls some 20 ms apart; a single equal
    // pair of readings was seen to come in the middle of a maximize.
    WindowReading last = Read(window);
    int stillPolls = 0;
    auto next = std::chrono::steady_clock::now();
    PumpMessagesUntil([&] {
        if (std::chrono::steady_clock::now() < next)
            return false;
        next += std::chrono::milliseconds(20);
        const WindowReading now = Read(window);
        stillPolls = now == last ? stillPolls + 1 : 0;
        last = now;
        return stillPolls >= 5;
    });
}

Win32Test::~Win32Test() {
    for (HWND window : windows_)
        DestroyWindow(window);
}

HWND Win32Test::CreateTestWindow(const std::wstring& title, RECT rect, DWORD exStyle) {
    const HWND window =
        CreateWindowExW(exStyle, TestWindowClass(), title.c_str(), WS_OVERLAPPEDWINDOW, rect.left,
                        rect.top, rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr,
                        GetModuleHandleW(nullptr), nullptr);
    EXPECT_NE(window, nullptr) << "CreateWindowExW failed with error " << GetLastError();
    windows_.push_back(window);
    return window;
}

void Win32Test::DestroyTestWindow(HWND window) {
    ASSERT_TRUE(DestroyWindow(window));
    std::erase(windows_, window);
}

} // namespace kleevo::test
