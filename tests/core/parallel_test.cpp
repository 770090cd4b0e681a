/*
 * Checks that the parallel loops visit each index exactly once, for empty and uneven counts too,
 * that a cap of one worker is obeyed, and that results are the same with one worker or many.
 */
#include "core/parallel.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace kelvorin::core {
namespace {

TEST(Parallel, EveryIndexRunsOnce) {
    for (std::size_t count : {0u, 1u, 7u, 1000u}) {
        std::vector<std::atomic<int>> seen(count);
        parallel_for(count, [&](std::size_t i) { seen[i]++; });
        for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(seen[i].load(), 1) << count << " " << i;
    }
}

TEST(Parallel, RangesCoverTheCountWithoutOverlap) {
    std::vector<std::atomic<int>> seen(10'000);
    parallel_for_ranges(seen.size(), 64, [&](std::size_t begin, std::size_t end) {
        // No range may be empty, whatever is left at the end of the count: 10,000 is 156 × 64 +
        // 16.
        ASSERT_LT(begin, end);
        for (std::size_t i = begin; i < end; ++i) seen[i]++;
    });
    for (const auto& s : seen) ASSERT_EQ(s.load(), 1);
}

TEST(Parallel, ThreadCapLimitsWorkers) {
    {
        const ThreadCap cap(1);
        EXPECT_EQ(worker_count(), 1u);
    }
    EXPECT_GE(worker_count(), 1u);
}

TEST(Parallel, ResultsDoNotDependOnTheWorkerCount) {
    const auto run = [] {
        std::vector<double> out(4096);
        // Each slot depends on its own index alone, which lets the doubles be compared exactly.
        parallel_for(out.size(), [&](std::size_t i) { out[i] = static_cast<double>(i) * 0.1 + 1.0 / (i + 1); });
        return out;
    };
    std::vector<double> one;
    {
        const ThreadCap cap(1);
        one = run();
    }
    EXPECT_EQ(one, run());
}

TEST(Parallel, InvokeRunsBoth) {
    int a = 0, b = 0;
    parallel_invoke([&] { a = 1; }, [&] { b = 2; });
    EXPECT_EQ(a + b, 3);
}

}  // namespace
}  // namespace kelvorin::core
