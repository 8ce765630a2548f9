#include "tests/x11/client/TestDesktop.h"

#include <xcb/xcb_icccm.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <thread>
#include <unordered_set>

namespace kleevo::test {

namespace {

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T> Reply<T> Own(T* reply) {
    return Reply<T>(reply, &std::free);
}

} // namespace

TestDesktop::TestDesktop() {
    int screenNumber = 0;
    connection_ = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection_)) {
        xcb_disconnect(connection_);
        const char* display = std::getenv("DISPLAY");
        throw std::runtime_error(std::string("TestDesktop: cannot open the X display ") +
                                 (display ? display : "(DISPLAY is not set)"));
    }
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) {
        xcb_screen_next(&screens);
    }
    root_ = screens.data->root;
    visual_ = screens.data->root_visual;
}

TestDesktop::~TestDesktop() {
    LetTheWindowManagerForgetTheWindows();
    xcb_disconnect(connection_);
}

// The server hands a closed connection's ids to the next connection, so the next test's first
// window has the id of this one's first window. A window manager that is still behind with this
// connection's windows then takes the new window for the old one: it puts it back where the old
// one stood, or lets it go at the old one's end, right after taking it. So the windows are
// destroyed here, and the connection is closed only once the window manager has answered a
// request sent after their ends, which it reads after them: a request for the frame extents of
// a window it never manages.
void TestDesktop::LetTheWindowManagerForgetTheWindows() {
    if (made_.empty() || xcb_connection_has_error(connection_)) {
        return;
    }
    for (const xcb_window_t window : made_) {
        xcb_destroy_window(connection_, window);
    }
    made_.clear();
    RoundTripThroughTheWindowManager();
    Sync();
}

bool TestDesktop::RoundTripThroughTheWindowManager() {
    const xcb_atom_t request = Atom("_NET_REQUEST_FRAME_EXTENTS");
    const auto supported = Property32(root_, "_NET_SUPPORTED");
    const auto check = Property32(root_, "_NET_SUPPORTING_WM_CHECK");
    if (std::ranges::find(supported, request) == supported.end() || check.size() != 1 ||
        Property32(check[0], "_NET_SUPPORTING_WM_CHECK") != check) {
        return false; // no window manager that would answer runs
    }
    const xcb_window_t probe = xcb_generate_id(connection_);
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, probe, root_, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, visual_, 0, nullptr);
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = probe;
    message.type = request;
    xcb_send_event(connection_, 0, root_,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    const auto deadline = std::chrono::steady_clock::now() + WaitDeadline();
    bool answered = false;
    while (!(answered = !Property32(probe, "_NET_FRAME_EXTENTS").empty()) &&
           !xcb_connection_has_error(connection_) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    xcb_destroy_window(connection_, probe);
    xcb_flush(connection_);
    return answered;
}

xcb_atom_t TestDesktop::Atom(std::string_view name) {
    const auto reply = Own(xcb_intern_atom_reply(
        connection_,
        xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.data()),
        nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

xcb_window_t TestDesktop::Create(const WindowSpec& wanted) {
    const xcb_window_t window = xcb_generate_id(connection_);
    const std::uint32_t values[] = {0xFFFFFF};
    xcb_create_window(
        connection_, XCB_COPY_FROM_PARENT, window, root_, static_cast<std::int16_t>(wanted.X),
        static_cast<std::int16_t>(wanted.Y), static_cast<std::uint16_t>(wanted.Width),
        static_cast<std::uint16_t>(wanted.Height), static_cast<std::uint16_t>(wanted.BorderWidth),
        XCB_WINDOW_CLASS_INPUT_OUTPUT, visual_, XCB_CW_BACK_PIXEL, values);

    // User-specified position and size: the window manager puts the frame where we ask, as it
    // does for "xterm -geometry", instead of searching for a free spot.
    xcb_size_hints_t hints{};
    xcb_icccm_size_hints_set_position(&hints, 1, wanted.X, wanted.Y);
    xcb_icccm_size_hints_set_size(&hints, 1, wanted.Width, wanted.Height);
    xcb_icccm_set_wm_normal_hints(connection_, window, &hints);
    static constexpr char wmClass[] = "kleevo-test\0KleevoTest";
    xcb_icccm_set_wm_class(connection_, window, sizeof wmClass, wmClass);

    if (wanted.NetWmName) {
        xcb_change_property(
            connection_, XCB_PROP_MODE_REPLACE, window, Atom("_NET_WM_NAME"), Atom("UTF8_STRING"),
            8, static_cast<std::uint32_t>(wanted.NetWmName->size()), wanted.NetWmName->data());
    }
    if (wanted.WmName) {
        xcb_change_property(
            connection_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, Atom(wanted.WmNameType),
            8, static_cast<std::uint32_t>(wanted.WmName->size()), wanted.WmName->data());
    }
    made_.push_back(window);
    if (wanted.Mapped) {
        xcb_map_window(connection_, window);
    }
    xcb_flush(connection_);
    return window;
}

bool TestDesktop::WaitManaged(std::span<const xcb_window_t> windows,
                              std::chrono::milliseconds timeout) {
    const xcb_atom_t extents = Atom("_NET_FRAME_EXTENTS");
    std::unordered_set<xcb_window_t> waiting(windows.begin(), windows.end());
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto listed = ClientList();
        std::vector<xcb_window_t> candidates;
        std::vector<xcb_get_property_cookie_t> cookies;
        for (const xcb_window_t window : listed) {
            if (waiting.contains(window)) {
                candidates.push_back(window);
                cookies.push_back(
                    xcb_get_property(connection_, 0, window, extents, XCB_ATOM_CARDINAL, 0, 4));
            }
        }
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            const auto reply = Own(xcb_get_property_reply(connection_, cookies[i], nullptr));
            if (reply && xcb_get_property_value_length(reply.get()) == 16) {
                waiting.erase(candidates[i]);
            }
        }
        if (waiting.empty()) {
            return true;
        }
        if (xcb_connection_has_error(connection_) || std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void TestDesktop::Destroy(xcb_window_t window) {
    std::erase(made_, window);
    xcb_destroy_window(connection_, window);
    Sync();
}

void TestDesktop::Sync() {
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

std::vector<std::uint32_t> TestDesktop::Property32(xcb_window_t window, std::string_view name) {
    const auto reply =
        Own(xcb_get_property_reply(connection_,
                                   xcb_get_property(connection_, 0, window, Atom(name),
                                                    XCB_GET_PROPERTY_TYPE_ANY, 0, 1u << 20),
                                   nullptr));
    if (!reply || reply->format != 32) {
        return {};
    }
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

std::string TestDesktop::Property8(xcb_window_t window, std::string_view name) {
    const auto reply =
        Own(xcb_get_property_reply(connection_,
                                   xcb_get_property(connection_, 0, window, Atom(name),
                                                    XCB_GET_PROPERTY_TYPE_ANY, 0, 1u << 20),
                                   nullptr));
    if (!reply || reply->format != 8) {
        return {};
    }
    const auto* bytes = static_cast<const char*>(xcb_get_property_value(reply.get()));
    return {bytes, bytes + xcb_get_property_value_length(reply.get())};
}

std::vector<xcb_window_t> TestDesktop::ClientList() {
    return Property32(root_, "_NET_CLIENT_LIST");
}

bool TestDesktop::HasNetWmState(xcb_window_t window, std::string_view state) {
    const auto states = Property32(window, "_NET_WM_STATE");
    return std::ranges::find(states, Atom(state)) != states.end();
}

xcb_window_t TestDesktop::TopLevelAncestor(xcb_window_t window) {
    for (;;) {
        const auto tree =
            Own(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr));
        if (!tree || tree->parent == root_ || tree->parent == XCB_WINDOW_NONE) {
            return window;
        }
        window = tree->parent;
    }
}

void TestDesktop::SetProperty32(xcb_window_t window, std::string_view name, std::string_view type,
                                std::span<const std::uint32_t> values) {
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, Atom(name), Atom(type), 32,
                        static_cast<std::uint32_t>(values.size()), values.data());
    Sync();
}

void TestDesktop::SetPropertyRaw(xcb_window_t window, std::string_view name, std::string_view type,
                                 std::uint8_t format, std::string_view bytes) {
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, Atom(name), Atom(type), format,
                        static_cast<std::uint32_t>(bytes.size() / (format / 8)), bytes.data());
    Sync();
}

void TestDesktop::DeleteProperty(xcb_window_t window, std::string_view name) {
    xcb_delete_property(connection_, window, Atom(name));
    Sync();
}

void TestDesktop::SetWmState(xcb_window_t window, std::uint32_t state) {
    const std::uint32_t values[] = {state, XCB_WINDOW_NONE};
    SetProperty32(window, "WM_STATE", "WM_STATE", values);
}

} // namespace kleevo::test
