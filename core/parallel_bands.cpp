#include "core/parallel_bands.hpp"

#include "core/error.hpp"
#include "core/parallel.hpp"

#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <vector>

namespace kelvorin::core {

struct BandsMade::Pipeline {
    Pipeline(std::size_t bands, const std::function<void(std::size_t)>& make_band)
        : count(bands), make(make_band), made(bands), failures(bands) {}

    const std::size_t count;
    const std::function<void(std::size_t)>& make;
    std::atomic<std::size_t> next{0};  // the first band nobody has claimed
    std::vector<std::atomic<bool>> made;
    std::vector<std::exception_ptr> failures;  // each written by its band's maker before the band is made
    std::size_t waited = 0;                    // the reader's own: bands [0, waited) are made

    // Claims the next band and makes it; false when every band is claimed. A band's parallel loops
    // are isolated: a thread waiting in one could otherwise take up another band, and the band it
    // holds would wait for that one.
    bool make_next() {
        const std::size_t band = next.fetch_add(1, std::memory_order_relaxed);
        if (band >= count) return false;
        try {
            tbb::this_task_arena::isolate([&] { make(band); });
        } catch (...) {
            failures[band] = std::current_exception();
        }
        made[band].store(true, std::memory_order_release);
        made[band].notify_all();
        return true;
    }

    // No band is claimed after this.
    void stop() { next.store(count, std::memory_order_relaxed); }
};

void BandsMade::wait_for(std::size_t end) const {
    Pipeline& p = pipeline_;
    ensure(end <= p.count, "BandsMade: a band past the last");
    for (; p.waited < end; ++p.waited) {
        std::atomic<bool>& made = p.made[p.waited];
        while (!made.load(std::memory_order_acquire)) {
            // A band nobody has claimed yet is made here, so that it ends with one worker or none.
            if (p.next.load(std::memory_order_relaxed) <= p.waited)
                p.make_next();
            else
                made.wait(false, std::memory_order_acquire);
        }
        if (p.failures[p.waited]) std::rethrow_exception(p.failures[p.waited]);
    }
}

void make_bands_while(std::size_t count, const std::function<void(std::size_t band)>& make,
                      const std::function<void(const BandsMade& made)>& read, std::size_t leading) {
    BandsMade::Pipeline pipeline(count, make);
    const BandsMade made(pipeline);
    // The bands the reader starts on, each with the whole pool: started a band a worker, the first
    // would keep to one thread while the reader slept.
    for (std::size_t band = 0; band < leading && pipeline.make_next(); ++band) {
    }
    // The others are made a few at a time, each by a worker that the idle ones help in its loops:
    // made a band a worker, the bands the reader reaches first each keep to one thread and come late;
    // made one at a time, every band waits on the slowest worker of its loops. The calling thread is
    // one of the workers.
    const std::size_t others = worker_count() - 1;
    const std::size_t at_once = others > 0 ? std::max<std::size_t>(1, others / 3) : 0;
    const std::size_t helpers = std::min(count - std::min(count, leading), at_once);
    tbb::task_group workers;
    for (std::size_t k = 0; k < helpers; ++k)
        workers.run([&pipeline] {
            while (pipeline.make_next()) {
            }
        });
    try {
        read(made);
        made.wait_for(count);
    } catch (...) {
        pipeline.stop();
        workers.wait();
        throw;
    }
    workers.wait();
}

}  // namespace kelvorin::core
