#pragma once

// The toolkit reads the window system's news on a thread of its own, and the X server wakes that
// thread on the server's own CPU: it writes to the thread's socket, and the kernel puts the
// reader where the writer runs, expecting the writer to sleep soon. It does not: a move of the
// note is written to the toolkit first and to everyone else after, and the reader, woken, took
// the server's CPU in between (and woke the event loop on it), so that the note's move reached
// the other programs (the probe of bench/perf, a compositor) up to a tenth of a millisecond late
// in one move of five. A batch thread never takes the CPU from a running one when it wakes; it
// waits for the server to sleep, or for a CPU of its own. The window services' follower thread,
// whose request the server waits for, starts later and stays an ordinary thread.

namespace kleevo {

// While it lives, the threads the calling thread starts are batch threads; the calling thread is
// one itself meanwhile, and an ordinary one again after. Does nothing where the system has no
// such policy, or where the calling thread is not an ordinary one (the user chose otherwise).
class YieldingThreads {
public:
    YieldingThreads();
    ~YieldingThreads();

    YieldingThreads(const YieldingThreads&) = delete;
    YieldingThreads& operator=(const YieldingThreads&) = delete;

private:
    bool changed_ = false;
};

} // namespace kleevo
