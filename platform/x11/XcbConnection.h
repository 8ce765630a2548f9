#pragma once

// The window services' own connection to the X server: the atoms they use, and a count of the
// round trips they cost.

#include "platform/x11/XcbReply.h"

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <cstdint>
#include <functional>
#include <span>

namespace kleevo::x11 {

// The screen's size in pixels, as the server gave it at connection time: what bounds the sizes
// that other programs write around their windows.
struct ScreenSize {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
};

class XcbConnection {
public:
    // Connects to displayName, or to $DISPLAY when null, and looks up the atoms in one batch.
    // On failure the connection is not Up() and must not be used.
    explicit XcbConnection(const char* displayName);
    ~XcbConnection();

    XcbConnection(const XcbConnection&) = delete;
    XcbConnection& operator=(const XcbConnection&) = delete;

    // Whether an X display can be reached at all, by a connection opened and closed again.
    static bool Reachable(const char* displayName);

    bool Up() const { return root_ != XCB_WINDOW_NONE && !xcb_connection_has_error(connection_); }

    xcb_connection_t* Xcb() const { return connection_; }
    xcb_ewmh_connection_t* Ewmh() { return &ewmh_; }
    int Screen() const { return screen_; }
    ScreenSize ScreenPixels() const { return screenPixels_; }
    xcb_window_t Root() const { return root_; }
    xcb_atom_t WmStateAtom() const { return wmState_; }
    xcb_atom_t CompoundTextAtom() const { return compoundText_; }
    // GTK's: the shadows a client-side decorated window draws around itself, inside the window.
    xcb_atom_t GtkFrameExtentsAtom() const { return gtkFrameExtents_; }
    xcb_atom_t TakeFocusAtom() const { return takeFocus_; }
    // A property of our own, written empty on our windows for the time stamp it brings.
    xcb_atom_t ShowStampAtom() const { return showStamp_; }
    // The input extension's major opcode, which its events carry; 0 where the server has none.
    std::uint8_t InputOpcode() const { return inputOpcode_; }

    // Round trips are counted from the sequence numbers, not declared by the code that waits:
    // waiting for the reply to a request sent after our last wait costs a round trip; waiting
    // for one sent before it does not, as that request went out with the earlier batch. So every
    // request goes through Sent, and every wait through Take (or CountWaitFor).
    template <typename Cookie> Cookie Sent(Cookie cookie) {
        newestSent_ = cookie.sequence;
        ++requestsSent_;
        return cookie;
    }

    template <typename T, typename Cookie>
    Reply<T> Take(T* (*replyOf)(xcb_connection_t*, Cookie, xcb_generic_error_t**), Cookie cookie) {
        CountWaitFor(cookie.sequence);
        return TakeReply(connection_, replyOf, cookie);
    }

    void CountWaitFor(unsigned int sequence);

    // Whether events may wait in xcb's queue that the router has not taken: a wait for a reply
    // and a flush read whatever has arrived along with what they wait for, and the socket then
    // stays quiet. Every wait goes through CountWaitFor and every flush through Flush (a request
    // that fills the output buffer flushes it too, but that takes hundreds of requests in a row,
    // and a batch that large is always followed by a wait). The router clears it as it empties
    // the queue, and the hook hears of every time it is set anew, so that the event loop can
    // have the queue emptied before it sleeps.
    bool MayHaveQueued() const { return mayHaveQueued_; }
    void QueueTaken() { mayHaveQueued_ = false; }
    void OnMayHaveQueued(std::function<void()> hook) { mayHaveQueuedHook_ = std::move(hook); }

    // Flush, and no wait: what arrived meanwhile is read along.
    void Flush();

    std::uint64_t RoundTrips() const { return roundTrips_; }
    // What other programs' data costs us: the requests that expect a reply, and the bytes of the
    // property values that came back.
    std::uint64_t RequestsSent() const { return requestsSent_; }
    std::uint64_t PropertyBytesRead() const { return propertyBytesRead_; }

    xcb_get_property_cookie_t RequestProperty(xcb_window_t window, xcb_atom_t property,
                                              std::uint32_t units);
    Reply<xcb_get_property_reply_t> TakeProperty(xcb_get_property_cookie_t cookie);

    // Unchecked: a window that is gone by now has nothing left to select on, and the error is
    // dropped with the events nobody listens to.
    void SelectEvents(xcb_window_t window, std::uint32_t mask);

    // A configure request of one of our own windows, flushed and not waited for: the window
    // manager carries it out later whatever the server answers, and a follower that waited
    // would lag by a round trip on every move. Our own windows live as long as we do; should
    // one be gone, the error is dropped with the events nobody listens to.
    void Configure(xcb_window_t window, std::uint16_t valueMask,
                   std::span<const std::uint32_t> values);

private:
    xcb_connection_t* connection_ = nullptr;
    xcb_ewmh_connection_t ewmh_{};
    bool ewmhReady_ = false;
    int screen_ = 0;
    ScreenSize screenPixels_;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    xcb_atom_t wmState_ = XCB_ATOM_NONE;
    xcb_atom_t compoundText_ = XCB_ATOM_NONE;
    xcb_atom_t gtkFrameExtents_ = XCB_ATOM_NONE;
    xcb_atom_t takeFocus_ = XCB_ATOM_NONE;
    std::uint8_t inputOpcode_ = 0;
    xcb_atom_t showStamp_ = XCB_ATOM_NONE;
    std::uint64_t roundTrips_ = 0;
    std::uint64_t requestsSent_ = 0;
    std::uint64_t propertyBytesRead_ = 0;
    unsigned int newestSent_ = 0;
    unsigned int sentBeforeLastWait_ = 0;
    bool waited_ = false;
    // Set up at the start: the atoms' replies may have brought events along.
    bool mayHaveQueued_ = true;
    std::function<void()> mayHaveQueuedHook_;

    void MayHaveRead();
};

} // namespace kleevo::x11
