#include "platform/clock.h"

#include <time.h>

namespace plat {

uint64_t perf_counter() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

uint64_t perf_frequency() {
    return 1000000000ull;
}

uint64_t tick_count_ms() {
    return perf_counter() / 1000000ull;
}

uint64_t coarse_tick_count_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000ull + static_cast<uint64_t>(ts.tv_nsec) / 1000000ull;
}

uint64_t process_cpu_ns() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

void sleep_ms(uint32_t milliseconds) {
    timespec ts{};
    ts.tv_sec  = milliseconds / 1000;
    ts.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    while (nanosleep(&ts, &ts) != 0) {
    }
}

LocalTime local_time() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm parts{};
    localtime_r(&ts.tv_sec, &parts);
    LocalTime out;
    out.year        = parts.tm_year + 1900;
    out.month       = parts.tm_mon + 1;
    out.day         = parts.tm_mday;
    out.hour        = parts.tm_hour;
    out.minute      = parts.tm_min;
    out.second      = parts.tm_sec;
    out.millisecond = static_cast<int>(ts.tv_nsec / 1000000L);
    return out;
}

int64_t unix_time() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<int64_t>(ts.tv_sec);
}

}  // namespace plat
