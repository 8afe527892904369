#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/units/CUnit.h"
#include "engine/units/CUnitInit.h"
#include "engine/units/CUnitOrders.h"
#include "engine/units/CUnitStep.h"
#include "tests/support/unit_scene_data.h"

namespace {

// The scene's archive lives in a folder of its own for the run of the benchmarks.
struct BenchGame {
    std::string                           folder;
    std::unique_ptr<unit_scene::UnitGame> game;
    BenchGame() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vantrell-units-bench.XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            folder = pattern;
            game   = std::make_unique<unit_scene::UnitGame>(folder);
        }
    }
    ~BenchGame() {
        game.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

BenchGame& bench_game() {
    static BenchGame g;
    return g;
}

// Fills a new game of the capacity with n armed ground units and flyers on a grid, 64 pixels apart.
bool fill(int capacity, int n, bool moving) {
    BenchGame& g = bench_game();
    if (!g.game || !g.game->error.empty()) {
        return false;
    }
    g.game->start(capacity, 5);
    const int32_t step    = capacity <= 1700 ? 32 : 64;
    const int32_t side    = map_size.width_pixels / step - 1;
    int           created = 0;
    for (int i = 0; i < n; ++i) {
        const int32_t x    = 32 + step * (i % side);
        const int32_t y    = 32 + step * (i / side);
        const int     type = i % 4 == 3 ? unit_scene::kFlyer : unit_scene::kSoldier;
        CUnit*        u    = create_unit(type, x, y, i % 8);
        if (u == nullptr) {
            break;
        }
        if (moving) {
            order_unit_at_point(u, 6, map_size.width_pixels - x, map_size.height_pixels - y);
        }
        ++created;
    }
    return created == n;
}

// One logic frame of the unit part: every unit's timers, order dispatch and sprite step. Movement itself
// is not built yet, so "moving" units carry a move order whose handler reports and returns.
void BM_StepUnits(benchmark::State& state) {
    const int  n      = static_cast<int>(state.range(0));
    const bool moving = state.range(1) != 0;
    if (!fill(n <= 1700 ? 1700 : n, n, moving)) {
        state.SkipWithError("the scene could not be built");
        return;
    }
    for (auto _ : state) {
        step_units();
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["units"] = n;
}
BENCHMARK(BM_StepUnits)
    ->Args({1700, 0})
    ->Args({1700, 1})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Unit(benchmark::kMicrosecond);

// Creating n units into a fresh table: record, flingy, sprite, counts and completion.
void BM_CreateUnits(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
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
