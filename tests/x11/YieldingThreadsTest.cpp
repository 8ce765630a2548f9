#include "platform/YieldingThreads.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <future>
#include <thread>

// The toolkit's threads become batch threads once the note is up; the calling thread, what ran
// before, and what the program starts after (the window services' follower, whose request the X
// server waits for) stay ordinary ones.

namespace kleevo::test {
namespace {

// A thread that waits until it is asked for its policy.
class Waiting {
public:
    Waiting()
        : thread_(
              [this] { policy_.set_value((ask_.get_future().wait(), sched_getscheduler(0))); }) {}
    ~Waiting() {
        if (thread_.joinable()) {
            Policy();
        }
    }
    int Policy() {
        ask_.set_value();
        const int policy = policy_.get_future().get();
        thread_.join();
        return policy;
    }

private:
    std::promise<void> ask_;
    std::promise<int> policy_;
    std::thread thread_;
};

int PolicyOfAThreadStartedNow() {
    int policy = -1;
    std::thread([&] { policy = sched_getscheduler(0); }).join();
    return policy;
}

TEST(YieldingThreadsTest, OnlyTheThreadsStartedWhileItNotesBecomeBatchThreads) {
    ASSERT_EQ(sched_getscheduler(0), SCHED_OTHER) << "the test runs as an ordinary thread";
    Waiting before;
    YieldingThreads yielding;
    Waiting toolkits;
    yielding.StopNoting();
    Waiting after;
    EXPECT_EQ(sched_getscheduler(0), SCHED_OTHER) << "nothing changes before the yield";
    yielding.Yield();
    EXPECT_EQ(toolkits.Policy(), SCHED_BATCH);
    EXPECT_EQ(before.Policy(), SCHED_OTHER);
    EXPECT_EQ(after.Policy(), SCHED_OTHER);
    EXPECT_EQ(sched_getscheduler(0), SCHED_OTHER);
    EXPECT_EQ(PolicyOfAThreadStartedNow(), SCHED_OTHER);
}

} // namespace
} // namespace kleevo::test
