#include "tests/win32/TestWindows.h"

#include "tests/support/Wait.h"

#include <cstdio>
#include <string>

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
    const auto pump = [] {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    };
    pump();
    return WaitUntil(done, limit, [&] {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        pump();
    });
}

void WaitUntilSettled(HWND window) {
    // Still means unchanged over several polls some 20 ms apart: a maximize goes
    // through several steps, and two equal readings can fall between two of them.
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

namespace {

std::wstring Beside(const wchar_t* name) {
    std::wstring path(MAX_PATH, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), MAX_PATH);
    path.resize(length);
    return path.substr(0, path.find_last_of(L"\\/") + 1) + name;
}

std::wstring Numbers(const RECT& r) {
    return std::to_wstring(r.left) + L" " + std::to_wstring(r.top) + L" " +
           std::to_wstring(r.right) + L" " + std::to_wstring(r.bottom);
}

} // namespace

OtherProgram::OtherProgram(RECT window, std::optional<RECT> popup) {
    wchar_t folder[MAX_PATH];
    wchar_t ready[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    GetTempFileNameW(folder, L"kot", 0, ready);
    DeleteFileW(ready);
    std::wstring command =
        L"\"" + Beside(L"wine_other_program.exe") + L"\" \"" + ready + L"\" 120 " + Numbers(window);
    if (popup)
        command += L" " + Numbers(*popup);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process_)) {
        ADD_FAILURE() << "cannot start wine_other_program.exe: error " << GetLastError();
        return;
    }
    std::string text;
    const bool written = PumpMessagesUntil([&] {
        const HANDLE file =
            CreateFileW(ready, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return false;
        char buffer[64]{};
        DWORD read = 0;
        ReadFile(file, buffer, sizeof(buffer) - 1, &read, nullptr);
        CloseHandle(file);
        text.assign(buffer, read);
        return text.find('\n') != std::string::npos;
    });
    DeleteFileW(ready);
    if (!written) {
        ADD_FAILURE() << "wine_other_program.exe never showed its windows";
        return;
    }
    long long w = 0, p = 0;
    std::sscanf(text.c_str(), "%lld %lld", &w, &p);
    window_ = reinterpret_cast<HWND>(static_cast<INT_PTR>(w));
    popup_ = reinterpret_cast<HWND>(static_cast<INT_PTR>(p));
    WaitUntilSettled(window_);
}

OtherProgram::~OtherProgram() {
    if (!process_.hProcess)
        return;
    TerminateProcess(process_.hProcess, 0);
    WaitForSingleObject(process_.hProcess, static_cast<DWORD>(WaitDeadline().count()));
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
}

bool StandsAbove(HWND upper, HWND lower) {
    for (HWND above = GetWindow(lower, GW_HWNDPREV); above; above = GetWindow(above, GW_HWNDPREV)) {
        if (above == upper)
            return true;
    }
    return false;
}

} // namespace kleevo::test
