#include "platform/YieldingThreads.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <optional>
#include <thread>

// The toolkit's threads are started as batch threads, and what the program starts after them
// (the window services' follower, whose request the X server waits for) as ordinary ones.

namespace kleevo::test {
namespace {

int PolicyOfAThreadStartedNow() {
    int policy = -1;
    std::thread([&] { policy = sched_getscheduler(0); }).join();
    return policy;
}

TEST(YieldingThreadsTest, OnlyTheThreadsStartedWhileItLivesAreBatchThreads) {
    ASSERT_EQ(sched_getscheduler(0), SCHED_OTHER) << "the test runs as an ordinary thread";
    std::optional<YieldingThreads> yielding(std::in_place);
    EXPECT_EQ(PolicyOfAThreadStartedNow(), SCHED_BATCH);
    yielding.reset();
    EXPECT_EQ(sched_getscheduler(0), SCHED_OTHER);
    EXPECT_EQ(PolicyOfAThreadStartedNow(), SCHED_OTHER);
}

} // namespace
} // namespace kleevo::test
