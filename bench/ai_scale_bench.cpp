// The heaviest computer-player loads the program can seat, stepped headless frame by frame as the program
// plays them. BM_EightComputers1024: every classic seat of the demo install's 1,024 x 1,024 map played by a
// computer; frames per second, the computers' step of a frame (mean, 99th percentile, worst, and its share of
// the frame time) and the process's peak resident memory. BM_SixtyFourComputers1024: sixty-four computers on
// the demo install's extended map of that size, and in the same run the eight-computer game for as many
// frames; time_vs_eight_computers is its milliseconds per frame over eight times those of the eight (below 1
// grows slower than the players). The worker pool is VANTRELL_WORKERS's (run it under taskset on one core
// with 1, and on eight with 8); its timed run also reports the share of the frame each step takes (as
// demo_game_bench does). No reference program plays these games; compare the figures run to run.
// BM_SixtyFourComputersPools: the sixty-four-computer game played twice in one run, its units' sights laid
// down on a pool of one thread and then on one of eight (the rest of the game on VANTRELL_WORKERS's pool in
// both): the wall time of each game's frames and eight_vs_one, the first's over the second's (above 1 the
// eight threads are faster), with whether every frame's state hash came out the same.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "bench/bench_demo_folder.h"
#include "engine/ai/AiLevel.h"
#include "engine/base/player_slot.h"
#include "port/base/port_workers.h"
#include "port/game/port_vision.h"
#include "port/start/port_demo_game.h"
#include "port/start/port_run_report.h"
#include "tools/fixture/fixture_demo.h"

namespace {

using bench_support::open_demo_game;
using bench_support::report_step_shares;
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

// A game of `options` to its end or its cap, with the milliseconds of each frame and the units alive at the
// peak over every slot (counted every 16 frames, outside the frames' times).
struct TimedGame {
    DemoGameResult result;
    int            peak_units = 0;
    double         seconds    = 0;
};

TimedGame play_timed(DemoGameOptions options) {
    TimedGame game;
    options.time_frames = true;
    options.after_frame = [&game](uint32_t frame) {
        if (frame % 16 != 0) {
            return;
        }
        std::array<int, kMaxPlayerSlots> units{};
        units_by_owner(units);
        int alive = 0;
        for (int n : units) {
            alive += n;
        }
        game.peak_units = std::max(game.peak_units, alive);
    };
    game.result = play_demo_game(options);
    for (double ms : game.result.frame_ms) {
        game.seconds += ms / 1000.0;
    }
    return game;
}

void BM_SixtyFourComputers1024(benchmark::State& state) {
    DemoInstallSession session;
    DemoGameOptions    sixty_four;
    DemoGameOptions    eight;
    if (!open_demo_game(state, session, fixture::kSixtyFourMapName, &sixty_four) ||
        !open_demo_game(state, session, fixture::kGreatMapName, &eight)) {
        return;
    }
    sixty_four.melee_computers = 64;
    sixty_four.seed            = 5;
    sixty_four.frame_cap       = static_cast<uint32_t>(state.range(0));
    sixty_four.time_steps      = state.range(1) != 0;
    eight.watcher              = false;
    eight.seed                 = 5;
    eight.frame_cap            = sixty_four.frame_cap;
    TimedGame big;
    TimedGame classic;
    for (auto _ : state) {
        big = play_timed(sixty_four);
        if (!big.result.ready) {
            state.SkipWithError(big.result.error.c_str());
            return;
        }
        classic = play_timed(eight);
        if (!classic.result.ready) {
            state.SkipWithError(classic.result.error.c_str());
            return;
        }
    }
    int seated = 0;
    for (int units : big.result.units_at_start) {
        seated += units > 0 ? 1 : 0;
    }
    const double ms_per_frame = big.result.frames > 0 ? big.seconds * 1000.0 / big.result.frames : 0;
    const double eight_ms_per_frame =
        classic.result.frames > 0 ? classic.seconds * 1000.0 / classic.result.frames : 0;
    state.counters["computers"]          = seated;
    state.counters["frames"]             = big.result.frames;
    state.counters["ended"]              = big.result.ended ? 1 : 0;
    state.counters["game_seconds"]       = big.seconds;
    state.counters["frames_per_s"]       = big.seconds > 0 ? big.result.frames / big.seconds : 0;
    state.counters["ms_median"]          = sample_percentile(big.result.frame_ms, 0.5);
    state.counters["ms_p99"]             = sample_percentile(big.result.frame_ms, 0.99);
    state.counters["ms_worst"]           = sample_percentile(big.result.frame_ms, 1.0);
    state.counters["units_at_peak"]      = big.peak_units;
    state.counters["peak_rss_mb"]        = peak_resident_mb();
    state.counters["eight_frames"]       = classic.result.frames;
    state.counters["eight_ms_per_frame"] = eight_ms_per_frame;
    state.counters["time_vs_eight_computers"] =
        eight_ms_per_frame > 0 ? ms_per_frame / (8.0 * eight_ms_per_frame) : 0;
    if (sixty_four.time_steps) {
        report_step_shares(state, big.result.step_times);
    }
}
// The whole game's length (its end or 43,200 frames), a short one that the test command runs, and the whole
// game again with its steps timed for their shares (second argument 1). The timing hashes the state after
// every frame, as a game that checks every frame does, which the plain game does not: its frames run slower
// for the hash's passes through the caches, so compare the plain game's times, and the shares among
// themselves.
BENCHMARK(BM_SixtyFourComputers1024)
    ->Args({43200, 0})
    ->Args({600, 0})
    ->Args({43200, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The frames' wall time of a game of `options` with its sights laid down on a pool of `size` threads.
TimedGame play_on_sight_pool(const DemoGameOptions& options, int size) {
    PortWorkerPool pool(size);
    use_sight_pool(&pool);
    TimedGame game;
    game.result = play_demo_game(options);
    use_sight_pool(nullptr);
    for (double ms : game.result.frame_ms) {
        game.seconds += ms / 1000.0;
    }
    return game;
}

void BM_SixtyFourComputersPools(benchmark::State& state) {
    DemoInstallSession session;
    DemoGameOptions    options;
    if (!open_demo_game(state, session, fixture::kSixtyFourMapName, &options)) {
        return;
    }
    options.melee_computers = 64;
    options.seed            = 5;
    options.frame_cap       = static_cast<uint32_t>(state.range(0));
    options.time_frames     = true;
    options.hash_frames     = state.range(1) != 0;
    TimedGame one;
    TimedGame eight;
    for (auto _ : state) {
        one   = play_on_sight_pool(options, 1);
        eight = play_on_sight_pool(options, 8);
        if (!one.result.ready || !eight.result.ready) {
            state.SkipWithError((one.result.error + eight.result.error).c_str());
            return;
        }
    }
    state.counters["frames"]        = one.result.frames;
    state.counters["one_seconds"]   = one.seconds;
    state.counters["eight_seconds"] = eight.seconds;
    state.counters["eight_vs_one"]  = eight.seconds > 0 ? one.seconds / eight.seconds : 0;
    if (options.hash_frames) {
        state.counters["hashes_alike"] = one.result.hashes == eight.result.hashes ? 1 : 0;
    }
}
// The whole game's length, plain and with every frame hashed (which times the hash's passes too).
BENCHMARK(BM_SixtyFourComputersPools)
    ->Args({43200, 0})
    ->Args({43200, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
