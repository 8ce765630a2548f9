// Another program for the Win32 tests: a window of a process that is not the test's, and,
// asked for, a pop-up of its own over a given rectangle, topmost as a menu or a tooltip is.
//
//   wine_other_program READY_FILE LIFETIME_SECONDS LEFT TOP RIGHT BOTTOM [POPUP_L T R B]
//
// Writes the handles of its windows (the window, then the pop-up or 0) into READY_FILE once they
// are shown, and lives until it is ended or its lifetime is over.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>

namespace {

RECT RectFrom(wchar_t** argv) {
    return {std::wcstol(argv[0], nullptr, 10), std::wcstol(argv[1], nullptr, 10),
            std::wcstol(argv[2], nullptr, 10), std::wcstol(argv[3], nullptr, 10)};
}

HWND Make(const wchar_t* title, DWORD style, DWORD exStyle, const RECT& r) {
    return CreateWindowExW(exStyle, L"STATIC", title, style, r.left, r.top, r.right - r.left,
                           r.bottom - r.top, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 7 && argc != 11) {
        std::fputs("usage: wine_other_program READY_FILE LIFETIME_SECONDS L T R B [L T R B]\n",
                   stderr);
        return 2;
    }
    const HWND window = Make(L"Other program", WS_OVERLAPPEDWINDOW, 0, RectFrom(argv + 3));
    if (!window)
        return 1;
    ShowWindow(window, SW_SHOWNORMAL);
    HWND popup = nullptr;
    if (argc == 11) {
        popup = Make(L"Other program's menu", WS_POPUP | WS_BORDER,
                     WS_EX_TOPMOST | WS_EX_TOOLWINDOW, RectFrom(argv + 7));
        if (!popup)
            return 1;
        ShowWindow(popup, SW_SHOWNOACTIVATE);
    }
    // Once the shows are handled, then the handles for the test.
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&message);
    const HANDLE ready = CreateFileW(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (ready == INVALID_HANDLE_VALUE)
        return 1;
    char handles[64];
    const int length = std::snprintf(handles, sizeof(handles), "%lld %lld\n",
                                     static_cast<long long>(reinterpret_cast<INT_PTR>(window)),
                                     static_cast<long long>(reinterpret_cast<INT_PTR>(popup)));
    DWORD written = 0;
    WriteFile(ready, handles, static_cast<DWORD>(length), &written, nullptr);
    CloseHandle(ready);
    SetTimer(nullptr, 0, static_cast<UINT>(std::wcstoul(argv[2], nullptr, 10) * 1000), nullptr);
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.message == WM_TIMER)
            break;
        DispatchMessageW(&message);
    }
    return 0;
}
