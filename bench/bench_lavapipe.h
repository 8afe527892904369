// The GPU benchmarks' device: Mesa's software driver on every machine, so that the figures of two runs
// compare, and the program's presenter started headless on it.
#pragma once

#include <benchmark/benchmark.h>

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

}  // namespace bench_support
