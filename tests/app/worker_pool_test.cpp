/*
 * Checks that a pool finishes its jobs before its scope closes: the counter and the flag are
 * declared outside that scope, so the captured references outlast the workers.
 */
#include "app/worker_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>

namespace kelvorin::app {
namespace {

TEST(WorkerPool, EveryJobGivenRunsBeforeThePoolEnds) {
    std::atomic<int> done = 0;
    {
        WorkerPool pool(2);
        for (int i = 0; i < 200; ++i) pool.submit([&] { done.fetch_add(1); });
    }
    EXPECT_EQ(done.load(), 200);
}

TEST(WorkerPool, AJobMayOutliveTheCallerThatGaveIt) {
    std::atomic<bool> ran = false;
    {
        WorkerPool pool(0);  // still one worker
        pool.submit([&] { ran = true; });
    }
    EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace kelvorin::app
