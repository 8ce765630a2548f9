#include "platform/YieldingThreads.h"

#if defined(__linux__)
#include <sched.h>
#endif

namespace kleevo {

YieldingThreads::YieldingThreads() {
#if defined(__linux__)
    const sched_param none{};
    changed_ =
        sched_getscheduler(0) == SCHED_OTHER && sched_setscheduler(0, SCHED_BATCH, &none) == 0;
#endif
}

YieldingThreads::~YieldingThreads() {
#if defined(__linux__)
    if (changed_) {
        const sched_param none{};
        sched_setscheduler(0, SCHED_OTHER, &none);
    }
#endif
}

} // namespace kleevo
