/*
 * Builds the event from a mutex-guarded flag and a condition variable, and asks the system for the
 * thread's id and name.
 */
#include "platform/threads.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace plat {

void Event::set() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        set_ = true;
    }
    if (manual_reset_) {
        cond_.notify_all();
    } else {
        cond_.notify_one();
    }
}

void Event::reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    set_ = false;
}

bool Event::wait(uint32_t timeout_ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Checked before sleeping and after each wakeup, so an earlier set() is seen and a spurious
    // wakeup ignored.
    auto                         ready = [this] { return set_; };
    if (timeout_ms == UINT32_MAX) {
        cond_.wait(lock, ready);
    } else if (!cond_.wait_for(lock, std::chrono::milliseconds(timeout_ms), ready)) {
        return false;
    }
    // Cleared under the same lock, so one set() releases one waiter.
    if (!manual_reset_) {
        set_ = false;
    }
    return true;
}

uint32_t current_thread_id() {
    return static_cast<uint32_t>(::syscall(SYS_gettid));
}

void set_current_thread_name(const std::string& name) {
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

}  // namespace plat
