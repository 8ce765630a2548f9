// Turns raw xcb events into structure and property changes for the listeners.

#include "platform/x11/EventRouter.h"

#include <cstdlib>
#include <optional>
#include <utility>

namespace kleevo::x11 {

namespace {

std::optional<StructureEvent::Kind> StructureKindOf(std::uint8_t type) {
    switch (type) {
    case XCB_CONFIGURE_NOTIFY:
        return StructureEvent::Kind::Configure;
    case XCB_MAP_NOTIFY:
        return StructureEvent::Kind::Map;
    case XCB_UNMAP_NOTIFY:
        return StructureEvent::Kind::Unmap;
    case XCB_DESTROY_NOTIFY:
        return StructureEvent::Kind::Destroy;
    case XCB_REPARENT_NOTIFY:
        return StructureEvent::Kind::Reparent;
    default:
        return std::nullopt;
    }
}

} // namespace

void EventRouter::OnStructure(StructureHandler handler) {
    structureHandlers_.push_back(std::move(handler));
}

void EventRouter::OnProperty(xcb_atom_t atom, PropertyHandler handler) {
    propertyHandlers_.push_back({atom, std::move(handler)});
}

void EventRouter::OnButton(ButtonHandler handler) {
    buttonHandlers_.push_back(std::move(handler));
}

// Every call of the window services begins here, the follow tick's twice: with nothing read since
// the queue was last emptied, the queue's lock is not even taken. Cleared before the events are
// routed: a handler that waits for a reply reads more, and the loop takes that too.
void EventRouter::TakeQueued() {
    if (!connection_.MayHaveQueued()) {
        return;
    }
    connection_.QueueTaken();
    while (xcb_generic_event_t* event = xcb_poll_for_queued_event(connection_.Xcb())) {
        ++taken_;
        Route(event);
        std::free(event);
    }
}

// One read takes all that has arrived; asking the socket again until it is empty would cost a
// system call more on every wake-up, the follow's included.
std::size_t EventRouter::TakeArrived() {
    connection_.QueueTaken();
    xcb_generic_event_t* event = xcb_poll_for_event(connection_.Xcb());
    std::size_t taken = 0;
    while (event) {
        ++taken_;
        Route(event);
        std::free(event);
        ++taken;
        event = xcb_poll_for_queued_event(connection_.Xcb());
    }
    return taken;
}

// The queue also holds the errors of requests that have no reply (the client message of
// SetTopmost, the event selections): they have no listener, and dropping them with everything
// else nobody asked for keeps memory flat.
//
// So are the events that another client sent (SendEvent, which marks them): any client may send
// any event to any window and name in it whatever it likes, a made-up end, move or unmap of a
// live window. What is true the server reports itself: every change of a property, every real
// end of a window, and the moves that the window manager's own reports of a move repeat.
void EventRouter::Route(const xcb_generic_event_t* event) const {
    if ((event->response_type & 0x80) != 0) {
        return;
    }
    const std::uint8_t type = event->response_type;
    if (type == XCB_PROPERTY_NOTIFY) {
        const auto* e = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        for (const PropertyEntry& entry : propertyHandlers_) {
            if (entry.Atom == e->atom) {
                entry.Handler(e->window);
            }
        }
        return;
    }
    if (type == XCB_BUTTON_PRESS || type == XCB_BUTTON_RELEASE) {
        const auto* e = reinterpret_cast<const xcb_button_press_event_t*>(event);
        for (const ButtonHandler& handler : buttonHandlers_) {
            handler(*e, type == XCB_BUTTON_PRESS);
        }
        return;
    }
    if (const auto kind = StructureKindOf(type)) {
        // The five share the layout of their first fields: event, then window.
        const auto* e = reinterpret_cast<const xcb_map_notify_event_t*>(event);
        StructureEvent structure{*kind, e->event, e->window};
        structure.Sequence = event->full_sequence;
        if (type == XCB_CONFIGURE_NOTIFY) {
            const auto* configure = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
            structure.X = configure->x;
            structure.Y = configure->y;
            structure.Width = configure->width;
            structure.Height = configure->height;
            structure.Border = configure->border_width;
        }
        for (const StructureHandler& handler : structureHandlers_) {
            handler(structure);
        }
    }
}

} // namespace kleevo::x11
