// Holds Wine's desktop process open while ctest runs the tests (see
// run-wine-tests.sh). The first window of a Wine session starts that process,
// and it inherits the standard handles of whoever made the window: made here,
// with them on /dev/null, it never holds ctest's output pipe, which ctest
// would otherwise wait on until the end of the session.
#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::fputs("usage: wine_keepalive READY_FILE LIFETIME_SECONDS\n", stderr);
        return 2;
    }
    // Hidden, so it can neither cover nor take the focus from a test's window.
    if (!CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                         GetModuleHandleW(nullptr), nullptr))
        return 1;
    // The desktop process is up once the window exists: the caller may go on.
    const HANDLE ready = CreateFileW(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (ready == INVALID_HANDLE_VALUE)
        return 1;
    CloseHandle(ready);
    // Lives until wineserver -k ends the session, or at most the given time, so
    // that a killed script leaves no Wine session running for ever.
    const unsigned long lifetime = std::wcstoul(argv[2], nullptr, 10);
    SetTimer(nullptr, 0, static_cast<UINT>(lifetime * 1000), nullptr);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.message == WM_TIMER)
            break;
        DispatchMessageW(&message);
    }
    return 0;
}
