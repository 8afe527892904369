// The GPU benchmarks' device: Mesa's software driver on every machine, so that the figures of two runs
// compare, and the program's presenter started headless on it.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/bench_reference.h"
#include "platform/gpu/gpu.h"
#include "port/front/port_ui_gpu.h"

#include "port/window/port_gpu_presenter.h"
#include "tests/support/gpu_device.h"

namespace bench_support {

// start_lavapipe_presenter: false, with the benchmark skipped under the presenter's error, when it cannot
// start.
inline bool start_lavapipe_presenter(benchmark::State& state) {
    test_support::pin_lavapipe();
    if (!start_gpu_presenter(nullptr, "vulkan", false)) {
        state.SkipWithError(presenter_error_text());
        return false;
    }
    return true;
}

// time_front_frame: the front end's frame of `items` over the planet, drawn by the presenter at width x
// height, timed beside the same frame without items (the reference `reference`: the planet alone); the
// frame's share of a 60 Hz period, its milliseconds and its items counted. False, with the benchmark
// skipped, when no frame begins.
inline bool time_front_frame(benchmark::State& state, const std::vector<PortDrawItem>& items,
                             const PlanetParams& planet, float scale, int32_t width, int32_t height,
                             const char* reference) {
    const int32_t count = static_cast<int32_t>(items.size());
    int32_t       dw = 0, dh = 0;
    if (!begin_front_frame(width, height, &dw, &dh)) {
        state.SkipWithError(front_gpu_status());
        return false;
    }
    draw_front_frame(dw, dh, planet, scale, items.data(), count, nullptr);
    PairTimes times;
    for (auto _ : state) {
        time_pair(
            state, times,
            [&] {
                begin_front_frame(width, height, &dw, &dh);
                draw_front_frame(dw, dh, planet, scale, items.data(), count, nullptr);
                plat::gpu::wait_for_idle(presenter_device());
            },
            [&] {
                begin_front_frame(width, height, &dw, &dh);
                draw_front_frame(dw, dh, planet, scale, nullptr, 0, nullptr);
                plat::gpu::wait_for_idle(presenter_device());
            });
    }
    const double frame_seconds        = times.ours / static_cast<double>(state.iterations());
    state.counters["share_of_period"] = frame_seconds * 60.0;
    state.counters["frame_ms"]        = frame_seconds * 1000.0;
    state.counters["items"]           = count;
    report_time(state, times, reference);
    return true;
}

}  // namespace bench_support
