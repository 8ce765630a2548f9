// The batched listing: which list applies, every window's requests at once, then the replies.

#include "platform/x11/WindowListSnapshot.h"

#include "platform/x11/PropertyTable.h"
#include "platform/x11/TitleReading.h"
#include "platform/x11/X11Handles.h"

#include <xcb/xcb_ewmh.h>
#include <xcb/xcb_icccm.h>

#include <algorithm>
#include <span>
#include <unordered_set>
#include <utility>

namespace kleevo::x11 {

namespace {

struct Pending {
    xcb_window_t Window;
    TitleRequests Title;
    PlacementRequests Placement;
    OwnProcess::Requests Owner;
};

std::vector<Pending> RequestAll(XcbConnection& connection, OwnProcess& own,
                                std::span<const xcb_window_t> windows) {
    std::vector<Pending> pending;
    pending.reserve(windows.size());
    for (const xcb_window_t window : windows) {
        pending.push_back({window, RequestTitle(connection, window),
                           RequestPlacement(connection, window), own.Request(window)});
    }
    return pending;
}

// A window manager's list holds only windows, but any client can write a list of ids that name
// none, and every request about one costs as much as a request about a window. Past the size of
// a real desktop, one request an id first finds the windows, so that an id that names none
// costs one request instead of nine: one round trip more, for a list this long only.
constexpr std::size_t ListLongEnoughToCheck = 1024;

std::vector<xcb_window_t> ExistingWindows(XcbConnection& connection,
                                          std::vector<xcb_window_t> ids) {
    if (ids.size() <= ListLongEnoughToCheck) {
        return ids;
    }
    std::vector<xcb_get_geometry_cookie_t> cookies;
    cookies.reserve(ids.size());
    for (const xcb_window_t id : ids) {
        cookies.push_back(connection.Sent(xcb_get_geometry(connection.Xcb(), id)));
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (connection.Take(&xcb_get_geometry_reply, cookies[i])) {
            ids[kept++] = ids[i];
        }
    }
    ids.resize(kept);
    return ids;
}

} // namespace

std::vector<xcb_window_t> ListableWindows(std::span<const std::uint32_t> ids) {
    // X resource ids never use the top three bits, and 0 is None.
    constexpr std::uint32_t NotAnId = 0xE0000000;
    std::vector<xcb_window_t> windows;
    std::unordered_set<xcb_window_t> seen;
    const std::size_t most = std::min<std::size_t>(ids.size(), MaxWindowCount);
    windows.reserve(most);
    seen.reserve(most);
    for (const std::uint32_t id : ids) {
        if (windows.size() == static_cast<std::size_t>(MaxWindowCount)) {
            break;
        }
        if (id != XCB_WINDOW_NONE && (id & NotAnId) == 0 && seen.insert(id).second) {
            windows.push_back(id);
        }
    }
    return windows;
}

std::optional<std::vector<xcb_window_t>> CurrentClientList(XcbConnection& connection) {
    xcb_ewmh_connection_t* ewmh = connection.Ewmh();
    const auto checkCookie =
        connection.Sent(xcb_ewmh_get_supporting_wm_check(ewmh, connection.Root()));
    const auto clientListCookie = property::NetClientList.Request(connection, connection.Root());
    const auto checkReply = connection.TakeProperty(checkCookie);
    const auto clientListReply = connection.TakeProperty(clientListCookie);
    xcb_window_t checkWindow = XCB_WINDOW_NONE;
    const auto clients = property::NetClientList.Read(connection, clientListReply.get());
    if (!xcb_ewmh_get_window_from_reply(&checkWindow, checkReply.get()) || !clients) {
        return std::nullopt;
    }
    // As in Take: a check window that no longer names itself belonged to a window manager that
    // has gone, and so does the list.
    const auto selfCheckReply = connection.TakeProperty(
        connection.Sent(xcb_ewmh_get_supporting_wm_check(ewmh, checkWindow)));
    xcb_window_t named = XCB_WINDOW_NONE;
    if (!xcb_ewmh_get_window_from_reply(&named, selfCheckReply.get()) || named != checkWindow) {
        return std::nullopt;
    }
    return ListableWindows(*clients);
}

WindowListSnapshot WindowListSnapshot::Take(XcbConnection& connection, OwnProcess& own) {
    xcb_ewmh_connection_t* ewmh = connection.Ewmh();
    const auto checkCookie =
        connection.Sent(xcb_ewmh_get_supporting_wm_check(ewmh, connection.Root()));
    const auto clientListCookie = property::NetClientList.Request(connection, connection.Root());
    const auto checkReply = connection.TakeProperty(checkCookie);
    const auto clientListReply = connection.TakeProperty(clientListCookie);

    // A window manager that died without cleaning up leaves both root properties behind. Its
    // check window is then gone (or reused), so we ask the check window to name itself, in the
    // same batch as the windows of the client list, on the bet that the list is current.
    std::vector<Pending> pending;
    bool fromClientList = false;
    xcb_window_t checkWindow = XCB_WINDOW_NONE;
    const auto clients = property::NetClientList.Read(connection, clientListReply.get());
    if (xcb_ewmh_get_window_from_reply(&checkWindow, checkReply.get()) && clients) {
        const auto selfCheckCookie =
            connection.Sent(xcb_ewmh_get_supporting_wm_check(ewmh, checkWindow));
        // Each request is answered, so a window named a million times, or a million ids that
        // are no windows, would each cost us nine requests and the server nine replies.
        pending =
            RequestAll(connection, own, ExistingWindows(connection, ListableWindows(*clients)));
        const auto selfCheckReply = connection.TakeProperty(selfCheckCookie);
        xcb_window_t named = XCB_WINDOW_NONE;
        fromClientList =
            xcb_ewmh_get_window_from_reply(&named, selfCheckReply.get()) && named == checkWindow;
    }

    WindowListSnapshot snapshot;
    const auto collectAll = [&](bool needWmState) {
        snapshot.Asked = pending.size();
        snapshot.Order.reserve(pending.size());
        for (const Pending& p : pending) {
            auto title = CollectTitle(connection, p.Title);
            auto placement = CollectPlacement(connection, p.Placement);
            const bool ours = own.Collect(p.Owner);
            // A window that is gone by now is no longer a window of the desktop.
            if (!placement ||
                (needWmState && (!placement->Shape.WmState ||
                                 *placement->Shape.WmState == XCB_ICCCM_WM_STATE_WITHDRAWN))) {
                continue;
            }
            const WindowHandle handle = ToHandle(p.Window);
            snapshot.Windows.emplace(handle, Entry{title ? std::move(*title) : DecodedTitle{},
                                                   std::move(*placement), ours});
            snapshot.Order.push_back(handle);
        }
    };

    if (fromClientList) {
        collectAll(false);
        return snapshot;
    }
    // The stale requests are answered all the same; take their replies and drop them.
    for (const Pending& p : pending) {
        CollectTitle(connection, p.Title);
        CollectPlacement(connection, p.Placement);
        own.Collect(p.Owner);
    }
    pending.clear();
    // No EWMH window manager: the ICCCM way, top-level clients are the root's children that
    // carry WM_STATE.
    const auto treeCookie = connection.Sent(xcb_query_tree(connection.Xcb(), connection.Root()));
    const auto tree = connection.Take(&xcb_query_tree_reply, treeCookie);
    if (!tree) {
        return snapshot;
    }
    // Without WM_STATE a child is left out, so only as many are asked about as could be listed.
    const std::span<const xcb_window_t> children(
        xcb_query_tree_children(tree.get()),
        std::min<std::size_t>(static_cast<std::size_t>(xcb_query_tree_children_length(tree.get())),
                              MaxWindowCount));
    pending = RequestAll(connection, own, children);
    collectAll(true);
    return snapshot;
}

const WindowListSnapshot::Entry* WindowListSnapshot::Find(WindowHandle window) const {
    const auto found = Windows.find(window);
    return found == Windows.end() ? nullptr : &found->second;
}

} // namespace kleevo::x11
