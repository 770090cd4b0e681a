/*
 * Runs submitted jobs on a fixed set of threads that share one queue, guarded by mutex_ and
 * announced through ready_. Jobs start in the order given but may finish in another when there are
 * several workers.
 */
#include "app/worker_pool.hpp"

namespace kelvorin::app {

WorkerPool::WorkerPool(unsigned workers) {
    // Zero still gives one worker, or submitted jobs would never run.
    for (unsigned i = 0; i < (workers == 0 ? 1 : workers); ++i)
        workers_.emplace_back([this](std::stop_token stop) { work(stop); });
}

WorkerPool::~WorkerPool() {
    for (auto& worker : workers_) worker.request_stop();
    ready_.notify_all();
    workers_.clear();
}

void WorkerPool::submit(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    ready_.notify_one();
}

void WorkerPool::work(std::stop_token stop) {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, stop, [this] { return !jobs_.empty(); });
            // Jobs given before the stop still run: their callers wait for an answer.
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Runs without the lock, so other workers can take jobs meanwhile and a job may itself
        // call submit.
        job();
    }
}

}  // namespace kelvorin::app
