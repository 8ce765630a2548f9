// kleevo-x11-windows: puts titled top-level windows on the X display and keeps them there until
// it is told to stop (SIGTERM, SIGINT, SIGHUP) or the display goes away. For scripts and
// end-to-end tests that need other programs' windows without depending on a real program's
// start-up time.
//
//   kleevo-x11-windows [--count N] [--net-name TEXT] [--wm-name TEXT]
//                      [--wm-name-type STRING|UTF8_STRING|COMPOUND_TEXT] [--geometry WxH+X+Y]
//                      [--no-wait | --wm-state]
//                      [--state-atoms N] [--list-repeats N] [--list-junk N]
//   kleevo-x11-windows --destroy ID
//
// The last three make a hostile desktop: each window gets a _NET_WM_STATE of N atoms, and the
// root's client list, whenever the window manager writes it, is written again with each of our
// windows named N times more and N ids after it that name no window.
//
// --destroy acts as a hostile client would: it destroys another program's window (ID as
// 0x... or decimal) and returns once the server has done it.
//
// In TEXT, "{n}" becomes the window's number (1 to N) and "\xHH" a raw byte, so invalid UTF-8
// can be written too. With neither name given, windows get _NET_WM_NAME "kleevo test window {n}".
// Once the window manager has taken every window (unless --no-wait, for a desktop without one),
// their ids are printed one per line (0x...), and then the program waits.
//
// --wm-state stands in for a window manager on a desktop without one: each window gets WM_STATE
// NormalState, as a window manager gives the windows it manages, which is how a client finds the
// top-level windows there. Nothing is waited for.

#include "tests/x11/client/TestDesktop.h"

#include <poll.h>
#include <xcb/xcb_icccm.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void RequestStop(int) {
    stopRequested = 1;
}

int Usage() {
    std::fputs("usage: kleevo-x11-windows [--count N] [--net-name TEXT] [--wm-name TEXT]\n"
               "                          [--wm-name-type TYPE] [--geometry WxH+X+Y]\n"
               "                          [--no-wait | --wm-state]\n"
               "                          [--state-atoms N] [--list-repeats N] [--list-junk N]\n"
               "       kleevo-x11-windows --destroy ID\n",
               stderr);
    return 2;
}

std::string Expand(std::string_view text, int number) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.substr(i).starts_with("{n}")) {
            out += std::to_string(number);
            i += 2;
        } else if (text.substr(i).starts_with("\\x") && i + 3 < text.size() &&
                   std::isxdigit(static_cast<unsigned char>(text[i + 2])) &&
                   std::isxdigit(static_cast<unsigned char>(text[i + 3]))) {
            out += static_cast<char>(std::stoi(std::string(text.substr(i + 2, 2)), nullptr, 16));
            i += 3;
        } else if (text.substr(i).starts_with("\\\\")) {
            out += '\\';
            i += 1;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

int Destroy(const char* id) {
    char* end = nullptr;
    const unsigned long window = std::strtoul(id, &end, 0);
    if (!end || *end != '\0' || window == 0) {
        return Usage();
    }
    try {
        kleevo::test::TestDesktop desktop;
        desktop.Destroy(static_cast<xcb_window_t>(window));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kleevo-x11-windows: %s\n", error.what());
        return 1;
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 3 && std::string_view(argv[1]) == "--destroy") {
        return Destroy(argv[2]);
    }
    int count = 1;
    std::optional<std::string> netName;
    std::optional<std::string> wmName;
    std::string wmNameType = "STRING";
    kleevo::test::WindowSpec geometry;
    bool wait = true;
    bool wmState = false;
    long stateAtoms = 0;
    long listRepeats = 0;
    long listJunk = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--count" && hasValue) {
            count = std::atoi(argv[++i]);
        } else if (arg == "--net-name" && hasValue) {
            netName = argv[++i];
        } else if (arg == "--wm-name" && hasValue) {
            wmName = argv[++i];
        } else if (arg == "--wm-name-type" && hasValue) {
            wmNameType = argv[++i];
        } else if (arg == "--geometry" && hasValue) {
            if (std::sscanf(argv[++i], "%dx%d+%d+%d", &geometry.Width, &geometry.Height,
                            &geometry.X, &geometry.Y) != 4) {
                return Usage();
            }
        } else if (arg == "--state-atoms" && hasValue) {
            stateAtoms = std::atol(argv[++i]);
        } else if (arg == "--list-repeats" && hasValue) {
            listRepeats = std::atol(argv[++i]);
        } else if (arg == "--list-junk" && hasValue) {
            listJunk = std::atol(argv[++i]);
        } else if (arg == "--no-wait") {
            wait = false;
        } else if (arg == "--wm-state") {
            wmState = true;
            wait = false;
        } else {
            return Usage();
        }
    }
    if (count < 1) {
        return Usage();
    }
    if (!netName && !wmName) {
        netName = "kleevo test window {n}";
    }

    struct sigaction action {};
    action.sa_handler = RequestStop;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);

    try {
        kleevo::test::TestDesktop desktop;
        std::vector<xcb_window_t> windows;
        for (int n = 1; n <= count; ++n) {
            kleevo::test::WindowSpec wanted = geometry;
            if (netName) {
                wanted.NetWmName = Expand(*netName, n);
            }
            if (wmName) {
                wanted.WmName = Expand(*wmName, n);
            }
            wanted.WmNameType = wmNameType;
            windows.push_back(desktop.Create(wanted));
            if (wmState) {
                desktop.SetWmState(windows.back(), XCB_ICCCM_WM_STATE_NORMAL);
            }
        }
        if (wait) {
            // In short slices, so that a signal still ends us while we wait.
            const auto deadline = std::chrono::steady_clock::now() + kleevo::test::WaitDeadline();
            bool managed = false;
            while (!managed && !stopRequested && !xcb_connection_has_error(desktop.Connection()) &&
                   std::chrono::steady_clock::now() < deadline) {
                managed = desktop.WaitManaged(windows, std::chrono::milliseconds(200));
            }
            if (stopRequested) {
                return 0;
            }
            if (!managed) {
                std::fputs("kleevo-x11-windows: the window manager did not take the windows\n",
                           stderr);
                return 1;
            }
        }
        desktop.Sync();
        for (const xcb_window_t window : windows) {
            std::printf("0x%08x\n", window);
        }
        std::fflush(stdout);

        if (stateAtoms > 0) {
            std::vector<std::uint32_t> state(static_cast<std::size_t>(stateAtoms),
                                             desktop.Atom("_NET_WM_STATE_STICKY"));
            for (const xcb_window_t window : windows) {
                desktop.SetProperty32(window, "_NET_WM_STATE", "ATOM", state);
            }
        }
        const bool hostileList = listRepeats > 0 || listJunk > 0;
        const xcb_atom_t clientList = desktop.Atom("_NET_CLIENT_LIST");
        std::size_t written = 0;
        const auto writeHostileList = [&] {
            std::vector<std::uint32_t> list = desktop.ClientList();
            if (list.size() == written) {
                return; // ours still
            }
            for (long r = 0; r < listRepeats; ++r) {
                list.insert(list.end(), windows.begin(), windows.end());
            }
            for (long j = 0; j < listJunk; ++j) {
                list.push_back(0x1F000000u + static_cast<std::uint32_t>(j));
            }
            desktop.SetProperty32(desktop.Root(), "_NET_CLIENT_LIST", "WINDOW", list);
            written = list.size();
        };
        if (hostileList) {
            const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
            xcb_change_window_attributes(desktop.Connection(), desktop.Root(), XCB_CW_EVENT_MASK,
                                         &mask);
            writeHostileList();
        }

        pollfd display{xcb_get_file_descriptor(desktop.Connection()), POLLIN, 0};
        while (!stopRequested) {
            if (poll(&display, 1, 250) > 0) {
                bool listChanged = false;
                while (xcb_generic_event_t* event = xcb_poll_for_event(desktop.Connection())) {
                    if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY &&
                        reinterpret_cast<xcb_property_notify_event_t*>(event)->atom == clientList) {
                        listChanged = true;
                    }
                    std::free(event);
                }
                if (hostileList && listChanged) {
                    writeHostileList();
                }
                if (xcb_connection_has_error(desktop.Connection())) {
                    return 1; // the display is gone, and with it our windows
                }
            }
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kleevo-x11-windows: %s\n", error.what());
        return 1;
    }
    return 0;
}
