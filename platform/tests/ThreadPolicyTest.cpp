#include "platform/seams/ThreadPolicy.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

// The policy is the calling thread's alone: the thread beside it keeps its own,
// and the nice value (its share of the CPU) stays.
TEST(ThreadPolicy, AWorkerRunsAfterItsWakerWithItsShareKept) {
    const int policyBefore = ::sched_getscheduler(0);
    int policy = -1, niceBefore = 0, niceAfter = 1;
    bool set = false;
    std::thread worker([&] {
        const pid_t tid = pid_t(::syscall(SYS_gettid));
        niceBefore = ::getpriority(PRIO_PROCESS, id_t(tid));
        set = ThreadPolicy::RunAfterWaker();
        policy = ::sched_getscheduler(0);
        niceAfter = ::getpriority(PRIO_PROCESS, id_t(tid));
    });
    worker.join();
    ASSERT_TRUE(set);
    EXPECT_EQ(policy, SCHED_BATCH);
    EXPECT_EQ(niceAfter, niceBefore);
    EXPECT_EQ(::sched_getscheduler(0), policyBefore);
}

}  // namespace
