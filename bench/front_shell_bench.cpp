// The front-end shell's frame loop.
// - A pass's CPU time with a 300-element screen (layout and draw items at 1,920 x 1,080), the presenter's
//   work left out: its share of a 60 Hz period (goal below 0.25); the reference is the same screen laid out
//   by the UI kit alone, timed beside it, so the shell's own share shows as time_vs_kit.
// - The pacing: 600 passes of the loop at 60 Hz on the program's precise wait, the mean |pass - period| in
//   milliseconds (goal below 1 ms); the reference is the same loop waiting with a plain sleep.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#include "bench/bench_kit_screen.h"
#include "bench/bench_reference.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "port/front/port_ui_widgets.h"
#include "port/shell/port_front_shell.h"

namespace {

int32_t passes_left = 0;
void    counted_screen() {
       bench_support::kit_screen_of_300();
       if (--passes_left <= 0) {
           front_set_exit(3);
    }
}

std::vector<uint64_t> pass_starts;
bool                  no_message(plat::PortWindowMessage*) {
                     return false;
}
void no_dispatch(const plat::PortWindowMessage&) {}
void client_1080(int32_t* w, int32_t* h) {
    *w = 1920;
    *h = 1080;
}
bool begin_1080(int32_t w, int32_t h, int32_t* dw, int32_t* dh) {
    pass_starts.push_back(front_now_ns());
    *dw = w;
    *dh = h;
    return true;
}
bool drawn(int32_t, int32_t, float, int32_t, const char*) {
    return true;
}
void no_wait(uint64_t) {}
void sleep_wait(uint64_t ns) {
    std::this_thread::sleep_for(std::chrono::nanoseconds(ns));
}

PortFrontMachine machine_with(void (*wait)(uint64_t)) {
    return {&front_now_ns, wait, &no_message, &no_dispatch, &client_1080, &begin_1080, &drawn};
}

void BM_FrontShellFrameCpu(benchmark::State& state) {
    front_shell_reset();
    theme_palette()          = theme_designed_palette();
    const PortFrontMachine m = machine_with(&no_wait);
    set_front_machine(&m);
    set_front_content(&counted_screen);
    bench_support::PairTimes times;
    constexpr int32_t        kPasses = 60;
    int64_t                  passes  = 0;
    for (auto _ : state) {
        bench_support::time_pair(
            state, times,
            [&] {
                passes_left = kPasses;
                front_frame_loop(1920, 1080, 60);
            },
            [&] {
                for (int32_t i = 0; i < kPasses; ++i) {
                    bench_support::kit_screen_pass(1920, 1080);
                }
            });
        passes += kPasses;
    }
    const double pass_seconds         = times.ours / static_cast<double>(passes);
    state.counters["share_of_period"] = pass_seconds * 60.0;
    state.counters["pass_ms"]         = pass_seconds * 1000.0;
    bench_support::report_time(state, times, "kit");
    front_shell_reset();
}

// The mean distance of the passes' lengths from the period, in milliseconds.
double mean_pacing_error_ms(void (*wait)(uint64_t), int32_t passes) {
    const PortFrontMachine m = machine_with(wait);
    set_front_machine(&m);
    set_front_content(&counted_screen);
    pass_starts.clear();
    passes_left = passes;
    front_frame_loop(1920, 1080, 60);
    double sum = 0;
    for (size_t i = 1; i < pass_starts.size(); ++i) {
        sum += std::fabs(static_cast<double>(pass_starts[i] - pass_starts[i - 1]) / 1e6 - 1000.0 / 60);
    }
    return pass_starts.size() > 1 ? sum / static_cast<double>(pass_starts.size() - 1) : 0;
}

void BM_FrontShellPacing(benchmark::State& state) {
    front_shell_reset();
    theme_palette() = theme_designed_palette();
    double ours = 0, reference = 0;
    for (auto _ : state) {
        ours = mean_pacing_error_ms(&front_wait_precise, 600);
        state.PauseTiming();
        reference = mean_pacing_error_ms(&sleep_wait, 600);
        state.ResumeTiming();
    }
    state.counters["mean_error_ms"]       = ours;
    state.counters["sleep_mean_error_ms"] = reference;
    state.counters["error_vs_sleep"]      = reference > 0 ? ours / reference : 0;
    front_shell_reset();
}

}  // namespace

BENCHMARK(BM_FrontShellFrameCpu)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_FrontShellPacing)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
