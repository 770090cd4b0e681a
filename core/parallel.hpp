// The engine's data-parallel pool: parallel loops over rows, pixel ranges or slices, and fork-join.
//
// Every caller writes only its own part of the output and sums whole pictures afterwards in index
// order, so results never depend on the number of workers. The worker count is capped by the
// environment variable KELVORIN_THREADS (read once), and further, for a stretch of code, by a
// ThreadCap; tests use both to compare one worker with many.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace kelvorin::core {

// Calls body(begin, end) on disjoint ranges that together cover [0, count), of about `grain`
// items each, on the pool's workers. Returns when all have run.
void parallel_for_ranges(std::size_t count, std::size_t grain,
                         const std::function<void(std::size_t begin, std::size_t end)>& body);

// Calls body(i) for every i in [0, count), in parallel; for loops whose items are rows or blocks.
template <class Body>
    requires std::is_invocable_v<Body&, std::size_t>
void parallel_for(std::size_t count, Body&& body, std::size_t grain = 1) {
    parallel_for_ranges(count, grain, [&body](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) body(i);
    });
}

// Runs both functions, perhaps at the same time, and returns when both are done.
void parallel_invoke(const std::function<void()>& first, const std::function<void()>& second);

// Starts the pool: its library and its workers, which the first parallel loop would otherwise wait
// for. It takes a millisecond or more, so a program that has other work to do first (reading and
// decoding a file) calls it on a thread of its own. A failure is left for that first loop to meet.
void start_workers() noexcept;

// The number of workers a parallel loop may use now (at least 1).
std::size_t worker_count();

// While alive, no parallel loop uses more than `workers` workers (never more than the environment
// allows).
class ThreadCap {
public:
    explicit ThreadCap(std::size_t workers);
    ~ThreadCap();
    ThreadCap(const ThreadCap&) = delete;
    ThreadCap& operator=(const ThreadCap&) = delete;

private:
    struct Control;
    std::unique_ptr<Control> control_;
};

}  // namespace kelvorin::core
