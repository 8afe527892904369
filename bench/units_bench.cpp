#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_unit_scene.h"
#include "engine/base/engine_capacities.h"
#include "engine/motion/CBullet.h"
#include "engine/pathing/Sai_path.h"
#include "engine/units/combat/Bullets.h"
#include "engine/units/combat/CUnitDetection.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/core/CUnitOrders.h"
#include "engine/units/orders/CUnitStep.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/UnitRefIndex.h"
#include "engine/world/map_state.h"
#include "tests/support/fight_scene.h"
#include "tests/support/unit_scene_data.h"

namespace {

using bench_support::bench_game;
using bench_support::BenchGame;

// One logic frame of the unit part: every unit's timers, order dispatch, movement and sprite step, moving
// units carrying a move order across the map. After the frames, the memory floor: the units' records
// copied with memcpy, the least a frame that reads every record can take on this machine
// (time_vs_memory_floor; timed apart, so that the copy does not push the records out of the caches between
// frames). A 100,000-unit run reports its time per unit as a multiple of the same scene's at 1,700 units
// (per_unit_vs_1700): above 1, each unit costs more in a larger game. Moving units are timed over the same
// 16 first frames after their orders at both sizes: their cost changes as the scene goes on (each ground
// unit's first region search falls in these frames, later the crowds meet in the middle), so a ratio of a
// few frames of one size against hundreds of the other compared two phases of the scene, not two sizes.
// The region searches per frame say how much of a frame is the paths' first search.

// The memory floor of n records: one copy of their bytes at this machine's bandwidth, in seconds.
double record_copy_seconds(int n) {
    using Clock                   = std::chrono::steady_clock;
    const size_t            bytes = sizeof(CUnit) * static_cast<size_t>(n);
    std::vector<uint8_t>    records(bytes, 1);
    std::vector<uint8_t>    copy(bytes, 0);
    int                     copies    = 0;
    const Clock::time_point copy_from = Clock::now();
    double                  copy_s    = 0;
    while (copies < 3 || copy_s < 0.05) {
        std::memcpy(copy.data(), records.data(), bytes);
        benchmark::DoNotOptimize(copy.data());
        ++copies;
        copy_s = std::chrono::duration<double>(Clock::now() - copy_from).count();
    }
    return copy_s / copies;
}

constexpr int kMovingFrames = 16;

// The seconds of a fresh moving scene's first frames at n units in a table of the capacity, every spread-th
// unit of the scene's full grid, or a negative number if it cannot be built.
double moving_scene_seconds(int capacity, int n, int spread = 1) {
    if (!bench_support::fill_bench_units(capacity, n, true, spread)) {
        return -1;
    }
    using Clock                  = std::chrono::steady_clock;
    const Clock::time_point from = Clock::now();
    for (int frame = 0; frame < kMovingFrames; ++frame) {
        step_units();
    }
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// Moving units, in rounds. The machine's load swings within seconds, and one 16-frame scene at each size,
// seconds apart, compared the load of two moments as much as the two sizes (back-to-back runs of the same
// build read 1.03 and 1.74). So each iteration is a round: a fresh 1,700-unit scene's first frames, then a
// fresh scene's at this size, and per_unit_vs_1700 compares the best round of each size, the time the work
// itself takes, with the worst figure beside it (per_unit_vs_1700_worst: the large scene's slowest round
// against the small one's fastest). The reported time is a frame of the large scene, the rounds' mean.
//
// The 1,700-unit scene is a classic game on a 64-tile map and the large one an extended game on a
// 1,024-tile map, where each unit's way across is sixteen times as long and its region search pops about
// thirty times the regions. So a round also times 1,700 units of the large scene itself, every
// (n / 1,700)-th of its grid with the same orders, and per_unit_vs_sparse compares with those: what each
// unit costs as the units grow on one map, without what the longer ways cost. The spread is odd: the grid's
// types and owners go round every four and eight places, and an even spread took only ground units of half
// the owners, a sparse scene with a third more searches per unit than the full one. The region nodes per
// unit of each size (region_nodes_per_unit, region_nodes_per_unit_1700) say how much longer those ways'
// searches are, and the nodes per search of the full and the sparse scene (region_nodes_per_search,
// region_nodes_per_search_sparse) whether a search grows with the units in play or with the map alone.
void step_moving_units_in_rounds(benchmark::State& state, int n) {
    const int spread          = (n / 1700) | 1;
    double    best_small      = 0;
    double    best_sparse     = 0;
    double    best_large      = 0;
    double    worst_large     = 0;
    uint32_t  searches        = 0;
    uint64_t  small_nodes     = 0;
    uint64_t  sparse_nodes    = 0;
    uint64_t  sparse_searches = 0;
    uint64_t  large_nodes     = 0;
    uint64_t  large_searches  = 0;
    for (auto _ : state) {
        const uint64_t small_from = path_search_counters.region_nodes_total;
        const double   small      = n == 1700 ? 0 : moving_scene_seconds(1700, 1700);
        small_nodes += path_search_counters.region_nodes_total - small_from;
        const PathSearchCounters sparse_from = path_search_counters;
        const double             sparse      = n == 1700 ? 0 : moving_scene_seconds(n, 1700, spread);
        sparse_nodes += path_search_counters.region_nodes_total - sparse_from.region_nodes_total;
        sparse_searches += path_search_counters.region_searches - sparse_from.region_searches;
        const uint32_t before     = path_search_counters.region_searches;
        const uint64_t large_from = path_search_counters.region_nodes_total;
        const double   large      = moving_scene_seconds(n, n);
        large_nodes += path_search_counters.region_nodes_total - large_from;
        large_searches += path_search_counters.region_searches - before;
        if (small < 0 || sparse < 0 || large < 0) {
            state.SkipWithError("the scene could not be built");
            return;
        }
        searches    = path_search_counters.region_searches - before;
        best_small  = best_small == 0 ? small : std::min(best_small, small);
        best_sparse = best_sparse == 0 ? sparse : std::min(best_sparse, sparse);
        best_large  = best_large == 0 ? large : std::min(best_large, large);
        worst_large = std::max(worst_large, large);
        state.SetIterationTime(large / kMovingFrames);
    }
    state.SetItemsProcessed(state.iterations() * kMovingFrames * n);
    state.counters["units"]                     = n;
    state.counters["rounds"]                    = static_cast<double>(state.iterations());
    state.counters["region_searches_per_frame"] = static_cast<double>(searches) / kMovingFrames;
    const double rounds                         = static_cast<double>(state.iterations());
    state.counters["region_nodes_per_unit"]     = static_cast<double>(large_nodes) / rounds / n;
    state.counters["time_vs_memory_floor"]      = best_large / kMovingFrames / record_copy_seconds(n);
    if (n != 1700) {
        state.counters["per_unit_vs_1700"]           = (best_large / n) / (best_small / 1700);
        state.counters["per_unit_vs_1700_worst"]     = (worst_large / n) / (best_small / 1700);
        state.counters["per_unit_vs_sparse"]         = (best_large / n) / (best_sparse / 1700);
        state.counters["region_nodes_per_unit_1700"] = static_cast<double>(small_nodes) / rounds / 1700;
        state.counters["region_nodes_per_search"] =
            static_cast<double>(large_nodes) / static_cast<double>(std::max<uint64_t>(1, large_searches));
        state.counters["region_nodes_per_search_sparse"] =
            static_cast<double>(sparse_nodes) / static_cast<double>(std::max<uint64_t>(1, sparse_searches));
    }
}

void BM_StepUnits(benchmark::State& state) {
    const int  n      = static_cast<int>(state.range(0));
    const bool moving = state.range(1) != 0;
    if (moving) {
        step_moving_units_in_rounds(state, n);
        return;
    }
    if (!bench_support::fill_bench_units(n, n, false)) {
        state.SkipWithError("the scene could not be built");
        return;
    }
    using Clock                             = std::chrono::steady_clock;
    const uint32_t          searches_before = path_search_counters.region_searches;
    const Clock::time_point from            = Clock::now();
    for (auto _ : state) {
        step_units();
    }
    // How many region searches the frames asked for.
    state.counters["region_searches_per_frame"] =
        static_cast<double>(path_search_counters.region_searches - searches_before) /
        static_cast<double>(state.iterations());
    const double frame_s =
        std::chrono::duration<double>(Clock::now() - from).count() / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["units"]                = n;
    state.counters["time_vs_memory_floor"] = frame_s / record_copy_seconds(n);

    static double per_unit_at_1700 = 0;
    const double  per_unit         = frame_s / n;
    if (n == 1700) {
        per_unit_at_1700 = per_unit;
    } else if (per_unit_at_1700 > 0) {
        state.counters["per_unit_vs_1700"] = per_unit / per_unit_at_1700;
    }
}
// Idle units also at 262,144, the largest table a game can have.
BENCHMARK(BM_StepUnits)->Args({1700, 0})->Args({100000, 0})->Args({262144, 0})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepUnits)
    ->Args({1700, 1})
    ->Args({100000, 1})
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(3);

// Creating n units into a fresh table: record, flingy, sprite, counts and completion.
void BM_CreateUnits(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    bench_support::fresh_bench_game();
    for (auto _ : state) {
        state.PauseTiming();
        BenchGame& g = bench_game();
        if (!g.game || !g.game->error.empty()) {
            state.SkipWithError("the scene could not be built");
            return;
        }
        g.game->start(n <= 1700 ? 1700 : n, 5);
        const int32_t step = n <= 1700 ? 32 : 64;
        const int32_t side = map_size.width_pixels / step - 1;
        state.ResumeTiming();
        for (int i = 0; i < n; ++i) {
            benchmark::DoNotOptimize(
                create_unit(unit_scene::kSoldier, 32 + step * (i % side), 32 + step * (i / side), i % 8));
        }
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_CreateUnits)->Arg(1700)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// Frames of a fight: n soldiers in blocks of 16 (two sides of eight, every one in reach of every enemy),
// the blocks 200 by 128 pixels apart, all guarding. Each frame is the unit step (acquisition, orders,
// weapons) and the bullets' step, over the first 120 frames of the fight.
bool fill_fight(int capacity, int n) {
    BenchGame& g = bench_support::fresh_bench_game();
    if (!g.game || !g.game->error.empty()) {
        return false;
    }
    g.game->start(capacity, 9);
    map_tile_flags.assign(static_cast<size_t>(map_size.width_tiles) * map_size.height_tiles, 0);
    engine_capacities.bullets = std::min(65535, std::max(100, n));
    reset_bullets();
    reset_shared_vision();
    if (!fight_scene::load_fight_data()) {
        return false;
    }
    const int32_t blocks_per_row = (map_size.width_pixels - 64) / 200;
    for (int i = 0; i < n; ++i) {
        const int     block = i / 16;
        const int     k     = i % 16;
        const int     side  = k / 8;
        const int32_t x     = 32 + 200 * (block % blocks_per_row) + 120 * side + 30 * ((k % 8) / 4);
        const int32_t y     = 32 + 128 * (block / blocks_per_row) + 30 * (k % 4);
        CUnit*        u     = fight_scene::place(unit_scene::kSoldier, x, y, side);
        if (u == nullptr) {
            return false;
        }
        order_unit(u, fight_scene::kGuard);
    }
    return true;
}

void run_fight_frames(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        if (!fill_fight(n <= 1700 ? 1700 : n, n)) {
            state.SkipWithError("the fight could not be set up");
            return;
        }
        state.ResumeTiming();
        for (int frame = 0; frame < 120; ++frame) {
            step_units();
            step_bullets();
        }
    }
    state.SetItemsProcessed(state.iterations() * 120 * n);
    state.counters["units"]   = n;
    state.counters["bullets"] = bullet_table.active_count;
}
void BM_FightFrames(benchmark::State& state) {
    run_fight_frames(state);
}
BENCHMARK(BM_FightFrames)->Arg(1600)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The reference: the same fight with every removal walking all units for their references, as the classic
// engine does (100,000 units take minutes that way: left out).
void BM_FightFramesWalkingEveryUnit(benchmark::State& state) {
    unit_reference_index_enabled = false;
    run_fight_frames(state);
    unit_reference_index_enabled = true;
}
BENCHMARK(BM_FightFramesWalkingEveryUnit)
    ->Arg(1600)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
