// A thread started on another core than the one that starts it.
//
// A new thread is often queued on its creator's core, where it waits for the creator's time slice
// to end (milliseconds) before it runs; work meant to run beside the creator would then run after
// it. This one is kept off the creator's core until it has started, and may go anywhere after.
#pragma once

#include <functional>
#include <pthread.h>

namespace kelvorin::platform {

class ThreadAside {
public:
    // Runs `work` on the new thread; where no thread can be started, on this one before returning.
    explicit ThreadAside(std::function<void()> work);
    // Waits for the work to end.
    ~ThreadAside();
    ThreadAside(const ThreadAside&) = delete;
    ThreadAside& operator=(const ThreadAside&) = delete;

private:
    static void* start(void* self);
    std::function<void()> work_;
    cpu_set_t allowed_{};  // the creator's cores, which the thread takes back once it runs
    pthread_t thread_{};
    bool started_ = false;
};

}  // namespace kelvorin::platform
