#pragma once

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace kleevo::test {

// The deadline of every wait that is meant to be met, the same as the scripts' wait_for
// (tests/support/wait.sh): KLEEVO_WAIT_SECONDS of wall time, 60 s unless set. A deadline is how
// long a loaded machine may take, never a measure of speed: a wait that passes costs only as long
// as its condition takes, and a slow machine stretches every wait alike instead of failing the
// one whose guess was the tightest. A wait that is meant to run out (a check that nothing
// happens) keeps a span of its own, as that span is what it checks.
inline std::chrono::milliseconds WaitDeadline() {
    static const std::chrono::milliseconds deadline = [] {
        constexpr std::chrono::milliseconds fallback = std::chrono::seconds(60);
        const char* text = std::getenv("KLEEVO_WAIT_SECONDS");
        if (!text || !*text)
            return fallback;
        // Read as wait.sh reads it ("60", "2.5"), whatever the locale of the test.
        double seconds = 0;
        const char* last = text + std::strlen(text);
        const auto [end, error] = std::from_chars(text, last, seconds);
        // Unreadable or not above zero: the default, as no wait could ever pass with none.
        if (error != std::errc() || end != last || !(seconds > 0) || seconds > 86400)
            return fallback;
        return std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
    }();
    return deadline;
}

// The one wait of the C++ tests: polls condition until it holds or the deadline has passed, and
// says whether it held, with a last look once the time is up. Between polls, pause lets the world
// go on: by default a short sleep while a window manager or another program acts; the widget
// tests run the toolkit's events (WaitFor), the Windows tests pump the thread's messages.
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
bool WaitUntil(Condition condition, std::chrono::milliseconds deadline = WaitDeadline()) {
    return WaitUntil(condition, deadline,
                     [] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); });
}

} // namespace kleevo::test
