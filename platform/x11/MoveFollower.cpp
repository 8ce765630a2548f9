// The follower's thread: it sleeps in the X connection's read until the frame's event comes.

#include "platform/x11/MoveFollower.h"

#include "platform/x11/FloodRule.h"
#include "platform/x11/X11Handles.h"

#include <xcb/xcbext.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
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
    if (thread_.joinable()) {
        {
            const std::lock_guard lock(mutex_);
            quit_ = true;
        }
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = write(wake_, &one, sizeof one);
        thread_.join();
    }
    if (wake_ >= 0)
        close(wake_);
    if (connection_)
        xcb_disconnect(connection_);
}

bool MoveFollower::Connect() {
    if (connection_)
        return thread_.joinable();
    connection_ = xcb_connect(displayGiven_ ? display_.c_str() : nullptr, nullptr);
    wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (xcb_connection_has_error(connection_) || wake_ < 0)
        return false;
    thread_ = std::thread([this] { Run(); });
    return true;
}

void MoveFollower::Run() {
    std::array<pollfd, 2> descriptors{pollfd{xcb_get_file_descriptor(connection_), POLLIN, 0},
                                      pollfd{wake_, POLLIN, 0}};
    // The frame's events come to this connection too, made-up ones included, and a flood of
    // them read as it comes, a few at a time, keeps the thread busy: it reads by the watch's
    // flood rule. A real move in a flood is followed after the pause, or by the tick.
    auto countSince = std::chrono::steady_clock::now();
    std::size_t counted = 0;
    bool flooded = false;
    for (;;) {
        if ((descriptors[1].revents & POLLIN) != 0 && !TakeWake())
            return;
        const auto now = std::chrono::steady_clock::now();
        if (now - countSince >= FloodPause) {
            countSince = now;
            counted = 0;
        }
        const std::size_t taken = TakeArrived();
        counted += taken;
        flooded = flooded ? taken > FloodGoesOn : counted > FloodEvents;
        if (flooded) {
            while (TakeArrived() > 0) {
            }
            counted = 0;
            countSince = now;
        }
        TakeAnswer();
        if (xcb_connection_has_error(connection_))
            return;
        if (flooded) {
            // The pause: only a rule handed over, or the end, is taken up meanwhile.
            const auto until = now + FloodPause;
            descriptors[0].revents = 0;
            for (auto left = until - std::chrono::steady_clock::now(); left.count() > 0;
                 left = until - std::chrono::steady_clock::now()) {
                const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
                if (poll(&descriptors[1], 1, static_cast<int>(ms)) <= 0 ||
                    (descriptors[1].revents & POLLIN) == 0)
                    continue;
                if (!TakeWake())
                    return;
            }
            descriptors[1].revents = 0;
            continue;
        }
        if (poll(descriptors.data(), descriptors.size(), -1) < 0)
            descriptors[0].revents = descriptors[1].revents = 0;
    }
}

// One read takes all that has arrived; reading the socket again until it is empty would, in a
// flood, read it a few events at a time for as long as the flood lasts.
std::size_t MoveFollower::TakeArrived() {
    std::size_t taken = 0;
    xcb_generic_event_t* event = xcb_poll_for_event(connection_);
    while (event) {
        OnEvent(*event);
        std::free(event);
        ++taken;
        event = xcb_poll_for_queued_event(connection_);
    }
    return taken;
}

bool MoveFollower::TakeWake() {
    std::uint64_t count = 0;
    [[maybe_unused]] const auto read = ::read(wake_, &count, sizeof count);
    {
        const std::lock_guard lock(mutex_);
        if (quit_)
            return false;
    }
    TakeRule();
    return true;
}

// On the thread: the rule holds for what the server does once it has our next request, which
// has a reply, so that the thread knows when that is.
void MoveFollower::TakeRule() {
    const std::lock_guard lock(mutex_);
    if (!handed_)
        return;
    if (handed_->Frame != selected_) {
        const std::uint32_t none = 0;
        const std::uint32_t structure = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        if (selected_ != XCB_WINDOW_NONE)
            xcb_change_window_attributes(connection_, selected_, XCB_CW_EVENT_MASK, &none);
        xcb_change_window_attributes(connection_, handed_->Frame, XCB_CW_EVENT_MASK, &structure);
        selected_ = handed_->Frame;
    }
    if (answerDue_)
        xcb_discard_reply(connection_, asked_);
    asked_ = xcb_get_input_focus(connection_).sequence;
    answerDue_ = true;
    xcb_flush(connection_);
    taking_ = std::move(handed_);
    handed_.reset();
}

void MoveFollower::TakeAnswer() {
    if (!answerDue_)
        return;
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    if (xcb_poll_for_reply(connection_, asked_, &reply, &error) == 0)
        return;
    std::free(reply);
    std::free(error);
    answerDue_ = false;
    const std::lock_guard lock(mutex_);
    if (taking_) {
        rule_ = std::move(taking_);
        since_ = asked_;
        taking_.reset();
    }
}

bool MoveFollower::Follow(Rule rule) {
    const std::lock_guard lock(mutex_);
    if (!Connect()) {
        EndLocked();
        return false;
    }
    if (rule.Follower != sentFor_)
        sent_.clear();
    // The rule in force stays until the new one is: the program hands one over after every move
    // it follows, and a move that came in between would be left to it. (Whatever ended the old
    // rule, a drag, a resize, a move of the program's own, has ended it already.)
    taking_.reset();
    handed_ = std::move(rule);
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = write(wake_, &one, sizeof one);
    return true;
}

void MoveFollower::EndLocked() {
    rule_.reset();
    taking_.reset();
    handed_.reset();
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
