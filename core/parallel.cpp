#include "core/parallel.hpp"

#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_invoke.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace kelvorin::core {
namespace {

// The cap from KELVORIN_THREADS, 0 when it is unset or not a positive number.
std::size_t environment_cap() {
    const char* text = std::getenv("KELVORIN_THREADS");
    if (text == nullptr) return 0;
    std::size_t value = 0;
    const char* end = text + std::strlen(text);
    auto [ptr, ec] = std::from_chars(text, end, value);
    if (ec != std::errc{} || ptr != end) return 0;
    return value;
}

// Installs the environment's cap on first use; the control lives as long as the process.
void apply_environment_cap() {
    static std::once_flag once;
    static std::unique_ptr<tbb::global_control> control;
    std::call_once(once, [] {
        if (std::size_t cap = environment_cap(); cap > 0)
            control = std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism, cap);
    });
}

}  // namespace

struct ThreadCap::Control {
    explicit Control(std::size_t workers) : control(tbb::global_control::max_allowed_parallelism, workers) {}
    tbb::global_control control;
};

ThreadCap::ThreadCap(std::size_t workers) {
    apply_environment_cap();
    control_ = std::make_unique<Control>(std::max<std::size_t>(workers, 1));
}

ThreadCap::~ThreadCap() = default;

void parallel_for_ranges(std::size_t count, std::size_t grain,
                         const std::function<void(std::size_t, std::size_t)>& body) {
    if (count == 0) return;
    // One range is all the pool would make of it: run it here, without waking the pool (or, in a
    // program's first loop, waiting for it to start).
    if (count <= grain) {
        body(0, count);
        return;
    }
    apply_environment_cap();
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, count, std::max<std::size_t>(grain, 1)),
                      [&body](const tbb::blocked_range<std::size_t>& r) { body(r.begin(), r.end()); });
}

void parallel_invoke(const std::function<void()>& first, const std::function<void()>& second) {
    apply_environment_cap();
    tbb::parallel_invoke(first, second);
}

void start_workers() noexcept {
    // A loop of one item a worker asks the pool for all of them; the items themselves do nothing.
    try {
        parallel_for_ranges(worker_count(), 1, [](std::size_t, std::size_t) {});
    } catch (...) {
    }
}

std::size_t worker_count() {
    apply_environment_cap();
    const std::size_t arena = static_cast<std::size_t>(tbb::this_task_arena::max_concurrency());
    const std::size_t allowed = tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism);
    return std::max<std::size_t>(1, std::min(arena, allowed));
}

}  // namespace kelvorin::core
