// A replay sought back: the demo game's replay (the two computers on the demo map) at frame 2,400 sought
// back to frame 1,300 (the snapshot of frame 1,200 restored, then 100 frames played without waiting), beside
// the one way there without seeking: the replay played from its start (its first frame) to frame 1,300.
// "time_vs_play_from_start" is the seek's time as a multiple of that run's; ms_seek and ms_play_from_start
// give each.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_demo_folder.h"
#include "bench/bench_reference.h"
#include "engine/base/frame_counter.h"
#include "engine/base/program_state.h"
#include "engine/game/game_loop.h"
#include "platform/files.h"
#include "port/base/port_start_hooks.h"
#include "port/replay/port_replay_seek.h"
#include "port/replay/port_snapshot.h"
#include "port/start/port_demo_game.h"
#include "tools/fixture/fixture_demo.h"

namespace {

using bench_support::open_demo_game;

constexpr uint32_t kRecordedFrames = 2600;
constexpr uint32_t kSeekFrom       = 2400;
constexpr uint32_t kSeekTo         = 1300;
constexpr int16_t  kInGame         = 3;

// Plays on (the forward run of a seek) until it reaches its target.
void run_forward() {
    while (replay_seek_running() && run_headless_frames(1) == 1) {
    }
}

void BM_ReplaySeekBack(benchmark::State& state) {
    DemoInstallSession session;
    DemoGameOptions    options;
    if (!open_demo_game(state, session, fixture::kDemoMapName, &options)) {
        return;
    }
    options.seed                  = 3;
    options.frame_cap             = kRecordedFrames;
    const DemoGameResult recorded = play_demo_game(options);
    const std::string    replay =
        plat::with_trailing_separator(get_data_folder()) + "maps/replays/LastReplay.rep";
    if (!recorded.ready || !plat::file_exists(replay)) {
        state.SkipWithError(recorded.ready ? "the game left no replay" : recorded.error.c_str());
        return;
    }
    const int16_t kept_state = program_state;
    program_state            = kInGame;
    reset_replay_seek();
    set_replay_seek_switch(true, {});
    bool                     measured = false;
    bench_support::PairTimes times;
    const DemoGameResult     played = play_demo_replay(replay, false, [&](uint32_t frame) {
        if (frame != kSeekFrom || measured) {
            return;
        }
        measured = true;
        for (auto _ : state) {
            bench_support::time_pair(
                    state, times,
                    [&] {
                    benchmark::DoNotOptimize(seek_replay(kSeekTo));
                    run_forward();
                },
                    [&] {
                    // The replay from its start: its first snapshot is its first frame, taken before any
                    // other, and it plays every frame from there.
                    benchmark::DoNotOptimize(seek_replay(replay_seek_first_frame()));
                    while (frame_counter < kSeekTo && run_headless_frames(1) == 1) {
                    }
                });
            // Back where the seek starts from, outside the times.
            state.PauseTiming();
            seek_replay(kSeekFrom);
            run_forward();
            state.ResumeTiming();
        }
        const double n = state.iterations() > 0 ? static_cast<double>(state.iterations()) : 1;
        bench_support::report_time(state, times, "play_from_start");
        state.counters["ms_seek"]            = times.ours * 1000.0 / n;
        state.counters["ms_play_from_start"] = times.reference * 1000.0 / n;
        state.counters["snapshot_bytes"]     = static_cast<double>(held_snapshot_bytes());
    });
    set_replay_seek_switch(false, {});
    reset_replay_seek();
    program_state = kept_state;
    if (!played.ready) {
        state.SkipWithError(played.error.c_str());
    } else if (!measured) {
        state.SkipWithError("the replay ended before the frame the seek starts from");
    }
}
BENCHMARK(BM_ReplaySeekBack)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
