#pragma once

#include "platform/WindowServices.h"
#include "platform/win32/Win32Handles.h"
#include "tests/support/PixelRectPrinter.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace kleevo::test {

// Where the test windows are created, in screen pixels: well inside the
// virtual display, away from any edge the window manager might push them off.
inline constexpr RECT DefaultRect{120, 80, 520, 380};

// Runs the thread's message loop until done() holds or the time is up; returns
// done()'s last answer. The window manager answers shows and moves
// asynchronously, and Wine applies its answers while messages are pumped.
bool PumpMessagesUntil(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = WaitDeadline());

// Pumps messages until the window's placement and rectangle have held still
// for a while: reading a window the window manager is still arranging gives a
// reading of some moment in between.
void WaitUntilSettled(HWND window);

// Creates the test's own top-level windows (hidden until a test shows them)
// and destroys them after each test. The windows belong to the test's process:
// Wine reads the placement of another process's window wrongly.
class Win32Test : public ::testing::Test {
protected:
    ~Win32Test() override;

    HWND CreateTestWindow(const std::wstring& title = L"Kleevo test window",
                          RECT rect = DefaultRect, DWORD exStyle = 0);
    // Destroys one of them now, leaving its handle to name no window.
    void DestroyTestWindow(HWND window);
    static WindowHandle HandleOf(HWND window) { return win32::ToWindowHandle(window); }

    std::unique_ptr<WindowServices> services = CreateWindowServices();

private:
    std::vector<HWND> windows_;
};

// A window of another process, and a topmost pop-up of that process when asked for: the
// program of tests/win32/OtherProgram.cpp, beside the tests' own executable. Ended with the
// object. Window() is null when it could not be started.
class OtherProgram {
public:
    explicit OtherProgram(RECT window, std::optional<RECT> popup = std::nullopt);
    ~OtherProgram();
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    HWND Window() const { return window_; }
    HWND Popup() const { return popup_; }

private:
    PROCESS_INFORMATION process_{};
    HWND window_ = nullptr;
    HWND popup_ = nullptr;
};

// Whether upper stands above lower in the window order.
bool StandsAbove(HWND upper, HWND lower);

} // namespace kleevo::test
