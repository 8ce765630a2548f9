// The watched window's events, its ancestry, and its placement read from the kept shape.

#include "platform/x11/WindowWatch.h"

#include "platform/x11/PropertyTable.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace kleevo::x11 {

namespace {

constexpr std::uint32_t WatchedWindowEvents =
    XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
constexpr std::uint32_t AncestorEvents = XCB_EVENT_MASK_STRUCTURE_NOTIFY;

} // namespace

WindowWatch::WindowWatch(XcbConnection& connection, EventRouter& events)
    : connection_(connection), events_(events) {
    events_.OnStructure([this](const StructureEvent& event) { OnStructure(event); });
    // The properties that make up the window's show state and its frame.
    for (const xcb_atom_t atom :
         {connection_.Ewmh()->_NET_WM_STATE, connection_.WmStateAtom(),
          connection_.Ewmh()->_NET_FRAME_EXTENTS, connection_.GtkFrameExtentsAtom(),
          connection_.Ewmh()->_NET_WM_DESKTOP}) {
        events_.OnProperty(atom, [this](xcb_window_t window) { OnStateProperty(window); });
    }
}

bool WindowWatch::Watches(xcb_window_t window) const {
    return window != XCB_WINDOW_NONE &&
           (window == window_ ||
            std::find(ancestors_.begin(), ancestors_.end(), window) != ancestors_.end());
}

xcb_window_t WindowWatch::Outermost() const {
    return ancestors_.empty() ? window_ : ancestors_.back();
}

// A move of the outermost frame moves the window by as much, whatever lies between them; a
// change anywhere else below it may move the window inside the frame, and the place is read
// anew.
void WindowWatch::CarryOrigin(const StructureEvent& event) {
    if (event.Type != StructureEvent::Kind::Configure || event.Window != Outermost()) {
        origin_.reset();
        return;
    }
    // The frame's own reading already holds what happened before it.
    if (static_cast<std::int32_t>(event.Sequence - frameSequence_) < 0) {
        return;
    }
    const Frame frame{event.X, event.Y, event.Width, event.Height};
    if (frameAt_ && (frame.Width != frameAt_->Width || frame.Height != frameAt_->Height)) {
        // A frame that changes size is a window being maximized, restored or resized, whose
        // own events and state may still be on their way: the next reading asks for all of it,
        // and its round trip brings in what the window manager did before it answered.
        origin_.reset();
        shape_.reset();
        frameAt_ = frame;
        return;
    }
    // An event made before the reading is already in it.
    const bool afterReading = static_cast<std::int32_t>(event.Sequence - originSequence_) >= 0;
    if (origin_ && afterReading) {
        if (frameAt_) {
            origin_->X += frame.X - frameAt_->X;
            origin_->Y += frame.Y - frameAt_->Y;
        } else {
            origin_.reset();
        }
    }
    frameAt_ = frame;
}

// Only StructureNotify is selected, so each of the server's events names the window it was
// selected on; one that names another, or a window no longer watched (from a selection since
// dropped), says nothing of this one. (What other clients send never comes this far.)
bool WindowWatch::Believed(const StructureEvent& event) const {
    return event.Window == event.Event && Watches(event.Event);
}

void WindowWatch::OnStructure(const StructureEvent& event) {
    if (!Believed(event)) {
        return;
    }
    ++structureSeen_;
    answer_.reset();
    CarryOrigin(event);
    pending_ = true;
    switch (event.Type) {
    case StructureEvent::Kind::Configure:
        // Its size or border; a move alone is carried in the origin (with no window manager
        // the window is its own frame, and each of its moves comes this way).
        if (event.Window == window_ && shape_ &&
            (event.Width != shape_->Width || event.Height != shape_->Height ||
             event.Border != shape_->Border)) {
            shape_.reset();
        }
        break;
    case StructureEvent::Kind::Map:
    case StructureEvent::Kind::Unmap:
        // The frame too: a window manager unmaps the frames of another desktop's windows.
        shape_.reset();
        break;
    case StructureEvent::Kind::Destroy:
        if (event.Window == window_) {
            destroyed_ = true;
            shape_.reset();
        }
        break;
    case StructureEvent::Kind::Reparent:
        if (event.Window == window_) {
            frameAt_.reset();
            reparented_ = true;
            shape_.reset();
        }
        break;
    }
}

void WindowWatch::OnStateProperty(xcb_window_t window) {
    if (window == window_) {
        pending_ = true;
        answer_.reset();
        shape_.reset();
        origin_.reset();
    }
}

void WindowWatch::StopSelecting() {
    if (window_ != XCB_WINDOW_NONE) {
        connection_.SelectEvents(window_, 0);
    }
    for (const xcb_window_t ancestor : ancestors_) {
        connection_.SelectEvents(ancestor, 0);
    }
    ancestors_.clear();
    connection_.Flush();
}

// Selects on every ancestor below the root, one level a round trip (two under openbox). Each
// selection goes out with the query for the level above it, so a reparenting in between is
// either in the answer or reported by the ReparentNotify selected first.
bool WindowWatch::SelectOnAncestors() {
    xcb_window_t window = window_;
    for (int depth = 0; depth < 16; ++depth) {
        const auto cookie = connection_.Sent(xcb_query_tree(connection_.Xcb(), window));
        const auto tree = connection_.Take(&xcb_query_tree_reply, cookie);
        if (!tree) {
            return false;
        }
        if (tree->parent == connection_.Root() || tree->parent == XCB_WINDOW_NONE) {
            return true;
        }
        window = tree->parent;
        connection_.SelectEvents(window, AncestorEvents);
        ancestors_.push_back(window);
    }
    return true;
}

// Where the outermost frame stands, so that the corner's reading can say where the frame stood
// for it before the frame has first moved. One round trip, when the watch starts or follows the
// window into a new frame.
void WindowWatch::ReadFrame() {
    const auto cookie = connection_.Sent(xcb_get_geometry(connection_.Xcb(), Outermost()));
    const auto geometry = connection_.Take(&xcb_get_geometry_reply, cookie);
    if (geometry) {
        frameAt_ = Frame{geometry->x, geometry->y, geometry->width, geometry->height};
        frameSequence_ = cookie.sequence;
    }
}

void WindowWatch::Forget() {
    window_ = XCB_WINDOW_NONE;
    ancestors_.clear();
    changed_ = nullptr;
    pending_ = false;
    reparented_ = false;
    destroyed_ = false;
    shape_.reset();
    normal_.reset();
    resized_.reset();
    origin_.reset();
    frameAt_.reset();
    frameSequence_ = 0;
    reading_.reset();
    answer_.reset();
}

void WindowWatch::Watch(xcb_window_t window, std::function<void()> changed) {
    StopSelecting();
    Forget();
    if (window == XCB_WINDOW_NONE || !changed) {
        connection_.Flush();
        return;
    }
    window_ = window;
    changed_ = std::move(changed);
    connection_.SelectEvents(window_, WatchedWindowEvents);
    if (!SelectOnAncestors()) {
        // The window is gone: the selection on it failed with it.
        StopSelecting();
        Forget();
    } else {
        ReadFrame();
    }
    connection_.Flush();
}

std::optional<WindowPlacement> WindowWatch::ReadPlacement() {
    const xcb_window_t window = window_;
    if (destroyed_) {
        reading_.reset();
        return std::nullopt;
    }
    const std::uint64_t structureBefore = structureSeen_;
    // Read on every follow tick: while the window's own events say its shape is unchanged, only
    // its place on the screen is asked for, and not even that while no event of the window or
    // its frames has come since the last answer: a window that moves reports it. One request,
    // one reply: the server writes every reply (and a property's value apart from its header)
    // as soon as it is made, and each write wakes us, so five requests cost five wake-ups where
    // this costs one, and an idle tick none.
    if (shape_ && origin_) {
        // The reading the answer was made of holds as long as the answer.
        if (answer_) {
            return answer_;
        }
        const WindowPlacement read =
            Placed(ComposePlacement(*shape_, origin_->X, origin_->Y).Placement);
        answer_ = Remembered(WithNormalRectangle(read, *shape_), read.rcNormalPosition,
                             structureBefore);
        const std::optional<WindowPlacement> answer = answer_;
        if (resized_) {
            answer_.reset();
        }
        return answer;
    }
    answer_.reset();
    reading_.reset();
    if (shape_) {
        const auto cookie = connection_.Sent(
            xcb_translate_coordinates(connection_.Xcb(), window, connection_.Root(), 0, 0));
        const auto origin = connection_.Take(&xcb_translate_coordinates_reply, cookie);
        if (!origin) {
            return std::nullopt;
        }
        origin_ = Point{origin->dst_x, origin->dst_y};
        originSequence_ = cookie.sequence;
        // Whatever the server did before it answered came in ahead of the answer: the window's
        // end among it, before a new window could have taken its id.
        events_.TakeQueued();
        if (destroyed_) {
            return std::nullopt;
        }
        if (shape_) {
            const WindowPlacement read =
                Placed(ComposePlacement(*shape_, origin->dst_x, origin->dst_y).Placement);
            return Remembered(WithNormalRectangle(read, *shape_), read.rcNormalPosition,
                              structureBefore);
        }
        // The shape changed meanwhile: read all of it.
    }
    const auto requests = RequestPlacement(connection_, window);
    const auto attributes = connection_.Sent(xcb_get_window_attributes(connection_.Xcb(), window));
    const auto desktop = property::NetWmDesktop.Request(connection_, window);
    const auto facts = CollectPlacement(connection_, requests);
    const auto mapping = connection_.Take(&xcb_get_window_attributes_reply, attributes);
    const auto desktopReply = connection_.TakeProperty(desktop);
    if (!facts || !mapping) {
        return std::nullopt;
    }
    // Kept only if no event of the window came in with the replies. The server may carry out
    // another client's requests between two of ours, so an event among the replies can be newer
    // than the replies before it (the frame extents read before the window manager changed them,
    // the size after); dropped, the shape is read afresh next time.
    shape_ = facts->Shape;
    // Viewable means mapped with every ancestor: the frame of a window on another desktop is
    // unmapped, and a withdrawn window is unmapped itself.
    viewable_ = mapping->map_state == XCB_MAP_STATE_VIEWABLE;
    desktop_ = property::NetWmDesktop.Read(connection_, desktopReply.get());
    events_.TakeQueued();
    if (destroyed_) {
        return std::nullopt;
    }
    const WindowPlacement read = Placed(facts->Placement);
    return Remembered(WithNormalRectangle(read, facts->Shape), read.rcNormalPosition,
                      structureBefore);
}

WindowPlacement WindowWatch::Remembered(const WindowPlacement& placement, const PixelRect& read,
                                        std::uint64_t structureBefore) {
    if (frameAt_ && structureSeen_ == structureBefore && placement.showCmd == ShowNormal &&
        !placement.rcWindow && placement.rcNormalPosition == read) {
        reading_ = FramedCorner{Outermost(), frameAt_->X, frameAt_->Y, frameAt_->Width,
                                frameAt_->Height, PixelPoint{read.Left, read.Top}};
    } else {
        reading_.reset();
    }
    return placement;
}

WindowPlacement WindowWatch::Placed(WindowPlacement placement) const {
    if (!viewable_ && placement.showCmd != ShowMinimized) {
        placement.showCmd = ShowNotShown;
    }
    placement.Desktop = desktop_;
    return placement;
}

// Only a window shown normally stands at its restored place. A minimized one may have been
// maximized before, or moved out of sight by the window manager. A window manager may also give
// a window its maximized size a while before it says so in the window's state (openbox does, and
// on a busy machine the while is long): a rectangle of another size than the restored one is
// taken as the new restored one only once it has kept that size for a moment, so that a
// maximize never shows through as a move. A move alone is taken at once.
WindowPlacement WindowWatch::WithNormalRectangle(const WindowPlacement& read,
                                                 const PlacementShape& shape) {
    constexpr auto Settle = std::chrono::milliseconds(300);
    WindowPlacement placement = read;
    const PixelRect& rect = read.rcNormalPosition;
    const auto sizeOf = [](const PixelRect& r) {
        return std::pair(r.Right - r.Left, r.Bottom - r.Top);
    };
    // A withdrawn window has left its frame: its rectangle then says nothing of where it will be
    // shown again.
    if (shape.showCmd == ShowNormal && !shape.Fullscreen && viewable_) {
        if (!normal_ || sizeOf(*normal_) == sizeOf(rect)) {
            normal_ = rect;
            resized_.reset();
            return placement;
        }
        const auto now = std::chrono::steady_clock::now();
        if (!resized_ || resized_->Size != sizeOf(rect)) {
            resized_ = Resized{sizeOf(rect), now};
        } else if (now - resized_->Since >= Settle) {
            normal_ = rect;
            resized_.reset();
            return placement;
        }
        placement.rcNormalPosition = *normal_;
    } else if (normal_) {
        resized_.reset();
        placement.rcNormalPosition = *normal_;
    }
    return placement;
}

void WindowWatch::Report() {
    if (reparented_) {
        // A new frame (a window manager started or ended): follow the window into it.
        reparented_ = false;
        for (const xcb_window_t ancestor : ancestors_) {
            connection_.SelectEvents(ancestor, 0);
        }
        ancestors_.clear();
        reading_.reset();
        if (SelectOnAncestors()) {
            ReadFrame();
        }
        connection_.Flush();
        // The lookup's wait may have read more of the watch's events.
        events_.TakeQueued();
    }
    if (!pending_ || !changed_) {
        return;
    }
    pending_ = false;
    // A copy: the callback may well replace the watch it was called for.
    const std::function<void()> changed = changed_;
    changed();
}

} // namespace kleevo::x11
