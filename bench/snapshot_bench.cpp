// Snapshots of the eight computers' game on 1,024 x 1,024 (the largest state the demo install makes): a take
// and a restore at frame 480, each beside a plain memcpy of as many bytes as the state holds
// (state_region_bytes), copied span by span into one buffer, the least any copy of the state costs. A take
// compares every page with the snapshot 240 frames before and copies only those that changed; a restore
// writes every page back. "time_vs_memcpy" is our time as a multiple of the copy's. The counters also give
// the state's bytes, the store's bytes after the first snapshot and what the second, 240 frames later,
// added to it (the cost of keeping a snapshot every 240 frames).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/bench_demo_folder.h"
#include "bench/bench_reference.h"
#include "engine/base/frame_counter.h"
#include "port/replay/port_snapshot.h"
#include "port/replay/port_state_spans.h"
#include "port/start/port_demo_game.h"
#include "tools/fixture/fixture_demo.h"

namespace {

using bench_support::open_demo_game;

constexpr int32_t  kBenchSet    = 77;
constexpr uint32_t kFirstFrame  = 240;
constexpr uint32_t kSecondFrame = 480;

// The plain copy of every span into one buffer.
void copy_state(std::vector<uint8_t>& into) {
    into.resize(state_region_bytes());
    uint8_t* at = into.data();
    for (const PortStateSpan& span : state_region_spans()) {
        std::memcpy(at, span.start, span.length);
        at += span.length;
    }
    benchmark::DoNotOptimize(into.data());
}

void snapshot_game(benchmark::State& state, bool restore) {
    DemoInstallSession session;
    DemoGameOptions    options;
    if (!open_demo_game(state, session, fixture::kGreatMapName, &options)) {
        return;
    }
    options.watcher     = false;
    options.seed        = 7;
    options.frame_cap   = kSecondFrame;
    bool measured       = false;
    options.after_frame = [&](uint32_t) {
        if (frame_counter == kFirstFrame) {
            drop_all_snapshots();
            take_snapshot(kBenchSet, kFirstFrame);
            state.counters["first_snapshot_bytes"] = static_cast<double>(snapshot_bytes());
            return;
        }
        if (frame_counter != kSecondFrame || measured) {
            return;
        }
        measured             = true;
        const uint64_t first = snapshot_bytes();
        take_snapshot(kBenchSet, kSecondFrame);
        state.counters["bytes_per_snapshot_at_240"] = static_cast<double>(snapshot_bytes() - first);
        state.counters["state_bytes"]               = static_cast<double>(state_region_bytes());
        std::vector<uint8_t>     copy;
        bench_support::PairTimes times;
        for (auto _ : state) {
            bench_support::time_pair(
                state, times,
                [&] {
                    if (restore) {
                        benchmark::DoNotOptimize(restore_snapshot(kBenchSet, kSecondFrame, false));
                    } else {
                        take_snapshot(kBenchSet, kSecondFrame);
                    }
                },
                [&] { copy_state(copy); });
        }
        bench_support::report_time(state, times, "memcpy");
        state.counters["ms_memcpy"] =
            state.iterations() > 0 ? times.reference * 1000.0 / static_cast<double>(state.iterations()) : 0;
        drop_all_snapshots();
    };
    const DemoGameResult game = play_demo_game(options);
    if (!game.ready) {
        state.SkipWithError(game.error.c_str());
    } else if (!measured) {
        state.SkipWithError("the game ended before its second snapshot");
    }
}

void BM_SnapshotTake1024(benchmark::State& state) {
    snapshot_game(state, false);
}
BENCHMARK(BM_SnapshotTake1024)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_SnapshotRestore1024(benchmark::State& state) {
    snapshot_game(state, true);
}
BENCHMARK(BM_SnapshotRestore1024)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
