// The follower's thread: it sleeps in the X connection's read until the frame's event comes.

#include "platform/x11/MoveFollower.h"

#include "platform/x11/FloodRule.h"
#include "platform/x11/X11Handles.h"

#include <xcb/xcbext.h>

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <utility>

namespace kleevo::x11 {

namespace {

// More moves than the program ever has to read at once before it answers them.
constexpr std::size_t MostUnmet = 16;

// What woke the thread.
constexpr std::uint32_t WakeTag = 0;
constexpr std::uint32_t OwnTag = 1;
constexpr std::uint32_t GatedTag = 2;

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
    for (const int descriptor : {wake_, poll_, bell_})
        if (descriptor >= 0)
            close(descriptor);
    if (connection_)
        xcb_disconnect(connection_);
}

bool MoveFollower::StartThread() {
    if (thread_.joinable())
        return true;
    wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    poll_ = epoll_create1(EPOLL_CLOEXEC);
    if (wake_ < 0 || poll_ < 0)
        return false;
    epoll_event wake{EPOLLIN, {.u32 = WakeTag}};
    if (epoll_ctl(poll_, EPOLL_CTL_ADD, wake_, &wake) != 0)
        return false;
    thread_ = std::thread([this] { Run(); });
    return true;
}

// On the caller's thread, under the mutex; the thread takes the connection up at its next wake.
bool MoveFollower::Connect() {
    if (connection_)
        return !xcb_connection_has_error(connection_) && thread_.joinable();
    connection_ = xcb_connect(displayGiven_ ? display_.c_str() : nullptr, nullptr);
    return !xcb_connection_has_error(connection_) && StartThread();
}

bool MoveFollower::Gate(int socket) {
    const std::lock_guard lock(mutex_);
    if (gated_ >= 0 || socket < 0)
        return gated_ >= 0;
    bell_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // Watched once until the program has read what came: until then the socket stays readable.
    epoll_event news{EPOLLIN | EPOLLONESHOT, {.u32 = GatedTag}};
    if (bell_ < 0 || !StartThread() || epoll_ctl(poll_, EPOLL_CTL_ADD, socket, &news) != 0) {
        if (bell_ >= 0)
            close(bell_);
        bell_ = -1;
        return false;
    }
    gated_ = socket;
    return true;
}

void MoveFollower::Heard() {
    std::uint64_t count = 0;
    if (bell_ >= 0) [[maybe_unused]]
        const auto read = ::read(bell_, &count, sizeof count);
}

void MoveFollower::Rearm() {
    if (gated_ >= 0)
        Arm(gated_, GatedTag);
}

// A descriptor watched once more; if it is readable already, the thread wakes at once.
void MoveFollower::Arm(int descriptor, std::uint32_t tag) {
    epoll_event event{EPOLLIN | EPOLLONESHOT, {.u32 = tag}};
    epoll_ctl(poll_, EPOLL_CTL_MOD, descriptor, &event);
}

void MoveFollower::Ring() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = write(bell_, &one, sizeof one);
}

void MoveFollower::Run() {
    // The frame's events come to this connection too, made-up ones included, and a flood of
    // them read as it comes, a few at a time, keeps the thread busy: it reads by the watch's
    // flood rule. A real move in a flood is followed after the pause, or by the tick.
    auto countSince = std::chrono::steady_clock::now();
    std::size_t counted = 0;
    bool flooded = false;
    bool paused = false;
    std::chrono::steady_clock::time_point pausedUntil;
    // News for the program came while the note's move was on its way.
    bool newsWaits = false;
    for (;;) {
        int timeout = -1;
        if (paused) {
            const auto left = pausedUntil - std::chrono::steady_clock::now();
            timeout = static_cast<int>(std::max<std::int64_t>(
                0, std::chrono::ceil<std::chrono::milliseconds>(left).count()));
        }
        std::array<epoll_event, 3> ready{};
        const int count = epoll_wait(poll_, ready.data(), static_cast<int>(ready.size()), timeout);
        bool woken = false, arrived = false, news = false;
        for (int i = 0; i < count; ++i) {
            woken = woken || ready[i].data.u32 == WakeTag;
            arrived = arrived || ready[i].data.u32 == OwnTag;
            news = news || ready[i].data.u32 == GatedTag;
        }
        if (woken && !TakeWake())
            return;
        const auto now = std::chrono::steady_clock::now();
        if (paused && now >= pausedUntil) {
            // The pause is over: what came meanwhile is read now.
            paused = false;
            arrived = true;
        }
        if (arrived && own_ && !ownBroken_) {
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
                paused = true;
                pausedUntil = now + FloodPause;
            }
            TakeAnswer();
            if (xcb_connection_has_error(own_)) {
                // The thread goes on for the program's socket, and follows nothing.
                ownBroken_ = true;
                moveUnanswered_ = false;
                epoll_ctl(poll_, EPOLL_CTL_DEL, xcb_get_file_descriptor(own_), nullptr);
                const std::lock_guard lock(mutex_);
                EndLocked();
            } else if (!paused) {
                Arm(xcb_get_file_descriptor(own_), OwnTag);
            }
        }
        newsWaits = newsWaits || news;
        // The program hears of the move once the server has carried out the note's request:
        // woken before, it would take the CPU the server wants for it.
        if (newsWaits && (!moveUnanswered_ || paused)) {
            Ring();
            newsWaits = false;
        }
    }
}

// One read takes all that has arrived; reading the socket again until it is empty would, in a
// flood, read it a few events at a time for as long as the flood lasts.
std::size_t MoveFollower::TakeArrived() {
    std::size_t taken = 0;
    xcb_generic_event_t* event = xcb_poll_for_event(own_);
    while (event) {
        OnEvent(*event);
        std::free(event);
        ++taken;
        event = xcb_poll_for_queued_event(own_);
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
        if (!own_ && connection_) {
            own_ = connection_;
            epoll_event arrived{EPOLLIN | EPOLLONESHOT, {.u32 = OwnTag}};
            epoll_ctl(poll_, EPOLL_CTL_ADD, xcb_get_file_descriptor(own_), &arrived);
        }
    }
    TakeRule();
    return true;
}

// On the thread: the rule holds for what the server does once it has our next request, which
// has a reply, so that the thread knows when that is.
void MoveFollower::TakeRule() {
    const std::lock_guard lock(mutex_);
    if (!handed_ || !own_ || ownBroken_)
        return;
    if (handed_->Frame != selected_) {
        const std::uint32_t none = 0;
        const std::uint32_t structure = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        if (selected_ != XCB_WINDOW_NONE)
            xcb_change_window_attributes(own_, selected_, XCB_CW_EVENT_MASK, &none);
        xcb_change_window_attributes(own_, handed_->Frame, XCB_CW_EVENT_MASK, &structure);
        selected_ = handed_->Frame;
    }
    if (answerDue_)
        xcb_discard_reply(own_, asked_);
    asked_ = xcb_get_input_focus(own_).sequence;
    answerDue_ = true;
    xcb_flush(own_);
    taking_ = std::move(handed_);
    handed_.reset();
}

void MoveFollower::TakeAnswer() {
    if (moveUnanswered_) {
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        if (xcb_poll_for_reply(own_, moveAsked_, &reply, &error) != 0) {
            std::free(reply);
            std::free(error);
            moveUnanswered_ = false;
        }
    }
    if (!answerDue_)
        return;
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    if (xcb_poll_for_reply(own_, asked_, &reply, &error) == 0)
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
    xcb_configure_window(own_, rule_->Follower, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y,
                         values.data());
    // Answered once the server has carried the move out: the program's loop waits until then.
    if (moveUnanswered_)
        xcb_discard_reply(own_, moveAsked_);
    moveAsked_ = xcb_get_input_focus(own_).sequence;
    moveUnanswered_ = true;
    xcb_flush(own_);
    if (sentFor_ != rule_->Follower) {
        sent_.clear();
        sentFor_ = rule_->Follower;
    }
    if (sent_.size() == MostUnmet)
        sent_.erase(sent_.begin());
    sent_.push_back(*place);
}

} // namespace kleevo::x11
