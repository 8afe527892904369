// The heaviest computer-player load the program can seat: every seat of the demo install's 1,024 x 1,024
// map played by a computer, stepped headless frame by frame as the program plays it. Reports frames per
// second, the computers' step of a frame (mean, 99th percentile, worst, and its share of the frame time)
// and the process's peak resident memory. The map seats eight: the set-up's extra computers (slots beyond
// the classic eight) are not built, so a 64-computer game cannot be seated yet. No reference program plays
// this game; compare the figures run to run on one quiet core.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/bench_demo_folder.h"
#include "engine/ai/AiLevel.h"
#include "port/start/port_demo_game.h"
#include "tools/fixture/fixture_demo.h"

namespace {

using bench_support::open_demo_game;
using bench_support::sample_percentile;

uint64_t steady_us() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

double peak_resident_mb() {
    rusage usage{};
    return getrusage(RUSAGE_SELF, &usage) == 0 ? static_cast<double>(usage.ru_maxrss) / 1024.0 : 0;
}

void BM_EightComputers1024(benchmark::State& state) {
    DemoInstallSession session;
    DemoGameOptions    options;
    if (!open_demo_game(state, session, fixture::kGreatMapName, &options)) {
        return;
    }
    options.watcher     = false;
    options.seed        = 7;
    options.frame_cap   = static_cast<uint32_t>(state.range(0));
    options.time_frames = true;
    std::vector<double> ai_ms;
    options.after_frame = [&ai_ms](uint32_t) {
        ai_ms.push_back(static_cast<double>(ai_frame_microseconds()) / 1000.0);
    };
    set_ai_frame_clock(&steady_us);
    DemoGameResult last;
    double         frame_seconds = 0;
    double         ai_seconds    = 0;
    uint64_t       frames        = 0;
    for (auto _ : state) {
        ai_ms.clear();
        last = play_demo_game(options);
        if (!last.ready) {
            set_ai_frame_clock(nullptr);
            state.SkipWithError(last.error.c_str());
            return;
        }
        for (double ms : last.frame_ms) {
            frame_seconds += ms / 1000.0;
        }
        for (double ms : ai_ms) {
            ai_seconds += ms / 1000.0;
        }
        frames += last.frames;
    }
    set_ai_frame_clock(nullptr);
    int seated = 0;
    for (int units : last.units_at_start) {
        seated += units > 0 ? 1 : 0;
    }
    state.counters["computers"]       = seated;
    state.counters["frames"]          = last.frames;
    state.counters["frames_per_s"]    = frame_seconds > 0 ? static_cast<double>(frames) / frame_seconds : 0;
    state.counters["frame_ms_median"] = sample_percentile(last.frame_ms, 0.5);
    state.counters["ai_ms_mean"]      = frames > 0 ? ai_seconds * 1000.0 / static_cast<double>(frames) : 0;
    state.counters["ai_ms_p99"]       = sample_percentile(ai_ms, 0.99);
    state.counters["ai_ms_worst"]     = sample_percentile(ai_ms, 1.0);
    state.counters["ai_share"]        = frame_seconds > 0 ? ai_seconds / frame_seconds : 0;
    state.counters["peak_rss_mb"]     = peak_resident_mb();
    state.counters["units_at_end"]    = last.units_at_end;
}
BENCHMARK(BM_EightComputers1024)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
