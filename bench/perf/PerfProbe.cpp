// kleevo-perf-probe: watches the program from outside, on its own X connection, for the
// performance script (run-all.sh). Prints one number per line, in milliseconds, so the script
// can take medians.
//
//   kleevo-perf-probe start PROGRAM [ARGS...]
//       Starts the program and prints how long it took until a window with its _NET_WM_PID
//       was listed in _NET_CLIENT_LIST and viewable (polled every millisecond); then ends it.
//   kleevo-perf-probe paint PROGRAM [ARGS...]
//       Starts the program and, once its window is viewable, reads the window's pixels every
//       millisecond for 1.5 s. Prints "VIEWABLE LAST_CHANGE CHANGES": when it became viewable,
//       when its contents last changed, and how many different pictures it showed; then ends it.
//   kleevo-perf-probe lag MOVES TARGET FOLLOWER [TARGET FOLLOWER...]
//       Each round moves each TARGET in turn with _NET_MOVERESIZE_WINDOW (with no window manager
//       running that names it supported, by a configure request of its own), at random moments,
//       while the others rest, and watches the frames (the root's children) on one connection.
//       Prints one line a round, one figure a pair: the time from the ConfigureNotify of the
//       target's frame until that of its follower's frame, in the order the probe receives them;
//       "-" for a move not followed within 2 s.
//   kleevo-perf-probe wait viewable|hidden WINDOW SECONDS
//       Returns once the window is viewable (or, with hidden, is not or is gone, and no window
//       manager has it any longer), polled every millisecond on one connection; status 1 if
//       that did not happen within SECONDS.

#include "tests/x11/client/ToolDisplay.h"

#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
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
        const kleevo::test::ToolDisplay display =
            kleevo::test::OpenToolDisplay("kleevo-perf-probe");
        c = display.Connection;
        root = display.Screen->root;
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

// The window's ancestor just below the root: what the window manager moves.
xcb_window_t FrameOf(Connection& x, xcb_window_t window) {
    for (;;) {
        const auto tree = Own(xcb_query_tree_reply(x.c, xcb_query_tree(x.c, window), nullptr));
        if (!tree || tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE) {
            return window;
        }
        window = tree->parent;
    }
}

std::optional<xcb_window_t> ViewableWindowOf(Connection& x, xcb_atom_t clientList, xcb_atom_t wmPid,
                                             pid_t pid) {
    for (const xcb_window_t window : x.Cardinals(x.root, clientList)) {
        const auto pids = x.Cardinals(window, wmPid);
        if (pids.empty() || static_cast<pid_t>(pids[0]) != pid) {
            continue;
        }
        const auto attributes = Own(
            xcb_get_window_attributes_reply(x.c, xcb_get_window_attributes(x.c, window), nullptr));
        if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE) {
            return window;
        }
    }
    return std::nullopt;
}

int Paint(const std::vector<std::string>& program) {
    Connection x;
    const xcb_atom_t clientList = x.Atom("_NET_CLIENT_LIST");
    const xcb_atom_t wmPid = x.Atom("_NET_WM_PID");
    const Clock::time_point start = Clock::now();
    const pid_t pid = Spawn(program, false);
    std::optional<xcb_window_t> window;
    double viewable = 0;
    for (Clock::time_point next = start; MillisecondsSince(start) < 20000 && !window;) {
        window = ViewableWindowOf(x, clientList, wmPid, pid);
        viewable = MillisecondsSince(start);
        next += std::chrono::milliseconds(1);
        SleepUntil(next);
    }
    double lastChange = viewable;
    int pictures = 0;
    if (window) {
        std::vector<std::uint8_t> last;
        const Clock::time_point shown = Clock::now();
        for (Clock::time_point next = shown; MillisecondsSince(shown) < 1500;) {
            const auto geometry =
                Own(xcb_get_geometry_reply(x.c, xcb_get_geometry(x.c, *window), nullptr));
            if (geometry) {
                const auto image = Own(
                    xcb_get_image_reply(x.c,
                                        xcb_get_image(x.c, XCB_IMAGE_FORMAT_Z_PIXMAP, *window, 0, 0,
                                                      geometry->width, geometry->height, ~0u),
                                        nullptr));
                if (image) {
                    const std::uint8_t* data = xcb_get_image_data(image.get());
                    std::vector<std::uint8_t> now(data,
                                                  data + xcb_get_image_data_length(image.get()));
                    if (now != last) {
                        lastChange = MillisecondsSince(start);
                        ++pictures;
                        last = std::move(now);
                    }
                }
            }
            next += std::chrono::milliseconds(1);
            SleepUntil(next);
        }
    }
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!window) {
        std::fputs("kleevo-perf-probe: no viewable window within 20 s\n", stderr);
        return 1;
    }
    std::printf("%.2f %.2f %d\n", viewable, lastChange, pictures);
    return 0;
}

struct Pair {
    xcb_window_t target, targetFrame, followerFrame;
    int homeX, homeY;
    int lastDx = 0, lastDy = 0;
};

// Moves the pair's target and waits for both frames; the lag in ms, or empty after 2 s.
std::optional<double> MoveOnce(Connection& x, xcb_atom_t moveResize, bool managed, Pair& pair,
                               std::mt19937& random) {
    std::uniform_int_distribution<int> offset(-60, 60);
    // Whatever came in meanwhile belongs to no move.
    while (xcb_generic_event_t* stale = xcb_poll_for_event(x.c)) {
        std::free(stale);
    }
    int dx = offset(random);
    int dy = offset(random);
    if (dx == pair.lastDx && dy == pair.lastDy) {
        dx = pair.lastDx + 7;
    }
    pair.lastDx = dx;
    pair.lastDy = dy;
    if (!managed) {
        const std::uint32_t at[] = {static_cast<std::uint32_t>(pair.homeX + dx),
                                    static_cast<std::uint32_t>(pair.homeY + dy)};
        xcb_configure_window(x.c, pair.target, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, at);
    }
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = pair.target;
    message.type = moveResize;
    // North-west gravity, x and y given, from a pager.
    message.data.data32[0] = 1u | (1u << 8) | (1u << 9) | (2u << 12);
    message.data.data32[1] = static_cast<std::uint32_t>(pair.homeX + dx);
    message.data.data32[2] = static_cast<std::uint32_t>(pair.homeY + dy);
    if (managed) {
        xcb_send_event(x.c, 0, x.root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
    }
    xcb_flush(x.c);
    const Clock::time_point sent = Clock::now();
    std::optional<Clock::time_point> targetMoved, followed;
    while (MillisecondsSince(sent) < 2000 && !followed) {
        xcb_generic_event_t* event = xcb_poll_for_event(x.c);
        if (!event) {
            // Woken by the socket, not by a timer: a sleep, with the kernel's slack, would take
            // both frames' events in one read whenever the follower answers within it, and a
            // follower at the server's pace does. A sleeper woken also comes before a busy
            // loop on a loaded machine.
            pollfd socket{xcb_get_file_descriptor(x.c), POLLIN, 0};
            poll(&socket, 1, 10);
            continue;
        }
        const Clock::time_point seen = Clock::now();
        if ((event->response_type & 0x7f) == XCB_CONFIGURE_NOTIFY) {
            const auto* e = reinterpret_cast<xcb_configure_notify_event_t*>(event);
            if (e->window == pair.targetFrame && !targetMoved) {
                targetMoved = seen;
            } else if (targetMoved && e->window == pair.followerFrame) {
                followed = seen;
            }
        }
        std::free(event);
    }
    if (!followed) {
        return std::nullopt;
    }
    return std::chrono::duration<double, std::milli>(*followed - *targetMoved).count();
}

int Lag(int moves, const std::vector<std::pair<xcb_window_t, xcb_window_t>>& pairs) {
    Connection x;
    const xcb_atom_t moveResize = x.Atom("_NET_MOVERESIZE_WINDOW");
    // A running window manager names a check window on the root that names itself; one that
    // has ended may leave the root's property behind. Only one that says it carries out the
    // message is asked: a desktop without a window manager may publish its client list all the
    // same (kleevo-x11-windows --client-list), and nobody there would move the window.
    const xcb_atom_t check = x.Atom("_NET_SUPPORTING_WM_CHECK");
    const auto checkWindow = x.Cardinals(x.root, check);
    const auto supported = x.Cardinals(x.root, x.Atom("_NET_SUPPORTED"));
    const bool managed =
        !checkWindow.empty() && x.Cardinals(checkWindow[0], check) == checkWindow &&
        std::find(supported.begin(), supported.end(), moveResize) != supported.end();
    std::vector<Pair> watched;
    for (const auto& [target, follower] : pairs) {
        const auto client = Own(xcb_translate_coordinates_reply(
            x.c, xcb_translate_coordinates(x.c, target, x.root, 0, 0), nullptr));
        if (!client) {
            std::fputs("kleevo-perf-probe: cannot read a target\n", stderr);
            return 1;
        }
        watched.push_back(
            {target, FrameOf(x, target), FrameOf(x, follower), client->dst_x, client->dst_y});
    }
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x.c, x.root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x.c);
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> pause(100, 300); // ms, so the timer's phase is random
    for (int i = 0; i < moves; ++i) {
        for (std::size_t p = 0; p < watched.size(); ++p) {
            std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
            // A move that nobody followed within 2 s is written as "-" and counted apart.
            const auto lag = MoveOnce(x, moveResize, managed, watched[p], random);
            if (lag) {
                std::printf("%s%.3f", p ? " " : "", *lag);
            } else {
                std::printf("%s-", p ? " " : "");
            }
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    return 0;
}

// Whether no window manager has the window: no WM_STATE, or a Withdrawn one.
bool Withdrawn(Connection& x, xcb_window_t window) {
    const xcb_atom_t wmState = x.Atom("WM_STATE");
    const auto reply = Own(xcb_get_property_reply(
        x.c, xcb_get_property(x.c, 0, window, wmState, wmState, 0, 2), nullptr));
    if (!reply || xcb_get_property_value_length(reply.get()) < 4) {
        return true;
    }
    return *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get())) == 0;
}

int WaitFor(bool viewable, xcb_window_t window, double seconds) {
    Connection x;
    const Clock::time_point start = Clock::now();
    for (;;) {
        const auto attributes = Own(
            xcb_get_window_attributes_reply(x.c, xcb_get_window_attributes(x.c, window), nullptr));
        const bool isViewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        // Hidden means the window manager is done with the window too: until it takes in the
        // withdrawal, its frame stays on the screen where the dialog was, and a click there
        // (the star, under the dialog) reaches the frame, not the note.
        if (isViewable == viewable && (viewable || Withdrawn(x, window))) {
            return 0;
        }
        if (xcb_connection_has_error(x.c) || MillisecondsSince(start) > seconds * 1000) {
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

int Usage() {
    std::fputs("usage: kleevo-perf-probe start PROGRAM [ARGS...]\n"
               "       kleevo-perf-probe paint PROGRAM [ARGS...]\n"
               "       kleevo-perf-probe lag MOVES TARGET FOLLOWER [TARGET FOLLOWER...]\n"
               "       kleevo-perf-probe wait viewable|hidden WINDOW SECONDS\n",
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
    if (command == "paint") {
        return Paint(std::vector<std::string>(argv + 2, argv + argc));
    }
    if (command == "lag" && argc >= 5 && argc % 2 == 1) {
        std::vector<std::pair<xcb_window_t, xcb_window_t>> pairs;
        for (int i = 3; i + 1 < argc; i += 2) {
            pairs.emplace_back(static_cast<xcb_window_t>(std::strtoul(argv[i], nullptr, 0)),
                               static_cast<xcb_window_t>(std::strtoul(argv[i + 1], nullptr, 0)));
        }
        return Lag(std::atoi(argv[2]), pairs);
    }
    if (command == "wait" && argc == 5 &&
        (std::string_view(argv[2]) == "viewable" || std::string_view(argv[2]) == "hidden")) {
        return WaitFor(std::string_view(argv[2]) == "viewable",
                       static_cast<xcb_window_t>(std::strtoul(argv[3], nullptr, 0)),
                       std::atof(argv[4]));
    }
    return Usage();
}
