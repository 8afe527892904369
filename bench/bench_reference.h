// Running our code beside a well-known reference in the same benchmark: each iteration times both,
// ours first, so that both see the same machine load and the same warm caches. The ratio is what counts;
// absolute times drift with the machine.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace bench_support {

struct PairTimes {
    double ours      = 0;  // seconds over all iterations
    double reference = 0;
};

// Times `ours` as the benchmark's own measurement and `reference` with the clock stopped, and adds both
// to `times`.
template <typename Ours, typename Reference>
void time_pair(benchmark::State& state, PairTimes& times, Ours&& ours, Reference&& reference) {
    using Clock = std::chrono::steady_clock;
    auto start  = Clock::now();
    ours();
    auto middle = Clock::now();
    state.PauseTiming();
    auto reference_start = Clock::now();
    reference();
    auto reference_end = Clock::now();
    state.ResumeTiming();
    times.ours += std::chrono::duration<double>(middle - start).count();
    times.reference += std::chrono::duration<double>(reference_end - reference_start).count();
}

// "speed_vs_<name>": how fast ours is as a share of the reference (0.5 = half its speed, 2 = twice).
inline void report_speed(benchmark::State& state, const PairTimes& times, const char* name) {
    if (times.ours > 0) {
        state.counters[std::string("speed_vs_") + name] = times.reference / times.ours;
    }
}

// "time_vs_<name>": how long ours takes as a multiple of the reference (1.5 = half as long again).
inline void report_time(benchmark::State& state, const PairTimes& times, const char* name) {
    if (times.reference > 0) {
        state.counters[std::string("time_vs_") + name] = times.ours / times.reference;
    }
}

}  // namespace bench_support
