/*
 * Keeps a new thread off its creator's current core through the creation attributes, then has the
 * thread itself widen its affinity again, with allowed_ carrying the full set between the two, or
 * empty when nothing was narrowed.
 */
#include "platform/thread_aside.hpp"

#include <sched.h>

#include <utility>

namespace kelvorin::platform {

ThreadAside::ThreadAside(std::function<void()> work) : work_(std::move(work)) {
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) {
        work_();
        return;
    }
    const int here = sched_getcpu();
    cpu_set_t elsewhere;
    if (pthread_getaffinity_np(pthread_self(), sizeof allowed_, &allowed_) == 0 && here >= 0 &&
        here < CPU_SETSIZE && CPU_ISSET(here, &allowed_) && CPU_COUNT(&allowed_) > 1) {
        elsewhere = allowed_;
        CPU_CLR(here, &elsewhere);
        (void)pthread_attr_setaffinity_np(&attr, sizeof elsewhere, &elsewhere);
    } else {
        CPU_ZERO(&allowed_);
    }
    // allowed_ has to be settled before this call, since the new thread may read it in start at
    // once.
    started_ = pthread_create(&thread_, &attr, &ThreadAside::start, this) == 0;
    pthread_attr_destroy(&attr);
    if (!started_ && CPU_COUNT(&allowed_) > 0) {
        // Cores the system won't give the thread: started as any other then.
        CPU_ZERO(&allowed_);
        started_ = pthread_create(&thread_, nullptr, &ThreadAside::start, this) == 0;
    }
    // Neither attempt gave a thread: the work runs here, and started_ stays false so that the
    // destructor joins nothing.
    if (!started_) work_();
}

ThreadAside::~ThreadAside() {
    if (started_) pthread_join(thread_, nullptr);
}

void* ThreadAside::start(void* self) {
    auto* aside = static_cast<ThreadAside*>(self);
    if (CPU_COUNT(&aside->allowed_) > 0)
        (void)pthread_setaffinity_np(pthread_self(), sizeof aside->allowed_, &aside->allowed_);
    aside->work_();
    return nullptr;
}

}  // namespace kelvorin::platform
