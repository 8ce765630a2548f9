// The batched listing: which list applies, every window's requests at once, then the replies.

#include "platform/x11/WindowListSnapshot.h"

#include "platform/x11/PropertyTable.h"
#include "platform/x11/TitleReading.h"
#include "platform/x11/X11Handles.h"

#include <xcb/xcb_ewmh.h>
#include <xcb/xcb_icccm.h>

#include <algorithm>
#include <optional>
#include <span>
#include <unordered_set>
#include <utility>

namespace kleevo::x11 {

namespace {

// The first batch about one window. Its title request also finds whether the window exists.
struct Pending {
    xcb_window_t Window;
    xcb_get_property_cookie_t NetWmName;
    // None for a window made on one of our connections, which is ours whatever it says, and
    // for one of a long list, whose ids are first found to be windows.
    std::optional<xcb_get_property_cookie_t> Pid;
    // Only without a window manager's client list, where WM_STATE marks the clients.
    std::optional<xcb_get_property_cookie_t> WmState;
};

// A window manager's list holds only windows, but any client can write a list of ids that name
// none, and every request about one costs as much as a request about a window. Past the size of
// a real desktop, the first batch asks the title alone, which finds the windows, and the process
// id follows in the second, for the windows only: an id that names none costs one request, for
// one round trip more, for a list this long only.
constexpr std::size_t ListLongEnoughToCheck = 1024;

enum class Asked { WithPid, PidLater };

std::vector<Pending> RequestAll(XcbConnection& connection, OwnProcess& own,
                                std::span<const xcb_window_t> windows, bool needWmState,
                                Asked asked) {
    std::vector<Pending> pending;
    pending.reserve(windows.size());
    for (const xcb_window_t window : windows) {
        Pending& p = pending.emplace_back();
        p.Window = window;
        p.NetWmName = RequestNetWmName(connection, window);
        if (asked == Asked::WithPid && !own.MadeOnOwnConnection(window)) {
            p.Pid = own.RequestPid(window);
        }
        if (needWmState) {
            p.WmState = property::WmState.Request(connection, window);
        }
    }
    return pending;
}

// Every reply is taken, so none is left behind in xcb's queue.
void DropAll(XcbConnection& connection, OwnProcess& own, const std::vector<Pending>& pending) {
    for (const Pending& p : pending) {
        CollectNetWmName(connection, p.NetWmName);
        if (p.Pid) {
            own.CollectPid(*p.Pid);
        }
        if (p.WmState) {
            connection.TakeProperty(*p.WmState);
        }
    }
}

// A window the first batch found, with what the later ones are asked for it.
struct Found {
    xcb_window_t Window;
    WindowListSnapshot::Entry Entry;
    bool Gone = false;
    std::optional<xcb_get_property_cookie_t> WmName;
    std::optional<xcb_get_property_cookie_t> Pid;
    std::optional<xcb_get_property_cookie_t> Machine;
};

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

WindowListSnapshot WindowListSnapshot::Take(XcbConnection& connection, OwnProcess& own,
                                            bool& treeFirst) {
    xcb_ewmh_connection_t* ewmh = connection.Ewmh();
    const auto checkCookie =
        connection.Sent(xcb_ewmh_get_supporting_wm_check(ewmh, connection.Root()));
    const auto clientListCookie = property::NetClientList.Request(connection, connection.Root());
    std::optional<xcb_query_tree_cookie_t> treeCookie;
    if (treeFirst) {
        treeCookie = connection.Sent(xcb_query_tree(connection.Xcb(), connection.Root()));
    }
    const auto checkReply = connection.TakeProperty(checkCookie);
    const auto clientListReply = connection.TakeProperty(clientListCookie);
    auto tree = treeCookie ? connection.Take(&xcb_query_tree_reply, *treeCookie)
                           : Reply<xcb_query_tree_reply_t>(nullptr, &std::free);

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
        // are no windows, would each cost us requests and the server replies: each window once,
        // and no more of them than a listing holds.
        const auto windows = ListableWindows(*clients);
        pending =
            RequestAll(connection, own, windows, false,
                       windows.size() > ListLongEnoughToCheck ? Asked::PidLater : Asked::WithPid);
        const auto selfCheckReply = connection.TakeProperty(selfCheckCookie);
        xcb_window_t named = XCB_WINDOW_NONE;
        fromClientList =
            xcb_ewmh_get_window_from_reply(&named, selfCheckReply.get()) && named == checkWindow;
    }

    WindowListSnapshot snapshot;
    const auto collectAll = [&] {
        snapshot.Asked = pending.size();
        std::vector<Found> found;
        found.reserve(pending.size());
        // Each later batch goes out while the one before is read.
        for (const Pending& p : pending) {
            Utf8Title title = CollectNetWmName(connection, p.NetWmName);
            // Others stands for the verdict still to come, from the second batch.
            const auto pid = p.Pid ? own.CollectPid(*p.Pid) : OwnProcess::PidSays::Others;
            const auto wmStateReply = p.WmState
                                          ? connection.TakeProperty(*p.WmState)
                                          : Reply<xcb_get_property_reply_t>(nullptr, &std::free);
            // A window that is gone by now is no longer a window of the desktop.
            if (title.Gone || pid == OwnProcess::PidSays::Gone) {
                continue;
            }
            if (p.WmState) {
                const auto wmState = property::WmState.Read(connection, wmStateReply.get());
                if (!wmState || *wmState == XCB_ICCCM_WM_STATE_WITHDRAWN) {
                    continue;
                }
            }
            Found& f = found.emplace_back();
            f.Window = p.Window;
            if (title.Title) {
                f.Entry.Title = std::move(*title.Title);
            } else {
                f.WmName = RequestWmName(connection, p.Window);
            }
            if (own.MadeOnOwnConnection(p.Window)) {
                f.Entry.Own = true;
            } else if (!p.Pid) {
                f.Pid = own.RequestPid(p.Window);
            } else if (pid == OwnProcess::PidSays::ThisPid) {
                f.Machine = own.RequestMachine(p.Window);
            }
        }
        const auto collectMachine = [&](Found& f) {
            const auto thisHost = own.CollectMachine(*f.Machine);
            f.Gone = f.Gone || !thisHost;
            f.Entry.Own = thisHost.value_or(false);
            f.Machine.reset();
        };
        bool machinesLater = false;
        for (Found& f : found) {
            if (f.WmName) {
                auto title = CollectWmName(connection, *f.WmName);
                f.Gone = !title;
                f.Entry.Title = title ? std::move(*title) : DecodedTitle{};
            }
            if (f.Machine) {
                collectMachine(f);
            }
            if (f.Pid) {
                const auto pid = own.CollectPid(*f.Pid);
                f.Gone = f.Gone || pid == OwnProcess::PidSays::Gone;
                if (pid == OwnProcess::PidSays::ThisPid) {
                    f.Machine = own.RequestMachine(f.Window);
                    machinesLater = true;
                }
            }
        }
        snapshot.Order.reserve(found.size());
        snapshot.Windows.reserve(found.size());
        for (Found& f : found) {
            if (machinesLater && f.Machine) {
                collectMachine(f);
            }
            if (f.Gone) {
                continue;
            }
            const WindowHandle handle = ToHandle(f.Window);
            snapshot.Windows.emplace(handle, std::move(f.Entry));
            snapshot.Order.push_back(handle);
        }
    };

    treeFirst = !fromClientList;
    if (fromClientList) {
        collectAll();
        return snapshot;
    }
    // The stale requests are answered all the same; take their replies and drop them.
    DropAll(connection, own, pending);
    pending.clear();
    // No EWMH window manager: the ICCCM way, top-level clients are the root's children that
    // carry WM_STATE.
    if (!treeCookie) {
        tree =
            connection.Take(&xcb_query_tree_reply,
                            connection.Sent(xcb_query_tree(connection.Xcb(), connection.Root())));
    }
    if (!tree) {
        return snapshot;
    }
    // Without WM_STATE a child is left out, so only as many are asked about as could be listed.
    const std::span<const xcb_window_t> children(
        xcb_query_tree_children(tree.get()),
        std::min<std::size_t>(static_cast<std::size_t>(xcb_query_tree_children_length(tree.get())),
                              MaxWindowCount));
    pending = RequestAll(connection, own, children, true, Asked::WithPid);
    collectAll();
    return snapshot;
}

const WindowListSnapshot::Entry* WindowListSnapshot::Find(WindowHandle window) const {
    const auto found = Windows.find(window);
    return found == Windows.end() ? nullptr : &found->second;
}

} // namespace kleevo::x11
