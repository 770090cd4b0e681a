#include "platform/thread_aside.hpp"

#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace kelvorin::platform {
namespace {

cpu_set_t affinity() {
    cpu_set_t set;
    CPU_ZERO(&set);
    EXPECT_EQ(pthread_getaffinity_np(pthread_self(), sizeof set, &set), 0);
    return set;
}

// The work runs once, on a thread of its own that may run on every core its creator may, and the
// end of the object waits for it.
TEST(ThreadAside, RunsTheWorkOnceOnAThreadOfItsOwnAndIsWaitedFor) {
    const cpu_set_t mine = affinity();
    std::atomic<int> runs = 0;
    std::thread::id ran_on;
    cpu_set_t theirs;
    CPU_ZERO(&theirs);
    {
        const ThreadAside aside([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ran_on = std::this_thread::get_id();
            theirs = affinity();
            ++runs;
        });
    }
    EXPECT_EQ(runs.load(), 1);
    EXPECT_NE(ran_on, std::this_thread::get_id());
    EXPECT_TRUE(CPU_EQUAL(&theirs, &mine));
}

// Kept to one core, the creator can spare none: the thread starts where the creator runs.
TEST(ThreadAside, OnOneCoreTheThreadRunsThere) {
    const cpu_set_t before = affinity();
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof one, &one), 0);
    int cpu = -1;
    {
        const ThreadAside aside([&] { cpu = sched_getcpu(); });
    }
    const int here = sched_getcpu();
    ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof before, &before), 0);
    EXPECT_EQ(cpu, here);
}

}  // namespace
}  // namespace kelvorin::platform
