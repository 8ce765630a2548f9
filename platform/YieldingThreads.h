#pragma once

#include <vector>

// The toolkit reads the window system's news on a thread of its own, and the X server wakes that
// thread on the server's own CPU: it writes to the thread's socket, and the kernel puts the
// reader where the writer runs, expecting the writer to sleep soon. It does not: a move of the
// note is written to the toolkit first and to everyone else after, and the reader, woken, took
// the server's CPU in between (and woke the event loop on it), so that the note's move reached
// the other programs (the probe of bench/perf, a compositor) up to a tenth of a millisecond late
// in one move of five. A batch thread never takes the CPU from a running one when it wakes; it
// waits for the server to sleep, or for a CPU of its own. The window services' follower thread,
// whose request the X server waits for, starts later and stays an ordinary thread.
//
// Only once the note is on the screen: at the start every wake-up of a batch reader (and of a
// batch main thread, which the toolkit's start would have to be to hand the policy on) waits for
// a CPU to come free, and on a busy machine the note's first picture came three times as late
// (bench/perf/startup.sh, load 25: 103 ms against 35).

namespace kleevo {

// The threads started between its making and StopNoting() become batch threads at Yield(); the
// calling thread and every other thread stay as they are. Does nothing where the system has no
// such policy, and leaves a thread that is not an ordinary one (the user chose otherwise) as it is.
class YieldingThreads {
public:
    YieldingThreads();

    void StopNoting();
    void Yield();

private:
    std::vector<int> before_;
    std::vector<int> started_;
};

} // namespace kleevo
