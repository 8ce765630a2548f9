#include "tests/support/DesktopFixture.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace kleevo::test {

std::string RunCommand(const std::string& commandLine) {
    std::string output;
    std::FILE* pipe = popen((commandLine + " 2>&1").c_str(), "r");
    if (!pipe) {
        return output;
    }
    std::array<char, 4096> buffer;
    while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) {
        output.append(buffer.data(), n);
    }
    pclose(pipe);
    return output;
}

std::string Hex(xcb_window_t window) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", window);
    return text;
}

std::optional<PixelRect> XwininfoRect(xcb_window_t window) {
    std::istringstream lines(RunCommand("xwininfo -id " + Hex(window)));
    std::optional<int> x, y, width, height, border;
    for (std::string line; std::getline(lines, line);) {
        const auto value = [&line](std::string_view label, std::optional<int>& into) {
            if (const auto at = line.find(label); at != std::string::npos) {
                into = std::atoi(line.c_str() + at + label.size());
            }
        };
        value("Absolute upper-left X:", x);
        value("Absolute upper-left Y:", y);
        value("Width:", width);
        value("Height:", height);
        value("Border width:", border);
    }
    if (!x || !y || !width || !height || !border) {
        return std::nullopt;
    }
    // xwininfo's corner is outside the X border, its size inside it.
    return PixelRect{*x, *y, *x + *width + 2 * *border, *y + *height + 2 * *border};
}

std::vector<WindowHandle> ListWindows(WindowServices& services) {
    std::vector<WindowHandle> windows;
    services.EnumWindows([&](WindowHandle window) {
        windows.push_back(window);
        return true;
    });
    return windows;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::map<std::string, std::string>& environment,
                           const std::string& logPath) {
    std::vector<std::string> envStrings;
    for (char** variable = environ; *variable; ++variable) {
        const std::string_view entry(*variable);
        if (!environment.contains(std::string(entry.substr(0, entry.find('='))))) {
            envStrings.emplace_back(entry);
        }
    }
    for (const auto& [name, value] : environment) {
        envStrings.push_back(name + "=" + value);
    }
    std::vector<char*> envp;
    for (auto& entry : envStrings) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    std::vector<std::string> args(argv);
    std::vector<char*> argp;
    for (auto& arg : args) {
        argp.push_back(arg.data());
    }
    argp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const int failed = posix_spawnp(&pid_, argp[0], &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed) {
        pid_ = -1;
        throw std::runtime_error("cannot start " + argv[0]);
    }
}

ChildProcess::~ChildProcess() {
    End(SIGTERM);
}

void ChildProcess::End(int signal) {
    if (pid_ <= 0) {
        return;
    }
    kill(pid_, signal);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

namespace {

std::string MakeTempDir() {
    std::string path = (std::filesystem::temp_directory_path() / "kleevo-openbox.XXXXXX").string();
    if (!mkdtemp(path.data())) {
        throw std::runtime_error("cannot make a temp dir");
    }
    return path;
}

} // namespace

Openbox::Openbox()
    : dir_(MakeTempDir()),
      // openbox names its check window before it can manage windows; it runs the --startup
      // command once it can.
      process_({"openbox", "--startup", "touch '" + dir_ + "/ready'"},
               {{"XDG_CONFIG_HOME", dir_ + "/config"}, {"XDG_CACHE_HOME", dir_ + "/cache"}},
               dir_ + "/openbox.log") {
    TestDesktop desktop;
    const auto ready = [&] {
        return std::filesystem::exists(dir_ + "/ready") && WindowManagerRuns(desktop);
    };
    if (!WaitUntil(ready)) {
        throw std::runtime_error("openbox did not come up");
    }
}

Openbox::~Openbox() {
    process_.End(SIGTERM);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

bool WindowManagerRuns(TestDesktop& desktop) {
    const auto check = desktop.Property32(desktop.Root(), "_NET_SUPPORTING_WM_CHECK");
    if (check.size() != 1) {
        return false;
    }
    const auto self = desktop.Property32(check[0], "_NET_SUPPORTING_WM_CHECK");
    return self.size() == 1 && self[0] == check[0];
}

StderrCapture::StderrCapture() {
    std::fflush(stderr);
    file_ = std::tmpfile();
    saved_ = dup(2);
    if (!file_ || saved_ < 0) {
        throw std::runtime_error("cannot capture stderr");
    }
    dup2(fileno(file_), 2);
}

StderrCapture::~StderrCapture() {
    Stop();
}

std::string StderrCapture::Stop() {
    std::string text;
    if (!file_) {
        return text;
    }
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
    std::rewind(file_);
    std::array<char, 4096> buffer;
    while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), file_)) {
        text.append(buffer.data(), n);
    }
    std::fclose(file_);
    file_ = nullptr;
    return text;
}

EnvironmentOverride::EnvironmentOverride(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) {
        saved_ = old;
    }
    if (value) {
        setenv(name, value, 1);
    } else {
        unsetenv(name);
    }
}

EnvironmentOverride::~EnvironmentOverride() {
    if (saved_) {
        setenv(name_.c_str(), saved_->c_str(), 1);
    } else {
        unsetenv(name_.c_str());
    }
}

void DesktopTest::SetUp() {
    ASSERT_TRUE(WindowManagerRuns(desktop_))
        << "no window manager runs on " << std::getenv("DISPLAY")
        << "; run under tests/support/with-xsession.sh";
}

xcb_window_t DesktopTest::Open(const WindowSpec& wanted) {
    const xcb_window_t window = desktop_.Create(wanted);
    if (!desktop_.WaitManaged(std::span(&window, 1))) {
        throw std::runtime_error("the window manager did not take window " + Hex(window));
    }
    return window;
}

std::vector<xcb_window_t> DesktopTest::OpenMany(int count, std::string_view titlePrefix) {
    std::vector<xcb_window_t> windows;
    for (int i = 1; i <= count; ++i) {
        windows.push_back(
            desktop_.Create({.NetWmName = std::string(titlePrefix) + " " + std::to_string(i)}));
    }
    if (!desktop_.WaitManaged(windows)) {
        throw std::runtime_error("the window manager did not take the windows");
    }
    return windows;
}

} // namespace kleevo::test
