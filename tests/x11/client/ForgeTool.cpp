// kleevo-x11-forge: a hostile client that sends made-up events (SendEvent) to other programs'
// windows, as any X client may. For the tests and benchmarks of what such events do to the note.
//
//   kleevo-x11-forge destroy WINDOW [--to-creator]
//       one DestroyNotify naming WINDOW, sent to the frame that holds it (or only to the program
//       that made WINDOW)
//   kleevo-x11-forge protocols WINDOW COUNT
//       COUNT ClientMessages of type WM_PROTOCOLS naming a protocol nobody knows
//   kleevo-x11-forge messages WINDOW COUNT
//       COUNT ClientMessages of assorted types: unknown ones, drag and drop from a window that
//       does not exist, pings, sync requests, state requests
//   kleevo-x11-forge selections WINDOW COUNT
//       COUNT SelectionRequest events of assorted selections and targets, from a requestor that
//       does not exist, to WINDOW (the owner of a program's selections)
//   kleevo-x11-forge configure WINDOW RATE SECONDS
//       RATE made-up ConfigureNotify events a second (far away, one pixel large), sent to WINDOW
//       and its frame, for SECONDS
//   kleevo-x11-forge state WINDOW RATE SECONDS
//       RATE rewrites of WINDOW's _NET_WM_STATE a second (with the value it has), for SECONDS
//
// WINDOW in decimal or 0x hex. Prints how many events or writes it made; returns once the
// server has taken them all.

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

int Usage() {
    std::fputs("usage: kleevo-x11-forge destroy WINDOW [--to-creator]\n"
               "       kleevo-x11-forge protocols|messages|selections WINDOW COUNT\n"
               "       kleevo-x11-forge configure|state WINDOW RATE SECONDS\n",
               stderr);
    return 2;
}

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    const auto cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

void Sync(xcb_connection_t* connection) {
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

// The root's child that holds the window: the window manager's frame, or the window itself.
xcb_window_t FrameOf(xcb_connection_t* connection, xcb_window_t window) {
    for (int depth = 0; depth < 16; ++depth) {
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
        if (!tree) {
            return window;
        }
        const bool top = tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE;
        const xcb_window_t parent = tree->parent;
        std::free(tree);
        if (top) {
            return window;
        }
        window = parent;
    }
    return window;
}

void Send(xcb_connection_t* connection, xcb_window_t destination, std::uint32_t mask,
          const void* event) {
    xcb_send_event(connection, 0, destination, mask, static_cast<const char*>(event));
}

xcb_client_message_event_t Message(xcb_window_t window, xcb_atom_t type,
                                   std::initializer_list<std::uint32_t> data) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    int i = 0;
    for (const std::uint32_t value : data) {
        message.data.data32[i++] = value;
    }
    return message;
}

// To the frame: every client that listens there for the ends of its children hears it, the
// window manager among them, and as openbox takes no notice the window stays managed. To the
// window with no event mask: only the program that made the window hears it. (Sent to the window
// for whoever listens, it makes openbox let the window go.)
int Destroy(xcb_connection_t* connection, xcb_window_t window, bool toCreator) {
    xcb_destroy_notify_event_t event{};
    event.response_type = XCB_DESTROY_NOTIFY;
    event.window = window;
    event.event = toCreator ? window : FrameOf(connection, window);
    Send(connection, event.event,
         toCreator ? XCB_EVENT_MASK_NO_EVENT : XCB_EVENT_MASK_STRUCTURE_NOTIFY, &event);
    Sync(connection);
    std::printf("0x%08x\n", event.event);
    return 0;
}

int Protocols(xcb_connection_t* connection, xcb_window_t window, long count) {
    const xcb_atom_t protocols = Atom(connection, "WM_PROTOCOLS");
    const xcb_atom_t unknown = Atom(connection, "KLEEVO_FORGED_PROTOCOL");
    const auto message = Message(window, protocols, {unknown, XCB_CURRENT_TIME});
    for (long i = 0; i < count; ++i) {
        Send(connection, window, XCB_EVENT_MASK_NO_EVENT, &message);
    }
    Sync(connection);
    std::printf("%ld\n", count);
    return 0;
}

int Messages(xcb_connection_t* connection, xcb_window_t window, long count) {
    // A window id that names nothing, as the source of a drag.
    constexpr std::uint32_t nobody = 0x1FFFFFF0;
    const xcb_atom_t protocols = Atom(connection, "WM_PROTOCOLS");
    std::vector<xcb_client_message_event_t> messages = {
        Message(window, Atom(connection, "KLEEVO_FORGED_MESSAGE"), {1, 2, 3, 4, 5}),
        Message(window, protocols, {Atom(connection, "WM_TAKE_FOCUS"), XCB_CURRENT_TIME}),
        Message(window, protocols, {Atom(connection, "_NET_WM_PING"), XCB_CURRENT_TIME, window}),
        Message(window, protocols, {Atom(connection, "_NET_WM_SYNC_REQUEST"), 0, 7, 0}),
        Message(window, protocols, {XCB_ATOM_NONE}),
        Message(window, protocols, {0xFFFFFFF0}),
        Message(window, Atom(connection, "XdndEnter"), {nobody, 5u << 24, 0, 0, 0}),
        Message(window, Atom(connection, "XdndPosition"), {nobody, 0, (10u << 16) | 10u, 0, 0}),
        Message(window, Atom(connection, "XdndDrop"), {nobody, 0, 0}),
        Message(window, Atom(connection, "XdndLeave"), {nobody}),
        Message(window, Atom(connection, "_NET_WM_STATE"), {1, Atom(connection, "_NET_WM_STATE_HIDDEN")}),
        Message(window, Atom(connection, "_XEMBED"), {0, 0xFFFF, 0, 0}),
    };
    for (long i = 0; i < count; ++i) {
        Send(connection, window, XCB_EVENT_MASK_NO_EVENT, &messages[i % messages.size()]);
        if (i % 1000 == 999) {
            Sync(connection);
        }
    }
    Sync(connection);
    std::printf("%ld\n", count);
    return 0;
}

int Selections(xcb_connection_t* connection, xcb_window_t window, long count) {
    const xcb_atom_t selections[] = {Atom(connection, "PRIMARY"), Atom(connection, "CLIPBOARD"),
                                     Atom(connection, "SECONDARY"),
                                     Atom(connection, "XdndSelection")};
    const xcb_atom_t targets[] = {Atom(connection, "TARGETS"), Atom(connection, "UTF8_STRING"),
                                  Atom(connection, "MULTIPLE"), Atom(connection, "TIMESTAMP"),
                                  Atom(connection, "KLEEVO_FORGED_TARGET")};
    const xcb_atom_t property = Atom(connection, "KLEEVO_FORGED_PROPERTY");
    for (long i = 0; i < count; ++i) {
        xcb_selection_request_event_t request{};
        request.response_type = XCB_SELECTION_REQUEST;
        request.owner = window;
        request.requestor = 0x1FFFFFF0;
        request.selection = selections[i % std::size(selections)];
        request.target = targets[i % std::size(targets)];
        request.property = property;
        request.time = i % 2 == 0 ? XCB_CURRENT_TIME : 1;
        Send(connection, window, XCB_EVENT_MASK_NO_EVENT, &request);
    }
    Sync(connection);
    std::printf("%ld\n", count);
    return 0;
}

// Sends what one call of write makes, rate times a second, in slices of a millisecond.
template <typename Write> long Paced(xcb_connection_t* connection, long rate, double seconds,
                                     Write write) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    long made = 0;
    for (auto now = start; now < end && !xcb_connection_has_error(connection);
         now = Clock::now()) {
        const double elapsed = std::chrono::duration<double>(now - start).count();
        const long due = static_cast<long>(elapsed * static_cast<double>(rate));
        for (; made < due; ++made) {
            write();
        }
        xcb_flush(connection);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Sync(connection);
    return made;
}

int Configure(xcb_connection_t* connection, xcb_window_t window, long rate, double seconds) {
    const xcb_window_t frame = FrameOf(connection, window);
    xcb_configure_notify_event_t event{};
    event.response_type = XCB_CONFIGURE_NOTIFY;
    event.window = window;
    event.x = -30000;
    event.y = 30000;
    event.width = 1;
    event.height = 1;
    bool toFrame = false;
    const long made = Paced(connection, rate, seconds, [&] {
        event.event = toFrame && frame != window ? frame : window;
        event.window = event.event;
        Send(connection, event.event, XCB_EVENT_MASK_STRUCTURE_NOTIFY, &event);
        toFrame = !toFrame;
    });
    std::printf("%ld\n", made);
    return 0;
}

int State(xcb_connection_t* connection, xcb_window_t window, long rate, double seconds) {
    const xcb_atom_t state = Atom(connection, "_NET_WM_STATE");
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, state, XCB_ATOM_ATOM, 0, 64), nullptr);
    std::vector<std::uint32_t> atoms;
    if (reply && reply->format == 32) {
        const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        atoms.assign(values, values + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    const long made = Paced(connection, rate, seconds, [&] {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32,
                            static_cast<std::uint32_t>(atoms.size()), atoms.data());
    });
    std::printf("%ld\n", made);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        return Usage();
    }
    const std::string_view mode = argv[1];
    char* end = nullptr;
    const auto window = static_cast<xcb_window_t>(std::strtoul(argv[2], &end, 0));
    if (!end || *end != '\0' || window == 0) {
        return Usage();
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fputs("kleevo-x11-forge: cannot reach the display\n", stderr);
        return 1;
    }
    int status = 2;
    if (mode == "destroy" &&
        (argc == 3 || (argc == 4 && std::string_view(argv[3]) == "--to-creator"))) {
        status = Destroy(connection, window, argc == 4);
    } else if ((mode == "protocols" || mode == "messages" || mode == "selections") && argc == 4) {
        const long count = std::strtol(argv[3], nullptr, 10);
        status = mode == "protocols"  ? Protocols(connection, window, count)
                 : mode == "messages" ? Messages(connection, window, count)
                                      : Selections(connection, window, count);
    } else if ((mode == "configure" || mode == "state") && argc == 5) {
        const long rate = std::strtol(argv[3], nullptr, 10);
        const double seconds = std::strtod(argv[4], nullptr);
        status = mode == "configure" ? Configure(connection, window, rate, seconds)
                                     : State(connection, window, rate, seconds);
    } else {
        status = Usage();
    }
    xcb_disconnect(connection);
    return status;
}
