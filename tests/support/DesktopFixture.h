#pragma once

#include "platform/x11/X11WindowServices.h"
#include "tests/support/PixelRectPrinter.h"
#include "tests/support/Wait.h"
#include "tests/x11/client/TestDesktop.h"

#include <gtest/gtest.h>

#include <sys/types.h>

#include <cstdio>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace kleevo {

namespace test {

// Runs a shell command line and returns what it printed, stderr included.
std::string RunCommand(const std::string& commandLine);

// A window id the way xdotool, wmctrl, xprop and xwininfo take it.
std::string Hex(xcb_window_t window);

// The window's outer rectangle on screen (X border included) as xwininfo reports it: the
// reference the services' rectangles are held to. Empty when xwininfo cannot read the window.
std::optional<PixelRect> XwininfoRect(xcb_window_t window);

// Every handle one EnumWindows call visits, in order.
std::vector<WindowHandle> ListWindows(WindowServices& services);

// A program the test starts and ends by its PID; its output goes to logPath (or nowhere).
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& argv,
                 const std::map<std::string, std::string>& environment = {},
                 const std::string& logPath = "/dev/null");
    ~ChildProcess();

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Pid() const { return pid_; }
    // Sends the signal and waits for the process to end.
    void End(int signal);

private:
    pid_t pid_ = -1;
};

// An openbox of the test's own, with its config and cache in a temp dir. Construction returns
// once it runs the desktop (_NET_SUPPORTING_WM_CHECK names a live window).
class Openbox {
public:
    Openbox();
    ~Openbox();
    void End(int signal) { process_.End(signal); }
    pid_t Pid() const { return process_.Pid(); }

private:
    std::string dir_;
    ChildProcess process_;
};

// Whether an EWMH window manager runs: the root names a check window that names itself.
bool WindowManagerRuns(TestDesktop& desktop);

// Everything written to file descriptor 2 while it lives, whoever writes it.
class StderrCapture {
public:
    StderrCapture();
    ~StderrCapture();
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // Puts stderr back and returns what was written to it.
    std::string Stop();

private:
    int saved_ = -1;
    std::FILE* file_ = nullptr;
};

// Sets (or, given null, removes) an environment variable for as long as it lives.
class EnvironmentOverride {
public:
    EnvironmentOverride(const char* name, const char* value);
    ~EnvironmentOverride();
    EnvironmentOverride(const EnvironmentOverride&) = delete;
    EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;

private:
    std::string name_;
    std::optional<std::string> saved_;
};

// Other programs' windows on the test's X display, and the services under test reading them.
class DesktopTest : public ::testing::Test {
protected:
    // Fails at once, rather than after every wait for the window manager runs out.
    void SetUp() override;

    // Made, mapped and taken by the window manager; throws if the window manager never takes it.
    xcb_window_t Open(const WindowSpec& wanted);
    std::vector<xcb_window_t> OpenMany(int count, std::string_view titlePrefix);

    TestDesktop desktop_;
    X11WindowServices services_;
};

// A session without a window manager (with-xsession.sh --no-wm); skipped where one runs.
class NoWindowManagerTest : public DesktopTest {
protected:
    void SetUp() override {
        if (WindowManagerRuns(desktop_)) {
            GTEST_SKIP() << "a window manager runs on this display; run under "
                            "with-xsession.sh --no-wm";
        }
    }
    void TearDown() override {
        if (IsSkipped()) {
            return; // the root's properties belong to the window manager that runs
        }
        // What a dead window manager or a test left on the root must not reach the next test.
        desktop_.DeleteProperty(desktop_.Root(), "_NET_SUPPORTING_WM_CHECK");
        desktop_.DeleteProperty(desktop_.Root(), "_NET_CLIENT_LIST");
    }
};

} // namespace test
} // namespace kleevo
