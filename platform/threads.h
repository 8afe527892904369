// Threads and their locks, in place of the Windows primitives the engine was written against: the slim
// reader/writer lock, one-time initialisation and events (as condition variables).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <string>

namespace plat {

// The SRW lock: many readers or one writer, never recursive.
class SrwLock {
public:
    void lock_exclusive() { mutex_.lock(); }
    void unlock_exclusive() { mutex_.unlock(); }
    void lock_shared() { mutex_.lock_shared(); }
    void unlock_shared() { mutex_.unlock_shared(); }
    bool try_lock_exclusive() { return mutex_.try_lock(); }

    // Standard lockable names, so std::unique_lock and std::shared_lock work on it.
    void lock() { lock_exclusive(); }
    void unlock() { unlock_exclusive(); }
    bool try_lock() { return try_lock_exclusive(); }

private:
    std::shared_mutex mutex_;
};

// One-time initialisation: the first caller runs the function, every other caller waits for it.
class InitOnce {
public:
    template <typename F>
    void run(F&& f) {
        std::call_once(flag_, std::forward<F>(f));
    }

private:
    std::once_flag flag_;
};

// An event: manual-reset stays set until reset; auto-reset releases one waiter and clears itself.
class Event {
public:
    explicit Event(bool manual_reset = false, bool initially_set = false)
        : manual_reset_(manual_reset), set_(initially_set) {}

    void set();
    void reset();
    // Waits up to timeout_ms (UINT32_MAX waits for ever). Returns true when the event was set.
    bool wait(uint32_t timeout_ms = UINT32_MAX);

private:
    std::mutex              mutex_;
    std::condition_variable cond_;
    bool                    manual_reset_;
    bool                    set_;
};

// A small id of the calling thread, stable for its lifetime (the kernel's thread id).
uint32_t current_thread_id();

// Names the calling thread for debuggers and crash reports (cut to 15 characters on Linux).
void set_current_thread_name(const std::string& name);

}  // namespace plat
