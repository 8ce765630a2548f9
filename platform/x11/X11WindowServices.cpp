#include "X11WindowServices.h"

#include "TitleText.h"

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>
#include <xcb/xcb_icccm.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kleevo {

namespace {

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

// Every request we send is a checked one, so its error comes back here instead of as an event.
// The error is nearly always BadWindow for a window that has just gone away, which the caller
// already handles as a missing reply: there is nothing to report.
template <typename T, typename Cookie>
Reply<T> TakeReply(xcb_connection_t* connection,
                   T* (*replyOf)(xcb_connection_t*, Cookie, xcb_generic_error_t**), Cookie cookie) {
    xcb_generic_error_t* error = nullptr;
    Reply<T> reply(replyOf(connection, cookie, &error), &std::free);
    std::free(error);
    return reply;
}

// Room for MaxTitleLength four-byte characters with space to spare for the escapes of compound
// text, in the 32-bit units GetProperty counts in. A longer title is cut anyway, so asking for
// more would only move bytes we throw away.
constexpr std::uint32_t TitleFetchUnits = 1024;

// No property list we read comes anywhere near this; it only bounds a corrupt one.
constexpr std::uint32_t ListFetchUnits = 1u << 20;

std::span<const std::uint32_t> CardinalsOf(const xcb_get_property_reply_t* reply) {
    if (!reply || reply->format != 32) {
        return {};
    }
    const auto* values = static_cast<const std::uint32_t*>(
        xcb_get_property_value(const_cast<xcb_get_property_reply_t*>(reply)));
    return {values, static_cast<std::size_t>(xcb_get_property_value_length(reply)) / 4};
}

std::string_view BytesOf(const xcb_get_property_reply_t* reply) {
    if (!reply || reply->format != 8) {
        return {};
    }
    const auto* bytes = static_cast<const char*>(
        xcb_get_property_value(const_cast<xcb_get_property_reply_t*>(reply)));
    return {bytes, static_cast<std::size_t>(xcb_get_property_value_length(reply))};
}

bool IsXid(WindowHandle window) {
    // X resource ids never use the top three bits, so a negative handle names nothing.
    return window > 0;
}

xcb_window_t ToXid(WindowHandle window) {
    return static_cast<xcb_window_t>(window);
}

WindowHandle ToHandle(xcb_window_t window) {
    return static_cast<WindowHandle>(window);
}

} // namespace

struct X11WindowServices::Display {
    xcb_connection_t* connection = nullptr;
    xcb_ewmh_connection_t ewmh{};
    bool ewmhReady = false;
    int screen = 0;
    xcb_window_t root = XCB_WINDOW_NONE;
    xcb_atom_t wmState = XCB_ATOM_NONE;
    xcb_atom_t compoundText = XCB_ATOM_NONE;
    std::uint64_t roundTrips = 0;
    unsigned int newestSent = 0;
    unsigned int sentBeforeLastWait = 0;
    bool waited = false;

    explicit Display(const char* displayName) {
        connection = xcb_connect(displayName, &screen);
        if (xcb_connection_has_error(connection)) {
            return;
        }
        // All atoms in one batch: ours go out after the library's, so by the time ours are in,
        // so are its. Errors are impossible here short of the server running out of memory;
        // xcb frees them when given no error pointer.
        xcb_intern_atom_cookie_t* ewmhCookies = xcb_ewmh_init_atoms(connection, &ewmh);
        const auto wmStateCookie = Sent(xcb_intern_atom(connection, 0, 8, "WM_STATE"));
        const auto compoundTextCookie = Sent(xcb_intern_atom(connection, 0, 13, "COMPOUND_TEXT"));
        const auto wmStateReply = Take(&xcb_intern_atom_reply, wmStateCookie);
        const auto compoundTextReply = Take(&xcb_intern_atom_reply, compoundTextCookie);
        // On failure the library has already released what it allocated.
        ewmhReady = xcb_ewmh_init_atoms_replies(&ewmh, ewmhCookies, nullptr) != 0;
        if (!ewmhReady || !wmStateReply || !compoundTextReply || screen < 0 ||
            screen >= ewmh.nb_screens) {
            return;
        }
        wmState = wmStateReply->atom;
        compoundText = compoundTextReply->atom;
        root = ewmh.screens[screen]->root;
    }

    ~Display() {
        if (ewmhReady) {
            xcb_ewmh_connection_wipe(&ewmh);
        }
        xcb_disconnect(connection);
    }

    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    bool Up() const { return root != XCB_WINDOW_NONE && !xcb_connection_has_error(connection); }

    // What a reading of the placement holds besides the window's place on the screen: the
    // show state and the sizes around the client. Each part changes only with an event the
    // watch selects on the window itself, so for the watched window it is kept between readings.
    struct PlacementShape {
        // ICCCM's WM_STATE: set by the window manager on every window it manages, and what
        // marks a top-level client when there is no EWMH client list.
        std::optional<std::uint32_t> wmState;
        std::int32_t showCmd = ShowNormal;
        xcb_ewmh_get_extents_reply_t extents{};
        std::int32_t border = 0;
        std::int32_t width = 0;
        std::int32_t height = 0;
    };

    // The watched window and the windows around it whose changes move it on screen: its
    // ancestors up to the root's child (the window manager's frame), which moves with the
    // window while the window itself stays put inside it.
    struct Watch {
        xcb_window_t window = XCB_WINDOW_NONE;
        std::vector<xcb_window_t> ancestors;
        std::function<void()> changed;
        bool pending = false;    // a change seen and not yet reported
        bool reparented = false; // the ancestors must be looked up again
        // The shape from the last reading, while no event has said it changed since.
        std::optional<PlacementShape> shape;
    } watch;

    static constexpr std::uint32_t WatchedWindowEvents =
        XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    static constexpr std::uint32_t AncestorEvents = XCB_EVENT_MASK_STRUCTURE_NOTIFY;

    // The program's own windows that SetTopmost put in the always-on-top band, and whether they
    // are known to be there still.
    struct Band {
        bool known = false;
        bool above = false;
    };
    std::unordered_map<xcb_window_t, Band> bands;
    static constexpr std::uint32_t OwnWindowEvents =
        XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;

    void ForgetBand(xcb_window_t window) {
        if (const auto found = bands.find(window); found != bands.end()) {
            found->second.known = false;
        }
    }

    bool Watches(xcb_window_t window) const {
        return window != XCB_WINDOW_NONE &&
               (window == watch.window || std::find(watch.ancestors.begin(), watch.ancestors.end(),
                                                    window) != watch.ancestors.end());
    }

    // The queue holds the events of the watch, those of our own windows in the band, and the
    // errors of requests that have no reply (the client message of SetTopmost, the event
    // selections). Only the watched window's moves and show states, and changes of our own
    // windows' state, count; the rest is dropped, which also keeps memory flat.
    void Classify(const xcb_generic_event_t* event) {
        switch (event->response_type & 0x7F) {
        case XCB_CONFIGURE_NOTIFY: {
            const auto* e = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
            watch.pending = watch.pending || Watches(e->event);
            // Its size or border; not the window manager's own report of a move (sent, so marked
            // synthetic), which changes neither.
            if (e->window == watch.window && (event->response_type & 0x80) == 0) {
                watch.shape.reset();
            }
            break;
        }
        case XCB_MAP_NOTIFY:
        case XCB_UNMAP_NOTIFY:
        case XCB_DESTROY_NOTIFY: {
            // The three share the layout of their first fields: event, then window.
            const auto* e = reinterpret_cast<const xcb_map_notify_event_t*>(event);
            watch.pending = watch.pending || Watches(e->event);
            if (e->window == watch.window) {
                watch.shape.reset();
            }
            ForgetBand(e->event);
            break;
        }
        case XCB_REPARENT_NOTIFY: {
            const auto* e = reinterpret_cast<const xcb_reparent_notify_event_t*>(event);
            if (e->event == watch.window && e->window == watch.window) {
                watch.reparented = true;
                watch.pending = true;
                watch.shape.reset();
            }
            break;
        }
        case XCB_PROPERTY_NOTIFY: {
            const auto* e = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            if (e->atom == ewmh._NET_WM_STATE) {
                ForgetBand(e->window);
            }
            if (e->window == watch.window && (e->atom == ewmh._NET_WM_STATE || e->atom == wmState ||
                                              e->atom == ewmh._NET_FRAME_EXTENTS)) {
                watch.pending = true;
                watch.shape.reset();
            }
            break;
        }
        default:
            break;
        }
    }

    // What an earlier wait for a reply read along with it; reads nothing from the socket.
    void TakeQueuedEvents() {
        while (xcb_generic_event_t* event = xcb_poll_for_queued_event(connection)) {
            Classify(event);
            std::free(event);
        }
    }

    void TakeArrivedEvents() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            Classify(event);
            std::free(event);
        }
    }

    // Unchecked: a window that is gone by now has nothing left to stop, and the error is dropped
    // with the other events.
    void SelectEvents(xcb_window_t window, std::uint32_t mask) {
        xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &mask);
    }

    void StopSelecting() {
        if (watch.window != XCB_WINDOW_NONE) {
            SelectEvents(watch.window, 0);
        }
        for (const xcb_window_t ancestor : watch.ancestors) {
            SelectEvents(ancestor, 0);
        }
        watch.ancestors.clear();
    }

    // Selects on every ancestor below the root, one level a round trip (two under openbox).
    // Each selection goes out with the query for the level above it, so a reparenting in
    // between is either in the answer or reported by the ReparentNotify selected first.
    bool SelectOnAncestors() {
        xcb_window_t window = watch.window;
        for (int depth = 0; depth < 16; ++depth) {
            const auto cookie = Sent(xcb_query_tree(connection, window));
            const auto tree = Take(&xcb_query_tree_reply, cookie);
            if (!tree) {
                return false;
            }
            if (tree->parent == root || tree->parent == XCB_WINDOW_NONE) {
                return true;
            }
            window = tree->parent;
            SelectEvents(window, AncestorEvents);
            watch.ancestors.push_back(window);
        }
        return true;
    }

    // Round trips are counted from the sequence numbers, not declared by the code that waits:
    // waiting for the reply to a request sent after our last wait costs a round trip; waiting
    // for one sent before it does not, as that request went out with the earlier batch.
    template <typename Cookie> Cookie Sent(Cookie cookie) {
        newestSent = cookie.sequence;
        return cookie;
    }

    template <typename T, typename Cookie>
    Reply<T> Take(T* (*replyOf)(xcb_connection_t*, Cookie, xcb_generic_error_t**), Cookie cookie) {
        CountWaitFor(cookie.sequence);
        return TakeReply(connection, replyOf, cookie);
    }

    void CountWaitFor(unsigned int sequence) {
        // Sequence numbers wrap at 32 bits; the signed difference orders them.
        if (!waited || static_cast<std::int32_t>(sequence - sentBeforeLastWait) > 0) {
            ++roundTrips;
            sentBeforeLastWait = newestSent;
            waited = true;
        }
    }

    Reply<xcb_get_property_reply_t> TakeProperty(xcb_get_property_cookie_t cookie) {
        return Take(&xcb_get_property_reply, cookie);
    }

    xcb_get_property_cookie_t RequestProperty(xcb_window_t window, xcb_atom_t property,
                                              std::uint32_t units) {
        return Sent(
            xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, units));
    }

    // The requests behind one title, sent together.
    struct TitleRequests {
        xcb_get_property_cookie_t netWmName;
        xcb_get_property_cookie_t wmName;
    };

    TitleRequests RequestTitle(xcb_window_t window) {
        return {RequestProperty(window, ewmh._NET_WM_NAME, TitleFetchUnits),
                RequestProperty(window, XCB_ATOM_WM_NAME, TitleFetchUnits)};
    }

    // Both replies are always taken, so none is left behind in xcb's queue.
    std::optional<x11::DecodedTitle> CollectTitle(const TitleRequests& requests) {
        const auto netWmName = TakeProperty(requests.netWmName);
        const auto wmName = TakeProperty(requests.wmName);
        if (!netWmName || !wmName) {
            return std::nullopt;
        }
        if (const auto bytes = BytesOf(netWmName.get()); !bytes.empty()) {
            return x11::DecodeTitle(bytes, x11::TitleEncoding::Utf8, MaxTitleLength);
        }
        auto encoding = x11::TitleEncoding::Latin1;
        if (wmName->type == ewmh.UTF8_STRING) {
            encoding = x11::TitleEncoding::Utf8;
        } else if (wmName->type == compoundText) {
            encoding = x11::TitleEncoding::CompoundText;
        }
        return x11::DecodeTitle(BytesOf(wmName.get()), encoding, MaxTitleLength);
    }

    struct PlacementRequests {
        xcb_get_property_cookie_t netWmState;
        xcb_get_property_cookie_t wmState;
        xcb_get_property_cookie_t frameExtents;
        xcb_get_geometry_cookie_t geometry;
        xcb_translate_coordinates_cookie_t origin;
    };

    PlacementRequests RequestPlacement(xcb_window_t window) {
        return {RequestProperty(window, ewmh._NET_WM_STATE, ListFetchUnits),
                RequestProperty(window, wmState, 2),
                RequestProperty(window, ewmh._NET_FRAME_EXTENTS, 4),
                Sent(xcb_get_geometry(connection, window)),
                Sent(xcb_translate_coordinates(connection, window, root, 0, 0))};
    }

    struct PlacementFacts {
        WindowPlacement placement;
        PlacementShape shape;
    };

    std::optional<PlacementFacts> CollectPlacement(const PlacementRequests& requests) {
        const auto netWmState = TakeProperty(requests.netWmState);
        const auto wmStateReply = TakeProperty(requests.wmState);
        const auto frameExtents = TakeProperty(requests.frameExtents);
        const auto geometry = Take(&xcb_get_geometry_reply, requests.geometry);
        const auto origin = Take(&xcb_translate_coordinates_reply, requests.origin);
        if (!netWmState || !wmStateReply || !frameExtents || !geometry || !origin) {
            return std::nullopt;
        }

        PlacementShape shape;
        if (const auto state = CardinalsOf(wmStateReply.get()); !state.empty()) {
            shape.wmState = state[0];
        }
        bool hidden = shape.wmState == XCB_ICCCM_WM_STATE_ICONIC;
        bool maximizedVert = false;
        bool maximizedHorz = false;
        for (const std::uint32_t atom : CardinalsOf(netWmState.get())) {
            hidden = hidden || atom == ewmh._NET_WM_STATE_HIDDEN;
            maximizedVert = maximizedVert || atom == ewmh._NET_WM_STATE_MAXIMIZED_VERT;
            maximizedHorz = maximizedHorz || atom == ewmh._NET_WM_STATE_MAXIMIZED_HORZ;
        }
        if (hidden) {
            shape.showCmd = ShowMinimized;
        } else if (maximizedVert && maximizedHorz) {
            shape.showCmd = ShowMaximized;
        }
        if (!xcb_ewmh_get_frame_extents_from_reply(&shape.extents, frameExtents.get())) {
            shape.extents = {}; // no frame: an undecorated window, or no window manager
        }
        shape.border = geometry->border_width;
        shape.width = geometry->width;
        shape.height = geometry->height;
        return Compose(shape, *origin);
    }

    // The translated origin is the client's inside corner; its own X border (zero under a
    // reparenting window manager) and the frame lie around it. X11 publishes no restored
    // rectangle, so the normal rectangle is the one the window has now, maximized or not.
    static PlacementFacts Compose(const PlacementShape& shape,
                                  const xcb_translate_coordinates_reply_t& origin) {
        PlacementFacts facts{.placement = {}, .shape = shape};
        facts.placement.showCmd = shape.showCmd;
        const auto& e = shape.extents;
        PixelRect& rect = facts.placement.rcNormalPosition;
        rect.Left = origin.dst_x - shape.border - static_cast<std::int32_t>(e.left);
        rect.Top = origin.dst_y - shape.border - static_cast<std::int32_t>(e.top);
        rect.Right = origin.dst_x + shape.width + shape.border + static_cast<std::int32_t>(e.right);
        rect.Bottom =
            origin.dst_y + shape.height + shape.border + static_cast<std::int32_t>(e.bottom);
        return facts;
    }
};

struct X11WindowServices::Snapshot {
    struct Entry {
        x11::DecodedTitle title;           // empty when the title could not be read
        Display::PlacementFacts placement; // read in the same batch as the title
    };
    std::unordered_map<WindowHandle, Entry> windows;
};

X11WindowServices::X11WindowServices(const char* displayName)
    : display_(std::make_unique<Display>(displayName)) {}

X11WindowServices::~X11WindowServices() = default;

bool X11WindowServices::Connected() const {
    return display_->Up();
}

std::uint64_t X11WindowServices::RoundTrips() const {
    return display_->roundTrips;
}

void X11WindowServices::EnumWindows(const std::function<bool(WindowHandle)>& visit) {
    Display& d = *display_;
    if (!d.Up()) {
        return;
    }
    d.TakeQueuedEvents();
    xcb_connection_t* c = d.connection;

    // Which listing applies is decided anew on every call: the window manager can die, or a new
    // one start, while we run.
    const auto checkCookie = d.Sent(xcb_ewmh_get_supporting_wm_check(&d.ewmh, d.root));
    const auto clientListCookie =
        d.RequestProperty(d.root, d.ewmh._NET_CLIENT_LIST, ListFetchUnits);
    const auto checkReply = d.TakeProperty(checkCookie);
    const auto clientListReply = d.TakeProperty(clientListCookie);

    struct Pending {
        xcb_window_t window;
        Display::TitleRequests title;
        Display::PlacementRequests placement;
    };
    const auto requestAll = [&d](std::span<const std::uint32_t> windows) {
        std::vector<Pending> pending;
        pending.reserve(windows.size());
        for (const xcb_window_t window : windows) {
            pending.push_back({window, d.RequestTitle(window), d.RequestPlacement(window)});
        }
        return pending;
    };

    // A window manager that died without cleaning up leaves both root properties behind. Its
    // check window is then gone (or reused), so we ask the check window to name itself, in the
    // same batch as the windows of the client list, on the bet that the list is current.
    std::vector<Pending> pending;
    bool fromClientList = false;
    xcb_window_t checkWindow = XCB_WINDOW_NONE;
    if (xcb_ewmh_get_window_from_reply(&checkWindow, checkReply.get()) && clientListReply &&
        clientListReply->type == XCB_ATOM_WINDOW) {
        const auto selfCheckCookie = d.Sent(xcb_ewmh_get_supporting_wm_check(&d.ewmh, checkWindow));
        pending = requestAll(CardinalsOf(clientListReply.get()));
        const auto selfCheckReply = d.TakeProperty(selfCheckCookie);
        xcb_window_t named = XCB_WINDOW_NONE;
        fromClientList =
            xcb_ewmh_get_window_from_reply(&named, selfCheckReply.get()) && named == checkWindow;
    }

    Snapshot snapshot;
    std::vector<WindowHandle> order;
    const auto collectAll = [&](bool needWmState) {
        order.reserve(pending.size());
        for (const Pending& p : pending) {
            auto title = d.CollectTitle(p.title);
            auto placement = d.CollectPlacement(p.placement);
            // A window that is gone by now is no longer a window of the desktop.
            if (!placement ||
                (needWmState && (!placement->shape.wmState ||
                                 *placement->shape.wmState == XCB_ICCCM_WM_STATE_WITHDRAWN))) {
                continue;
            }
            const WindowHandle handle = ToHandle(p.window);
            if (snapshot.windows.contains(handle)) {
                continue; // a corrupt client list may name a window twice
            }
            snapshot.windows.emplace(
                handle, Snapshot::Entry{title ? std::move(*title) : x11::DecodedTitle{},
                                        std::move(*placement)});
            order.push_back(handle);
        }
    };

    if (fromClientList) {
        collectAll(false);
    } else {
        // The stale requests are answered all the same; take their replies and drop them.
        if (!pending.empty()) {
            for (const Pending& p : pending) {
                d.CollectTitle(p.title);
                d.CollectPlacement(p.placement);
            }
            pending.clear();
        }
        // No EWMH window manager: the ICCCM way, top-level clients are the root's children
        // that carry WM_STATE.
        const auto treeCookie = d.Sent(xcb_query_tree(c, d.root));
        const auto tree = d.Take(&xcb_query_tree_reply, treeCookie);
        if (!tree) {
            return;
        }
        const std::span<const std::uint32_t> children(
            xcb_query_tree_children(tree.get()),
            static_cast<std::size_t>(xcb_query_tree_children_length(tree.get())));
        pending = requestAll(children);
        collectAll(true);
    }

    // Restores the outer snapshot, if EnumWindows was called from inside a visit, however we
    // leave.
    struct SnapshotScope {
        const Snapshot*& current;
        const Snapshot* outer;
        ~SnapshotScope() { current = outer; }
    } scope{snapshot_, snapshot_};
    snapshot_ = &snapshot;

    for (const WindowHandle handle : order) {
        if (!visit(handle)) {
            break;
        }
    }
}

int X11WindowServices::GetWindowText(WindowHandle window, std::string& title) {
    title.clear();
    if (snapshot_) {
        if (const auto found = snapshot_->windows.find(window); found != snapshot_->windows.end()) {
            title = found->second.title.text;
            return found->second.title.length;
        }
    }
    Display& d = *display_;
    if (!d.Up() || !IsXid(window)) {
        return 0;
    }
    d.TakeQueuedEvents();
    const auto requests = d.RequestTitle(ToXid(window));
    auto decoded = d.CollectTitle(requests);
    if (!decoded) {
        return 0;
    }
    title = std::move(decoded->text);
    return decoded->length;
}

bool X11WindowServices::GetWindowPlacement(WindowHandle window, WindowPlacement& placement) {
    if (snapshot_) {
        if (const auto found = snapshot_->windows.find(window); found != snapshot_->windows.end()) {
            placement = found->second.placement.placement;
            return true;
        }
    }
    Display& d = *display_;
    if (!d.Up() || !IsXid(window)) {
        return false;
    }
    d.TakeQueuedEvents();
    const xcb_window_t xid = ToXid(window);
    const bool watched = xid == d.watch.window;
    // The watched window, read on every follow tick: while its own events say its shape is
    // unchanged, only its place on the screen is asked for. One request, one reply: the server
    // writes every reply (and a property's value apart from its header) as soon as it is made,
    // and each write wakes us, so five requests cost five wake-ups where this costs one.
    if (watched && d.watch.shape) {
        const auto origin =
            d.Take(&xcb_translate_coordinates_reply,
                   d.Sent(xcb_translate_coordinates(d.connection, xid, d.root, 0, 0)));
        if (!origin) {
            return false;
        }
        // Whatever the server did before it answered came in ahead of the answer.
        d.TakeQueuedEvents();
        if (d.watch.shape) {
            placement = Display::Compose(*d.watch.shape, *origin).placement;
            return true;
        }
        // The shape changed meanwhile: read all of it.
    }
    const auto requests = d.RequestPlacement(xid);
    const auto facts = d.CollectPlacement(requests);
    if (!facts) {
        return false;
    }
    if (watched) {
        // Kept only if no event of the window came in with the replies. The server may carry out
        // another client's requests between two of ours, so an event among the replies can be
        // newer than the replies before it (the frame extents read before the window manager
        // changed them, the size after); dropped, the shape is read afresh next time.
        d.watch.shape = facts->shape;
        d.TakeQueuedEvents();
    }
    placement = facts->placement;
    return true;
}

void X11WindowServices::SetTopmost(WindowHandle ownWindow) {
    Display& d = *display_;
    if (!d.Up() || !IsXid(ownWindow)) {
        return;
    }
    // Queued events only: reading the socket costs a system call on every tick, and the event
    // loop reads it before it sleeps anyway, so a change is seen by the next call at the latest.
    d.TakeQueuedEvents();
    // The window manager answers every request by writing _NET_WM_STATE anew, even when the
    // window is in the band already, and the toolkit reads the property back at each write: ten
    // requests a second were most of what an idle note cost. So the request goes out only when
    // the window is not known to be in the band. Any change of the property (the user taking the
    // window out of the band, a hide) makes it unknown again; then one read tells.
    const xcb_window_t window = ToXid(ownWindow);
    auto [band, added] = d.bands.try_emplace(window);
    if (added) {
        d.SelectEvents(window, Display::OwnWindowEvents);
    } else if (!band->second.known) {
        const auto reply =
            d.TakeProperty(d.RequestProperty(window, d.ewmh._NET_WM_STATE, ListFetchUnits));
        if (!reply) {
            d.bands.erase(band); // gone: a window made later may get its id
            return;
        }
        const auto states = CardinalsOf(reply.get());
        band->second.above =
            std::find(states.begin(), states.end(), d.ewmh._NET_WM_STATE_ABOVE) != states.end();
        band->second.known = true;
        // Whatever arrived along with the reply is newer than the reading.
        d.TakeQueuedEvents();
    }
    if (band->second.known && band->second.above) {
        return;
    }
    // EWMH wants a client message to the root for a mapped window; only the window manager may
    // write _NET_WM_STATE then. A handle that names no window costs nothing: the window manager
    // ignores the message.
    xcb_ewmh_request_change_wm_state(&d.ewmh, d.screen, ToXid(ownWindow), XCB_EWMH_WM_STATE_ADD,
                                     d.ewmh._NET_WM_STATE_ABOVE, XCB_ATOM_NONE,
                                     XCB_EWMH_CLIENT_SOURCE_TYPE_NORMAL);
    // Flush, not sync: the request needs no reply, and a round trip on every follow tick would
    // be wasted.
    xcb_flush(d.connection);
}

bool X11WindowServices::MoveWindow(WindowHandle ownWindow, std::int32_t left, std::int32_t top) {
    Display& d = *display_;
    if (!d.Up() || !IsXid(ownWindow)) {
        return false;
    }
    d.TakeQueuedEvents();
    // X carries coordinates as 16-bit values in 32-bit slots. A place beyond that range (a target
    // near its end, the note's offset past it) ends at the range's end: cut to 16 bits, it would
    // wrap round to the other side of the screen.
    const auto toX = [](std::int32_t v) {
        return static_cast<std::uint32_t>(
            static_cast<std::int16_t>(std::clamp<std::int32_t>(v, INT16_MIN, INT16_MAX)));
    };
    const std::uint32_t values[] = {toX(left), toX(top)};
    const xcb_void_cookie_t cookie = d.Sent(xcb_configure_window_checked(
        d.connection, ToXid(ownWindow), XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values));
    // Checked, so that a window that is gone reports here instead of as a stray error.
    d.CountWaitFor(cookie.sequence);
    xcb_generic_error_t* error = xcb_request_check(d.connection, cookie);
    const bool moved = error == nullptr;
    std::free(error);
    return moved;
}

void X11WindowServices::WatchWindow(WindowHandle window, std::function<void()> changed) {
    Display& d = *display_;
    if (!d.Up()) {
        return;
    }
    d.TakeQueuedEvents();
    d.StopSelecting();
    d.watch = {};
    if (!IsXid(window) || !changed) {
        xcb_flush(d.connection);
        return;
    }
    d.watch.window = ToXid(window);
    d.watch.changed = std::move(changed);
    d.SelectEvents(d.watch.window, Display::WatchedWindowEvents);
    if (!d.SelectOnAncestors()) {
        // The window is gone: the selection on it failed with it.
        d.StopSelecting();
        d.watch = {};
    }
    xcb_flush(d.connection);
}

int X11WindowServices::EventDescriptor() const {
    return display_->Up() ? xcb_get_file_descriptor(display_->connection) : -1;
}

void X11WindowServices::DispatchEvents() {
    Dispatch(true);
}

void X11WindowServices::DispatchQueuedEvents() {
    Dispatch(false);
}

void X11WindowServices::Dispatch(bool readSocket) {
    Display& d = *display_;
    if (!d.Up()) {
        return;
    }
    if (readSocket) {
        d.TakeArrivedEvents();
    } else {
        d.TakeQueuedEvents();
    }
    if (d.watch.reparented) {
        // A new frame (a window manager started or ended): follow the window into it.
        d.watch.reparented = false;
        for (const xcb_window_t ancestor : d.watch.ancestors) {
            d.SelectEvents(ancestor, 0);
        }
        d.watch.ancestors.clear();
        d.SelectOnAncestors();
        xcb_flush(d.connection);
        // The lookup's wait may have read more of the watch's events.
        d.TakeQueuedEvents();
    }
    if (!d.watch.pending || !d.watch.changed) {
        return;
    }
    d.watch.pending = false;
    // A copy: the callback may well replace the watch it was called for.
    const std::function<void()> changed = d.watch.changed;
    changed();
}

bool X11WindowServices::ResizeWindow(WindowHandle ownWindow, std::int32_t width,
                                     std::int32_t height) {
    Display& d = *display_;
    if (!d.Up() || !IsXid(ownWindow) || width <= 0 || height <= 0) {
        return false;
    }
    d.TakeQueuedEvents();
    const auto toX = [](std::int32_t v) {
        return static_cast<std::uint32_t>(std::min<std::int32_t>(v, INT16_MAX));
    };
    const std::uint32_t values[] = {toX(width), toX(height)};
    const xcb_void_cookie_t cookie = d.Sent(
        xcb_configure_window_checked(d.connection, ToXid(ownWindow),
                                     XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values));
    d.CountWaitFor(cookie.sequence);
    xcb_generic_error_t* error = xcb_request_check(d.connection, cookie);
    const bool resized = error == nullptr;
    std::free(error);
    return resized;
}

std::unique_ptr<WindowServices> CreateWindowServices() {
    return std::make_unique<X11WindowServices>();
}

} // namespace kleevo
