#pragma once

// Moves one of the program's own windows after another window's outer frame the moment the
// frame's move arrives, on a thread and an X connection of its own, by the rule the follow tick
// hands over: the note then answers a move at the X server's pace, with none of the program's
// event loop on the way. The thread also stands between the server and the program's own
// connection (Gate), so that the loop hears of a move once the note's request is carried out.

#include "platform/WindowServices.h"

#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kleevo::x11 {

class MoveFollower {
public:
    struct Rule {
        xcb_window_t Follower = XCB_WINDOW_NONE; // the window moved
        xcb_window_t Frame = XCB_WINDOW_NONE;    // the watched window's outermost frame
        // Where the frame stood in the root, and its size, when the watched window's corner was
        // read; the corner then.
        std::int32_t FrameX = 0, FrameY = 0;
        std::uint32_t Width = 0, Height = 0;
        PixelPoint Corner;
        WindowServices::AheadPlace Place;
    };

    // Connects on the first Follow; displayName as xcb_connect takes it (null for $DISPLAY).
    explicit MoveFollower(const char* displayName);
    ~MoveFollower();

    MoveFollower(const MoveFollower&) = delete;
    MoveFollower& operator=(const MoveFollower&) = delete;

    // Follows by rule once the thread has taken it up (until then by the rule before, if one is
    // in force): the frame's moves that keep its size move the follower to rule.Place(the corner
    // the move brings). Any other change of the frame, or a corner Place gives nothing for, ends
    // the rule. Returns false, following nothing, where the display cannot be reached.
    bool Follow(Rule rule);
    void Stop();
    // Whether a rule is in force: the server has had the thread's request that the rule holds
    // from, so every change it makes from now on is followed by it.
    bool Following() const;

    // The program itself is about to move window to `to`: true where this thread has sent that
    // very move (the program reads the frame's moves after this thread, so its moves come
    // behind by what it has still to read), which is then not to be sent again. False for any
    // other move, which ends the rule: the program moves its window its own way.
    bool Met(xcb_window_t window, PixelPoint to);
    // The program resizes window: the rule, made for the size it had, ends.
    void Resized(xcb_window_t window);

    // Puts the thread between the X server and the program's own connection, whose socket is
    // given: the thread watches that socket too (it never reads it) and rings Bell() once news
    // has come on it, after it has sent the note's move for the same news. A move of the target
    // then wakes one thread of ours before the note's request goes out, not two: the program's
    // loop, woken with it, would run beside the thread on the X server's CPU (the server wakes
    // its readers as it goes to sleep) and hold the server off the request. Starts the thread;
    // false, watching nothing, where it cannot.
    bool Gate(int socket);
    // The descriptor the program's loop waits on in place of its socket; -1 without a gate.
    int Bell() const { return bell_; }
    // The program has heard the bell, before it reads its socket.
    void Heard();
    // The program has read its socket: the thread watches it again for what comes next.
    void Rearm();

private:
    bool Connect();
    bool StartThread();
    void Run();
    void Arm(int descriptor, std::uint32_t tag);
    void Ring();
    std::size_t TakeArrived();
    // The program woke the thread: false when it is to end, else the rule it handed is taken.
    bool TakeWake();
    void TakeRule();
    void TakeAnswer();
    void OnEvent(const xcb_generic_event_t& event);
    void EndLocked();

    std::string display_;
    bool displayGiven_ = false;
    // Only the thread uses the connection once it runs: xcb lets one thread sleep in poll() on
    // the socket while another's flush reads the event it waits for, and the event would then
    // wait in the queue for the next one. The program hands its rules over through the mutex and
    // wakes the thread with the eventfd.
    xcb_connection_t* connection_ = nullptr;
    int wake_ = -1;
    // What the thread sleeps on (epoll): the wake, its connection's socket and the program's,
    // each of the sockets watched once until it has been read; and the program's bell.
    int poll_ = -1;
    int gated_ = -1;
    int bell_ = -1;
    // The thread's own: its connection once taken up, whether that has broken, and the
    // request after the note's last move, whose answer says the server has carried it out.
    xcb_connection_t* own_ = nullptr;
    bool ownBroken_ = false;
    std::uint32_t moveAsked_ = 0;
    bool moveUnanswered_ = false;
    std::thread thread_;

    mutable std::mutex mutex_;
    bool quit_ = false;
    // A rule the thread has still to take up; one taken up, in force once the server has
    // answered the request it holds from; the one in force, and the request it holds from: an
    // event made before the server had that request may have been made before the program read
    // what the rule was made of, and the program answers it.
    std::optional<Rule> handed_;
    std::optional<Rule> taking_;
    std::uint32_t asked_ = 0;
    bool answerDue_ = false;
    std::optional<Rule> rule_;
    std::uint32_t since_ = 0;
    xcb_window_t selected_ = XCB_WINDOW_NONE;
    // The moves sent and not yet met by the program's own, oldest first.
    xcb_window_t sentFor_ = XCB_WINDOW_NONE;
    std::vector<PixelPoint> sent_;
};

} // namespace kleevo::x11
