// The most heap a stretch of a test holds at once, counted by the sanitizer allocator's own hooks on every
// allocation and release of every thread: a reader that makes room for what a file claims shows here even
// when it frees the room again before returning.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
// GCC 12 installs no header for the allocator interface; these are the sanitizer runtime's own exports.
extern "C" {
int    __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                 void (*free_hook)(const volatile void*));
size_t __sanitizer_get_allocated_size(const volatile void* p);
}
#endif

namespace test_support {

namespace peak_heap_detail {

struct Counters {
    std::atomic<bool>    counting{false};
    std::atomic<int64_t> held{0};
    std::atomic<int64_t> peak{0};
};

inline Counters& counters() {
    static Counters c;
    return c;
}

#if defined(__SANITIZE_ADDRESS__)
inline void on_allocate(const volatile void*, size_t size) {
    Counters& c = counters();
    if (!c.counting.load(std::memory_order_relaxed)) {
        return;
    }
    const int64_t now =
        c.held.fetch_add(static_cast<int64_t>(size), std::memory_order_relaxed) + static_cast<int64_t>(size);
    int64_t seen = c.peak.load(std::memory_order_relaxed);
    while (now > seen && !c.peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
    }
}

inline void on_free(const volatile void* p) {
    Counters& c = counters();
    if (p == nullptr || !c.counting.load(std::memory_order_relaxed)) {
        return;
    }
    c.held.fetch_sub(static_cast<int64_t>(__sanitizer_get_allocated_size(p)), std::memory_order_relaxed);
}

// The hooks stay for the process (the runtime has no call to remove them) and count only while a
// PeakHeap is alive, so the next test runs as if they were not there.
inline bool install_hooks() {
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(on_allocate, on_free) != 0;
    return installed;
}
#endif

}  // namespace peak_heap_detail

// Whether heap counting is there: only in builds with the address sanitizer (the test command's).
inline bool peak_heap_available() {
#if defined(__SANITIZE_ADDRESS__)
    return peak_heap_detail::install_hooks();
#else
    return false;
#endif
}

// expect_peak_below: the most heap a stretch held (a PeakHeap's peak_bytes()) stays under `bound`. Where heap
// counting is not there the test says so: it is marked skipped with the reason, and its other checks still
// run (and still fail it).
inline void expect_peak_below(int64_t peak, int64_t bound, const std::string& what) {
    if (!peak_heap_available()) {
        GTEST_SKIP() << "the heap bound (" << what << ") is not checked: heap counting needs the address "
                     << "sanitizer's allocator";
    }
    EXPECT_LT(peak, bound) << what;
}

// PeakHeap
// From its making to peak_bytes(): the most bytes allocated and not yet released at one moment, counted from
// zero at its making (blocks released that were older than it lower the count). One at a time.
class PeakHeap {
public:
    PeakHeap() {
        peak_heap_available();
        auto& c = peak_heap_detail::counters();
        c.held.store(0);
        c.peak.store(0);
        c.counting.store(true);
    }
    ~PeakHeap() { peak_heap_detail::counters().counting.store(false); }
    PeakHeap(const PeakHeap&)            = delete;
    PeakHeap& operator=(const PeakHeap&) = delete;

    int64_t peak_bytes() const { return std::max<int64_t>(0, peak_heap_detail::counters().peak.load()); }
    // held_bytes: the bytes allocated since its making and not released now (less what older blocks freed
    // since), for a loop that must keep nothing from pass to pass.
    int64_t held_bytes() const { return peak_heap_detail::counters().held.load(); }
};

}  // namespace test_support
