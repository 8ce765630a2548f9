#include "platform/YieldingThreads.h"

#if defined(__linux__)
#include <dirent.h>
#include <sched.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>

namespace kleevo {

namespace {

// The process's threads by their ids, as the kernel lists them.
std::vector<int> ThreadsNow() {
    std::vector<int> threads;
#if defined(__linux__)
    struct Closer {
        void operator()(DIR* directory) const { closedir(directory); }
    };
    const std::unique_ptr<DIR, Closer> tasks(opendir("/proc/self/task"));
    if (!tasks) {
        return threads;
    }
    while (const dirent* entry = readdir(tasks.get())) {
        char* end = nullptr;
        const long id = std::strtol(entry->d_name, &end, 10);
        if (end != entry->d_name && *end == '\0' && id > 0) {
            threads.push_back(static_cast<int>(id));
        }
    }
    std::sort(threads.begin(), threads.end());
#endif
    return threads;
}

} // namespace

YieldingThreads::YieldingThreads() : before_(ThreadsNow()) {}

void YieldingThreads::StopNoting() {
    const std::vector<int> now = ThreadsNow();
    started_.clear();
    std::set_difference(now.begin(), now.end(), before_.begin(), before_.end(),
                        std::back_inserter(started_));
}

void YieldingThreads::Yield() {
#if defined(__linux__)
    const sched_param none{};
    // A thread that has ended meanwhile may have left its id to a new one; that is at worst a
    // thread of the toolkit's that waits for a free CPU at its wake-ups.
    for (const int thread : started_) {
        if (sched_getscheduler(thread) == SCHED_OTHER) {
            sched_setscheduler(thread, SCHED_BATCH, &none);
        }
    }
#endif
    started_.clear();
}

} // namespace kleevo
