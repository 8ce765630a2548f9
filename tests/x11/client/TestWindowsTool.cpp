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
//   kleevo-x11-windows --client-list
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
//
// --client-list stands in for the rest of what a window manager publishes, for a desktop
// without one, so that a client takes the path it takes on a real desktop: the supporting check
// window (_NET_SUPPORTING_WM_CHECK on the root and on itself, _NET_WM_NAME on it),
// _NET_SUPPORTED, and _NET_CLIENT_LIST naming, in the order they got it, the root's children
// that carry WM_STATE NormalState or IconicState, written anew as windows get it, lose it or go.
// It redirects nothing: every request still goes straight to the server, and nobody answers a
// window manager's messages, so _NET_SUPPORTED names no more than the properties above. Prints
// the check window's id once the list names every window there is, and runs until told to stop;
// refuses when a window manager's check window is there already.

#include "tests/x11/client/TestDesktop.h"

#include <poll.h>
#include <xcb/xcb_icccm.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void RequestStop(int) {
    stopRequested = 1;
}

void StopOnSignals() {
    struct sigaction action {};
    action.sa_handler = RequestStop;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

int Usage() {
    std::fputs("usage: kleevo-x11-windows [--count N] [--net-name TEXT] [--wm-name TEXT]\n"
               "                          [--wm-name-type TYPE] [--geometry WxH+X+Y]\n"
               "                          [--no-wait | --wm-state]\n"
               "                          [--state-atoms N] [--list-repeats N] [--list-junk N]\n"
               "       kleevo-x11-windows --destroy ID\n"
               "       kleevo-x11-windows --client-list\n",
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

// The client list of --client-list: the root's children that carry WM_STATE as a managed window
// (normal or iconic), in the order they were first seen with it, as a window manager lists the
// windows in the order it took them.
class ClientListKeeper {
public:
    explicit ClientListKeeper(kleevo::test::TestDesktop& desktop)
        : desktop_(desktop), c_(desktop.Connection()), wmState_(desktop.Atom("WM_STATE")),
          clientList_(desktop.Atom("_NET_CLIENT_LIST")) {}

    // Throws when a window manager runs already: two would write one list.
    void Start() {
        const auto check = desktop_.Property32(desktop_.Root(), "_NET_SUPPORTING_WM_CHECK");
        if (check.size() == 1 &&
            desktop_.Property32(check[0], "_NET_SUPPORTING_WM_CHECK") == check) {
            throw std::runtime_error("a window manager publishes the client list already");
        }
        // Selected before the children are read: a window made after the query is reported,
        // and one made before is in its reply (a window in both is asked about twice).
        const std::uint32_t rootMask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c_, desktop_.Root(), XCB_CW_EVENT_MASK, &rootMask);
        auto* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, desktop_.Root()), nullptr);
        if (tree) {
            const xcb_window_t* children = xcb_query_tree_children(tree);
            for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
                Watch(children[i]);
            }
            std::free(tree);
        }
        check_ = xcb_generate_id(c_);
        const std::uint32_t overrideRedirect = 1;
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, check_, desktop_.Root(), -100, -100, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                          XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
        const std::uint32_t self[] = {check_};
        desktop_.SetProperty32(check_, "_NET_SUPPORTING_WM_CHECK", "WINDOW", self);
        static constexpr std::string_view name = "kleevo-x11-windows";
        desktop_.SetPropertyRaw(check_, "_NET_WM_NAME", "UTF8_STRING", 8, name);
        const std::uint32_t supported[] = {desktop_.Atom("_NET_SUPPORTED"),
                                           desktop_.Atom("_NET_SUPPORTING_WM_CHECK"),
                                           desktop_.Atom("_NET_WM_NAME"), clientList_};
        desktop_.SetProperty32(desktop_.Root(), "_NET_SUPPORTED", "ATOM", supported);
        Publish();
        desktop_.SetProperty32(desktop_.Root(), "_NET_SUPPORTING_WM_CHECK", "WINDOW", self);
        Read();
    }

    // Takes every event that has come, reads what they call for and writes the list once if it
    // changed; false when the display is gone.
    bool Take() {
        xcb_generic_event_t* event = xcb_poll_for_event(c_);
        while (event) {
            do {
                Handle(*event);
                std::free(event);
            } while ((event = xcb_poll_for_queued_event(c_)));
            // The replies may bring events in with them, which the socket does not report again.
            Read();
            event = xcb_poll_for_queued_event(c_);
        }
        return !xcb_connection_has_error(c_);
    }

    xcb_window_t CheckWindow() const { return check_; }

    // A window manager that ends cleanly takes its properties with it.
    void Stop() {
        for (const char* name :
             {"_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED", "_NET_CLIENT_LIST"}) {
            desktop_.DeleteProperty(desktop_.Root(), name);
        }
    }

private:
    struct Asked {
        xcb_window_t Window;
        xcb_get_property_cookie_t Cookie;
    };

    xcb_get_property_cookie_t RequestWmState(xcb_window_t window) {
        return xcb_get_property(c_, 0, window, wmState_, wmState_, 0, 2);
    }

    void Handle(const xcb_generic_event_t& event) {
        switch (event.response_type & 0x7F) {
        case XCB_CREATE_NOTIFY: {
            const auto& created = reinterpret_cast<const xcb_create_notify_event_t&>(event);
            if (created.parent == desktop_.Root() && created.window != check_) {
                Watch(created.window);
            }
            break;
        }
        case XCB_REPARENT_NOTIFY: {
            const auto& moved = reinterpret_cast<const xcb_reparent_notify_event_t&>(event);
            if (moved.parent == desktop_.Root()) {
                Watch(moved.window);
            } else {
                Drop(moved.window);
            }
            break;
        }
        case XCB_DESTROY_NOTIFY:
            Drop(reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window);
            break;
        case XCB_PROPERTY_NOTIFY: {
            const auto& changed = reinterpret_cast<const xcb_property_notify_event_t&>(event);
            if (changed.atom == wmState_) {
                asked_.push_back({changed.window, RequestWmState(changed.window)});
            }
            break;
        }
        default: // the moves and maps of the windows, and errors about windows gone
            break;
        }
    }

    // Property changes are selected before WM_STATE is read, so a WM_STATE written at any time
    // is either in the reply or reported after it.
    void Watch(xcb_window_t window) {
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(c_, window, XCB_CW_EVENT_MASK, &mask);
        asked_.push_back({window, RequestWmState(window)});
    }

    void Drop(xcb_window_t window) {
        if (listed_.erase(window) > 0) {
            std::erase(order_, window);
            changed_ = true;
        }
    }

    void Read() {
        // Every reply is in the order asked, so a later reading of the same window wins.
        for (const Asked& a : asked_) {
            auto* reply = xcb_get_property_reply(c_, a.Cookie, nullptr);
            const bool managed =
                reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4 &&
                (*static_cast<const std::uint32_t*>(xcb_get_property_value(reply)) ==
                     XCB_ICCCM_WM_STATE_NORMAL ||
                 *static_cast<const std::uint32_t*>(xcb_get_property_value(reply)) ==
                     XCB_ICCCM_WM_STATE_ICONIC);
            std::free(reply);
            if (managed && listed_.insert(a.Window).second) {
                order_.push_back(a.Window);
                changed_ = true;
            } else if (!managed) {
                Drop(a.Window);
            }
        }
        asked_.clear();
        if (changed_) {
            Publish();
        }
        xcb_flush(c_);
    }

    void Publish() {
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, desktop_.Root(), clientList_,
                            XCB_ATOM_WINDOW, 32, static_cast<std::uint32_t>(order_.size()),
                            order_.data());
        changed_ = false;
    }

    kleevo::test::TestDesktop& desktop_;
    xcb_connection_t* c_;
    xcb_atom_t wmState_;
    xcb_atom_t clientList_;
    xcb_window_t check_ = XCB_WINDOW_NONE;
    std::vector<Asked> asked_;
    std::vector<xcb_window_t> order_;
    std::unordered_set<xcb_window_t> listed_;
    bool changed_ = false;
};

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

int PublishClientList() {
    StopOnSignals();
    try {
        kleevo::test::TestDesktop desktop;
        ClientListKeeper keeper(desktop);
        keeper.Start();
        std::printf("0x%08x\n", keeper.CheckWindow());
        std::fflush(stdout);
        pollfd display{xcb_get_file_descriptor(desktop.Connection()), POLLIN, 0};
        while (!stopRequested) {
            if (!keeper.Take()) {
                return 1; // the display is gone
            }
            poll(&display, 1, 250);
        }
        keeper.Stop();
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
    if (argc == 2 && std::string_view(argv[1]) == "--client-list") {
        return PublishClientList();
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

    StopOnSignals();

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
