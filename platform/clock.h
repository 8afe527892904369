// The performance counter and the clocks, in place of the Windows timing calls.
#pragma once

#include <cstdint>

namespace plat {

// A monotonic counter and its ticks per second (nanoseconds here). Differences of two readings are what
// callers use; the absolute value means nothing.
uint64_t perf_counter();
uint64_t perf_frequency();

// Milliseconds on the monotonic clock, like the classic tick count (but 64-bit: it never wraps).
uint64_t tick_count_ms();
// The same at the kernel's tick resolution (a few milliseconds), read without asking for the exact time:
// cheap enough for a check made at every call of a routine called thousands of times a frame.
uint64_t coarse_tick_count_ms();

void sleep_ms(uint32_t milliseconds);

// The processor time all of this process's threads have used, in nanoseconds.
uint64_t process_cpu_ns();

// The local wall-clock time, broken down, for log names and headers.
struct LocalTime {
    int year        = 0;  // e.g. 2026
    int month       = 0;  // 1..12
    int day         = 0;  // 1..31
    int hour        = 0;
    int minute      = 0;
    int second      = 0;
    int millisecond = 0;
};
LocalTime local_time();

// Seconds since 1970 on the wall clock.
int64_t unix_time();

}  // namespace plat
