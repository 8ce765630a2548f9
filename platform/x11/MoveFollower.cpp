// The follower's thread: it sleeps in the X connection's read until the frame's event comes.

#include "platform/x11/MoveFollower.h"

#include "platform/x11/X11Handles.h"

#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

namespace kleevo::x11 {

namespace {

// More moves than the program ever has to read at once before it answers them.
constexpr std::size_t MostUnmet = 16;

} // namespace

MoveFollower::MoveFollower(const char* displayName)
    : display_(displayName ? displayName : ""), displayGiven_(displayName != nullptr) {}

MoveFollower::~MoveFollower() {
    if (!connection_)
        return;
    // Wakes the thread out of its read: the connection breaks, and the read returns nothing.
    shutdown(xcb_get_file_descriptor(connection_), SHUT_RDWR);
    thread_.join();
    xcb_disconnect(connection_);
}

bool MoveFollower::Connect() {
    if (connection_)
        return !xcb_connection_has_error(connection_);
    connection_ = xcb_connect(displayGiven_ ? display_.c_str() : nullptr, nullptr);
    if (xcb_connection_has_error(connection_))
        return false;
    thread_ = std::thread([this] { Run(); });
    return true;
}

void MoveFollower::Run() {
    // Blocks in the library, which another thread's flush can read events for: it then wakes
    // this one, where a poll of the socket would sleep on.
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection_)) {
        OnEvent(*event);
        std::free(event);
    }
}

bool MoveFollower::Follow(Rule rule) {
    const std::lock_guard lock(mutex_);
    if (!Connect()) {
        EndLocked();
        return false;
    }
    if (rule.Frame != selected_) {
        const std::uint32_t none = 0;
        const std::uint32_t structure = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        if (selected_ != XCB_WINDOW_NONE)
            xcb_change_window_attributes(connection_, selected_, XCB_CW_EVENT_MASK, &none);
        xcb_change_window_attributes(connection_, rule.Frame, XCB_CW_EVENT_MASK, &structure);
        selected_ = rule.Frame;
    }
    if (rule.Follower != sentFor_)
        sent_.clear();
    since_ = xcb_no_operation(connection_).sequence;
    xcb_flush(connection_);
    rule_ = std::move(rule);
    return true;
}

void MoveFollower::EndLocked() {
    rule_.reset();
}

void MoveFollower::Stop() {
    const std::lock_guard lock(mutex_);
    EndLocked();
    sent_.clear();
}

bool MoveFollower::Following() const {
    const std::lock_guard lock(mutex_);
    return rule_.has_value();
}

bool MoveFollower::Met(xcb_window_t window, PixelPoint to) {
    const std::lock_guard lock(mutex_);
    if (window != sentFor_ || sent_.empty()) {
        if (rule_ && rule_->Follower == window)
            EndLocked();
        return false;
    }
    const auto found = std::find(sent_.begin(), sent_.end(), to);
    if (found == sent_.end()) {
        sent_.clear();
        EndLocked();
        return false;
    }
    sent_.erase(sent_.begin(), found + 1);
    return true;
}

void MoveFollower::Resized(xcb_window_t window) {
    const std::lock_guard lock(mutex_);
    if (rule_ && rule_->Follower == window)
        EndLocked();
}

void MoveFollower::OnEvent(const xcb_generic_event_t& event) {
    // What another client sent proves nothing; errors (a window gone) need no answer here.
    if ((event.response_type & 0x80) != 0 || event.response_type == 0)
        return;
    const std::lock_guard lock(mutex_);
    if (!rule_)
        return;
    // The five structure events share the layout of their first fields: event, then window.
    const auto& structure = reinterpret_cast<const xcb_map_notify_event_t&>(event);
    if (structure.event != rule_->Frame || structure.window != rule_->Frame)
        return;
    if (static_cast<std::int32_t>(event.full_sequence - since_) < 0) {
        return;
    }
    if (event.response_type != XCB_CONFIGURE_NOTIFY) {
        EndLocked();
        return;
    }
    const auto& configure = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
    if (configure.width != rule_->Width || configure.height != rule_->Height) {
        EndLocked();
        return;
    }
    const PixelPoint corner{rule_->Corner.X + (configure.x - rule_->FrameX),
                            rule_->Corner.Y + (configure.y - rule_->FrameY)};
    rule_->FrameX = configure.x;
    rule_->FrameY = configure.y;
    // A restack: the frame is where it was.
    if (corner == rule_->Corner)
        return;
    rule_->Corner = corner;
    const std::optional<PixelPoint> place = rule_->Place(corner);
    if (!place) {
        EndLocked();
        return;
    }
    const std::array values{WireCoordinate(place->X), WireCoordinate(place->Y)};
    xcb_configure_window(connection_, rule_->Follower, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y,
                         values.data());
    xcb_flush(connection_);
    if (sentFor_ != rule_->Follower) {
        sent_.clear();
        sentFor_ = rule_->Follower;
    }
    if (sent_.size() == MostUnmet)
        sent_.erase(sent_.begin());
    sent_.push_back(*place);

}

} // namespace kleevo::x11
