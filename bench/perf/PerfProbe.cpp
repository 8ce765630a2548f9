// kleevo-perf-probe: watches the program from outside, on its own X connection, for the
// performance script (run-all.sh). Prints one number per line, in milliseconds, so the script
// can take medians.
//
//   kleevo-perf-probe start PROGRAM [ARGS...]
//       Starts the program and prints how long it took until a window with its _NET_WM_PID
//       was listed in _NET_CLIENT_LIST and viewable (polled every millisecond); then ends it.
//   kleevo-perf-probe follow TARGET NOTE MOVES
//       Moves the window TARGET with xdotool MOVES times, each time at a random moment, and
//       polls both windows every millisecond. Per move prints "LAG SINCE_COMMAND": from the
//       moment the target was seen moved until the note was, and from the start of xdotool.

#include <xcb/xcb.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T> Reply<T> Own(T* reply) {
    return Reply<T>(reply, &std::free);
}

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Connection {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;

    Connection() {
        int screen = 0;
        c = xcb_connect(nullptr, &screen);
        if (xcb_connection_has_error(c)) {
            std::fputs("kleevo-perf-probe: cannot open the display\n", stderr);
            std::exit(1);
        }
        auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int i = 0; i < screen; ++i) {
            xcb_screen_next(&it);
        }
        root = it.data->root;
    }
    ~Connection() { xcb_disconnect(c); }

    xcb_atom_t Atom(const char* name) {
        const auto reply = Own(xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr));
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    std::vector<xcb_window_t> Cardinals(xcb_window_t window, xcb_atom_t property) {
        const auto reply = Own(xcb_get_property_reply(
            c, xcb_get_property(c, 0, window, property, XCB_ATOM_ANY, 0, 1 << 16), nullptr));
        if (!reply || reply->format != 32) {
            return {};
        }
        const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
        return {values, values + xcb_get_property_value_length(reply.get()) / 4};
    }

    // The corners of several windows in one round trip.
    std::vector<std::optional<std::pair<int, int>>> Corners(const std::vector<xcb_window_t>& ws) {
        std::vector<xcb_translate_coordinates_cookie_t> cookies;
        for (const xcb_window_t w : ws) {
            cookies.push_back(xcb_translate_coordinates(c, w, root, 0, 0));
        }
        std::vector<std::optional<std::pair<int, int>>> corners;
        for (const auto cookie : cookies) {
            const auto reply = Own(xcb_translate_coordinates_reply(c, cookie, nullptr));
            if (reply) {
                corners.emplace_back(std::pair<int, int>(reply->dst_x, reply->dst_y));
            } else {
                corners.emplace_back();
            }
        }
        return corners;
    }
};

pid_t Spawn(const std::vector<std::string>& args, bool quiet) {
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed) {
        std::fprintf(stderr, "kleevo-perf-probe: cannot start %s\n", argv[0]);
        std::exit(1);
    }
    return pid;
}

void SleepUntil(Clock::time_point when) {
    std::this_thread::sleep_until(when);
}

int StartTime(const std::vector<std::string>& program) {
    Connection x;
    const xcb_atom_t clientList = x.Atom("_NET_CLIENT_LIST");
    const xcb_atom_t wmPid = x.Atom("_NET_WM_PID");
    const Clock::time_point start = Clock::now();
    const pid_t pid = Spawn(program, false);
    std::optional<double> shown;
    for (Clock::time_point next = start; MillisecondsSince(start) < 20000 && !shown;) {
        for (const xcb_window_t window : x.Cardinals(x.root, clientList)) {
            const auto pids = x.Cardinals(window, wmPid);
            if (pids.empty() || static_cast<pid_t>(pids[0]) != pid) {
                continue;
            }
            const auto attributes = Own(xcb_get_window_attributes_reply(
                x.c, xcb_get_window_attributes(x.c, window), nullptr));
            if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE) {
                shown = MillisecondsSince(start);
                break;
            }
        }
        next += std::chrono::milliseconds(1);
        SleepUntil(next);
    }
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!shown) {
        std::fputs("kleevo-perf-probe: no viewable window within 20 s\n", stderr);
        return 1;
    }
    std::printf("%.2f\n", *shown);
    return 0;
}

int Follow(xcb_window_t target, xcb_window_t note, int moves) {
    Connection x;
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> pause(150, 650); // ms, so the timer's phase is random
    std::uniform_int_distribution<int> offset(-60, 60);
    const auto first = x.Corners({target, note});
    if (!first[0] || !first[1]) {
        std::fputs("kleevo-perf-probe: cannot read the windows\n", stderr);
        return 1;
    }
    // Moves keep the target around where it started, well inside the screen.
    const auto [homeX, homeY] = *first[0];
    for (int i = 0; i < moves; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
        const auto before = x.Corners({target, note});
        int dx = offset(random);
        int dy = offset(random);
        if (dx == 0 && dy == 0) {
            dx = 17;
        }
        const auto [tx, ty] = *before[0];
        // xdotool places the frame; where the frame is exactly does not matter here, only that
        // the target is somewhere else.
        const int toX = homeX + dx;
        const int toY = homeY + dy;
        if (toX == tx && toY == ty) {
            --i;
            continue;
        }
        const Clock::time_point command = Clock::now();
        const pid_t mover = Spawn({"xdotool", "windowmove", std::to_string(target),
                                   std::to_string(toX), std::to_string(toY)},
                                  true);
        std::optional<Clock::time_point> targetMoved;
        std::optional<Clock::time_point> noteMoved;
        for (Clock::time_point next = command; MillisecondsSince(command) < 2000 && !noteMoved;) {
            const auto now = x.Corners({target, note});
            const Clock::time_point seen = Clock::now();
            if (!targetMoved && now[0] && *now[0] != *before[0]) {
                targetMoved = seen;
            }
            if (targetMoved && now[1] && *now[1] != *before[1]) {
                noteMoved = seen;
            }
            next += std::chrono::milliseconds(1);
            SleepUntil(next);
        }
        int status = 0;
        waitpid(mover, &status, 0);
        if (!targetMoved || !noteMoved) {
            std::fprintf(stderr, "kleevo-perf-probe: move %d: %s did not move within 2 s\n", i + 1,
                         targetMoved ? "the note" : "the target");
            return 1;
        }
        std::printf("%.2f %.2f\n",
                    std::chrono::duration<double, std::milli>(*noteMoved - *targetMoved).count(),
                    std::chrono::duration<double, std::milli>(*noteMoved - command).count());
        std::fflush(stdout);
    }
    return 0;
}

int Usage() {
    std::fputs("usage: kleevo-perf-probe start PROGRAM [ARGS...]\n"
               "       kleevo-perf-probe follow TARGET NOTE MOVES\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        return Usage();
    }
    const std::string command = argv[1];
    if (command == "start") {
        return StartTime(std::vector<std::string>(argv + 2, argv + argc));
    }
    if (command == "follow" && argc == 5) {
        return Follow(static_cast<xcb_window_t>(std::strtoul(argv[2], nullptr, 0)),
                      static_cast<xcb_window_t>(std::strtoul(argv[3], nullptr, 0)),
                      std::atoi(argv[4]));
    }
    return Usage();
}
