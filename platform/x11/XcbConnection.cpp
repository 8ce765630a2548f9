// Connecting, the atom lookups in one batch, and the count of waits for the server.

#include "platform/x11/XcbConnection.h"

namespace kleevo::x11 {

XcbConnection::XcbConnection(const char* displayName) {
    connection_ = xcb_connect(displayName, &screen_);
    if (xcb_connection_has_error(connection_)) {
        return;
    }
    // All atoms in one batch: ours go out after the library's, so by the time ours are in, so
    // are its. Errors are impossible here short of the server running out of memory; xcb frees
    // them when given no error pointer.
    xcb_intern_atom_cookie_t* ewmhCookies = xcb_ewmh_init_atoms(connection_, &ewmh_);
    const auto wmStateCookie = Sent(xcb_intern_atom(connection_, 0, 8, "WM_STATE"));
    const auto compoundTextCookie = Sent(xcb_intern_atom(connection_, 0, 13, "COMPOUND_TEXT"));
    const auto gtkFrameExtentsCookie =
        Sent(xcb_intern_atom(connection_, 0, 18, "_GTK_FRAME_EXTENTS"));
    const auto takeFocusCookie = Sent(xcb_intern_atom(connection_, 0, 13, "WM_TAKE_FOCUS"));
    const auto showStampCookie = Sent(xcb_intern_atom(connection_, 0, 18, "_KLEEVO_SHOW_STAMP"));
    const auto inputCookie = Sent(xcb_query_extension(connection_, 15, "XInputExtension"));
    const auto wmStateReply = Take(&xcb_intern_atom_reply, wmStateCookie);
    const auto compoundTextReply = Take(&xcb_intern_atom_reply, compoundTextCookie);
    const auto gtkFrameExtentsReply = Take(&xcb_intern_atom_reply, gtkFrameExtentsCookie);
    const auto takeFocusReply = Take(&xcb_intern_atom_reply, takeFocusCookie);
    const auto showStampReply = Take(&xcb_intern_atom_reply, showStampCookie);
    const auto inputReply = Take(&xcb_query_extension_reply, inputCookie);
    if (inputReply && inputReply->present)
        inputOpcode_ = inputReply->major_opcode;
    // On failure the library has already released what it allocated.
    ewmhReady_ = xcb_ewmh_init_atoms_replies(&ewmh_, ewmhCookies, nullptr) != 0;
    if (!ewmhReady_ || !wmStateReply || !compoundTextReply || !gtkFrameExtentsReply ||
        !takeFocusReply || !showStampReply || screen_ < 0 || screen_ >= ewmh_.nb_screens) {
        return;
    }
    wmState_ = wmStateReply->atom;
    compoundText_ = compoundTextReply->atom;
    gtkFrameExtents_ = gtkFrameExtentsReply->atom;
    takeFocus_ = takeFocusReply->atom;
    showStamp_ = showStampReply->atom;
    root_ = ewmh_.screens[screen_]->root;
    screenPixels_ = {ewmh_.screens[screen_]->width_in_pixels,
                     ewmh_.screens[screen_]->height_in_pixels};
}

XcbConnection::~XcbConnection() {
    if (ewmhReady_) {
        xcb_ewmh_connection_wipe(&ewmh_);
    }
    xcb_disconnect(connection_);
}

bool XcbConnection::Reachable(const char* displayName) {
    xcb_connection_t* connection = xcb_connect(displayName, nullptr);
    const bool reached = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return reached;
}

void XcbConnection::MayHaveRead() {
    if (!mayHaveQueued_) {
        mayHaveQueued_ = true;
        if (mayHaveQueuedHook_) {
            mayHaveQueuedHook_();
        }
    }
}

void XcbConnection::Flush() {
    MayHaveRead();
    xcb_flush(connection_);
}

void XcbConnection::CountWaitFor(unsigned int sequence) {
    MayHaveRead();
    // Sequence numbers wrap at 32 bits; the signed difference orders them.
    if (!waited_ || static_cast<std::int32_t>(sequence - sentBeforeLastWait_) > 0) {
        ++roundTrips_;
        sentBeforeLastWait_ = newestSent_;
        waited_ = true;
    }
}

xcb_get_property_cookie_t XcbConnection::RequestProperty(xcb_window_t window, xcb_atom_t property,
                                                         std::uint32_t units) {
    return Sent(
        xcb_get_property(connection_, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, units));
}

Reply<xcb_get_property_reply_t> XcbConnection::TakeProperty(xcb_get_property_cookie_t cookie) {
    auto reply = Take(&xcb_get_property_reply, cookie);
    if (reply) {
        propertyBytesRead_ +=
            static_cast<std::uint64_t>(xcb_get_property_value_length(reply.get()));
    }
    return reply;
}

void XcbConnection::SelectEvents(xcb_window_t window, std::uint32_t mask) {
    xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &mask);
}

void XcbConnection::Configure(xcb_window_t window, std::uint16_t valueMask,
                              std::span<const std::uint32_t> values) {
    Sent(xcb_configure_window(connection_, window, valueMask, values.data()));
    Flush();
}

} // namespace kleevo::x11
