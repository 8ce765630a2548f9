#pragma once

#include <chrono>
#include <thread>

namespace kleevo::test {

// The one wait of the C++ tests: polls condition until it holds or the deadline has passed, and
// says whether it held, with a last look once the time is up. Between polls, pause lets the world
// go on: by default a short sleep while a window manager or another program acts; the widget
// tests run the toolkit's events (WaitFor), the Windows tests pump the thread's messages. A
// deadline is how long a loaded machine may take, never a measure of speed.
template <typename Condition, typename Pause>
bool WaitUntil(Condition condition, std::chrono::milliseconds deadline, Pause pause) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end)
            return condition();
        pause();
    }
    return true;
}

template <typename Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds deadline = std::chrono::seconds(10)) {
    return WaitUntil(condition, deadline,
                     [] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); });
}

} // namespace kleevo::test
