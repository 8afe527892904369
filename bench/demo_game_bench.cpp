// Whole games of the demo install, stepped headless frame by frame as the program plays them: the demo (two
// computers and a watcher on 64 x 64) and eight computers building their towns and armies on 256 x 256 and
// on 1,024 x 1,024. Each iteration plays one game to its end (or the frame cap) and reports frames per
// second, the milliseconds of a frame (median, 99th percentile, worst), the frames, the units alive at the
// peak (counted every 16 frames, outside the frames' times) and at the end, and the winning slot, and the
// share of the frame each step takes: units (without their path requests), pathing, bullets, the computers,
// vision (the periodic fog refresh), the state hash of every frame and the rest (creep, flingies, thingies),
// over the logic frames and the hashing together. No reference program plays these games, so the figures
// stand alone; compare them run to run on one quiet core.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_demo_folder.h"
#include "engine/ai/SAI_Banker.h"
#include "engine/base/player_slot.h"
#include "engine/base/step_times.h"
#include "engine/units/record/PlayerTables.h"
#include "port/start/port_demo_game.h"
#include "port/start/port_run_report.h"
#include "tools/fixture/fixture_demo.h"

namespace {

using bench_support::open_demo_game;
using bench_support::report_step_shares;
using bench_support::sample_percentile;

// With VANTRELL_SLOT_TRACE=N set, every N frames a line per live slot goes to stderr: its units, supply used
// and available (whole supply), minerals and gas banked, halls, workers, soldiers, flyers and production
// buildings, and the size and top (priority, kind, type) of its request heap, so that what holds a side's
// growth back is read from a run, not guessed.
void trace_slots(uint32_t frame, const std::array<int, 8>& units) {
    for (int p = 0; p < 8; ++p) {
        if (units[p] == 0) {
            continue;
        }
        const int                race = player_slots[p].race;
        const fixture::DemoRace& d    = fixture::demo_race(race);
        const AiPlayer*          ai   = ai_player(p);
        std::fprintf(stderr,
                     "frame %6u slot %d race %d units %4d supply %3d/%3d minerals %5d gas %5d halls %u "
                     "workers %3u soldiers %3u flyers %3u production %u requests %2u top %u/%u/%u\n",
                     frame, p, race, units[p], player_supply_used(race, p) / 2,
                     player_supply_available(race, p) / 2, player_minerals[p], player_gas[p],
                     player_unit_count(d.hall, p) + (race == 0 ? player_unit_count(d.tech_building, p) : 0),
                     player_unit_count(d.worker, p), player_unit_count(d.soldier, p),
                     player_unit_count(d.flyer, p), player_unit_count(d.production, p), ai->request_count,
                     ai->request_count > 0 ? ai->requests[0].priority : 0,
                     ai->request_count > 0 ? ai->requests[0].kind : 0,
                     ai->request_count > 0 ? ai->requests[0].id : 0);
    }
}

void play(benchmark::State& state, const char* map, bool watcher, uint32_t seed) {
    DemoInstallSession session;
    DemoGameOptions    options;
    if (!open_demo_game(state, session, map, &options)) {
        return;
    }
    options.watcher     = watcher;
    options.seed        = seed;
    options.frame_cap   = 90000;  // past the end of every game these seeds play
    options.time_frames = true;
    options.time_steps  = true;
    int         peak    = 0;
    const char* every   = std::getenv("VANTRELL_SLOT_TRACE");
    const long  trace   = every != nullptr ? std::atol(every) : 0;
    options.after_frame = [&peak, trace](uint32_t frame) {
        if (trace > 0 && frame % trace == 0) {
            std::array<int, 8> units{};
            units_by_owner(units);
            trace_slots(frame, units);
        }
        if (frame % 16 == 0) {
            std::array<int, 8> units{};
            units_by_owner(units);
            int alive = 0;
            for (int n : units) {
                alive += n;
            }
            peak = std::max(peak, alive);
        }
    };
    DemoGameResult last;
    double         seconds = 0;
    for (auto _ : state) {
        last = play_demo_game(options);
        if (!last.ready) {
            state.SkipWithError(last.error.c_str());
            return;
        }
        for (double ms : last.frame_ms) {
            seconds += ms / 1000.0;
        }
    }
    state.counters["frames_per_s"] =
        seconds > 0 ? static_cast<double>(last.frames) * state.iterations() / seconds : 0;
    state.counters["ms_median"]     = sample_percentile(last.frame_ms, 0.5);
    state.counters["ms_p99"]        = sample_percentile(last.frame_ms, 0.99);
    state.counters["ms_worst"]      = sample_percentile(last.frame_ms, 1.0);
    state.counters["frames"]        = last.frames;
    state.counters["units_at_end"]  = last.units_at_end;
    state.counters["units_at_peak"] = peak;
    state.counters["winner_slot"]   = last.winner;
    state.counters["ended"]         = last.ended ? 1 : 0;
    report_step_shares(state, last.step_times);
}

void BM_DemoGame(benchmark::State& state) {
    play(state, fixture::kDemoMapName, true, 7);
}
BENCHMARK(BM_DemoGame)->Unit(benchmark::kMillisecond)->Iterations(3);

// Seed 4: a game that ends on both large maps (seeds 3 to 7 of the large map's game all end).
void BM_EightComputers256(benchmark::State& state) {
    play(state, fixture::kEightMapName, false, 4);
}
BENCHMARK(BM_EightComputers256)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_EightComputers1024(benchmark::State& state) {
    play(state, fixture::kGreatMapName, false, 4);
}
BENCHMARK(BM_EightComputers1024)->Unit(benchmark::kMillisecond)->Iterations(1);

// The eight computers of the 256 x 256 map over seeds 3 to 7, one game each: how many units the computers
// keep alive at once (units_at_peak) and the frame each game ends at, seed by seed.
void BM_EightComputers256Seeds(benchmark::State& state) {
    play(state, fixture::kEightMapName, false, static_cast<uint32_t>(state.range(0)));
}
BENCHMARK(BM_EightComputers256Seeds)->DenseRange(3, 7)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
