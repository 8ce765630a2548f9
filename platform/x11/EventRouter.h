#pragma once

// Sorts the events that come in on the connection and hands each to the listeners that asked for
// its kind; the rest is dropped.

#include "platform/x11/XcbConnection.h"

#include <xcb/xcb.h>

#include <functional>
#include <vector>

namespace kleevo::x11 {

// A change of a window's place in the window tree, as the server's StructureNotify reports it
// (never one that a client sent).
struct StructureEvent {
    enum class Kind { Configure, Map, Unmap, Destroy, Reparent };
    Kind Type;
    xcb_window_t Event;  // the window the event was selected on
    xcb_window_t Window; // the window that changed (a child of event, or event itself)
    // Configure only: where the window now is in its parent, its size and its border.
    std::int16_t X = 0, Y = 0;
    std::uint16_t Width = 0, Height = 0, Border = 0;
    // The last of our requests the server had carried out when it made the event: an event
    // that carries a request's number or a later one happened after that request.
    std::uint32_t Sequence = 0;
};

class EventRouter {
public:
    using StructureHandler = std::function<void(const StructureEvent&)>;
    using PropertyHandler = std::function<void(xcb_window_t window)>;
    // Press and release share one layout; press says which of the two it is.
    using ButtonHandler = std::function<void(const xcb_button_press_event_t& event, bool press)>;

    explicit EventRouter(XcbConnection& connection) : connection_(connection) {}

    // Every structure event goes to every structure handler, in the order they were added.
    void OnStructure(StructureHandler handler);
    // A change of the property atom, on any window, goes to the handler.
    void OnProperty(xcb_atom_t atom, PropertyHandler handler);
    // The pointer's buttons, which reach us only while we hold the pointer.
    void OnButton(ButtonHandler handler);

    // What earlier waits for replies and flushes have read along with them; no system call.
    void TakeQueued();
    // What has arrived on the socket too, without waiting. Returns how many events it took.
    std::size_t TakeArrived();

    // How many events have been taken so far, whatever became of them; starts at 1.
    std::uint64_t Taken() const { return taken_; }

private:
    void Route(const xcb_generic_event_t* event) const;

    struct PropertyEntry {
        xcb_atom_t Atom;
        PropertyHandler Handler;
    };

    XcbConnection& connection_;
    std::uint64_t taken_ = 1;
    std::vector<StructureHandler> structureHandlers_;
    std::vector<PropertyEntry> propertyHandlers_;
    std::vector<ButtonHandler> buttonHandlers_;
};

} // namespace kleevo::x11
