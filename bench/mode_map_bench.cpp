// The modes' map analysis on the fixture's map of 1,024 x 1,024 tiles: the walking distances from one start
// by the bucket queue beside a plain Dijkstra over a heap on the same grid ("time_vs_heap_dijkstra", goal
// below 0.5), and the whole analysis of the map's scenario (its preview, clusters and walk grid; goal within
// 50 ms).
#include <benchmark/benchmark.h>

#include <queue>
#include <string>
#include <vector>

#include "bench/bench_reference.h"
#include "bench/bench_tileset_game.h"
#include "engine/map/Gamemap.h"
#include "engine/map/map_preview.h"
#include "port/data/port_modemap.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_map.h"

namespace {

// The scene is the first member, so it is set up before the constructor's body builds the map and
// destroyed after the other members. `ready` stays false if the scene or the walk grid fails, and
// both benchmarks check it before using the rest.
struct BenchMap {
    bench_support::TilesetGame scene{"modemap"};
    std::vector<uint8_t>       scenario;
    std::vector<uint8_t>       grid;
    int32_t                    columns = 0, rows = 0;
    bool                       ready = false;
    BenchMap() {
        if (!scene.ready) {
            return;
        }
        scenario                     = fixture::eight_computer_scenario(1024);
        const PortMapPreview preview = map_preview_from_chk(scenario.data(), scenario.size());
        // Four walk cells to a tile along each axis: 1,024 tiles give 4,096 columns, and the whole
        // grid 16,777,216 cells.
        columns                      = preview.width * 4;
        rows                         = preview.height * 4;
        ready                        = preview_walk_grid(preview, &grid);
    }
    // This body runs before any member is destroyed, so the mode map is reset while the scene
    // still exists.
    ~BenchMap() { reset_mode_map(); }
};

// Built on the first call and then shared by both benchmarks, so the costly setup happens once and
// outside their timed loops.
BenchMap& bench_map() {
    static BenchMap map;
    return map;
}

// The plain Dijkstra: a binary heap of (distance, cell), stale entries passed over, the same steps.
void heap_dijkstra(const std::vector<uint8_t>& grid, int32_t columns, int32_t rows, int32_t column,
                   int32_t row, std::vector<uint16_t>* out) {
    out->assign(grid.size(), kModeMapUnreached);
    // `best` holds tentative distances and may still fall; `out` receives a distance only when its
    // cell is settled.
    std::vector<int32_t> best(grid.size(), INT32_MAX);
    using Entry = std::pair<int32_t, int32_t>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> heap;
    // The bounds are tested before the grid is indexed, so neighbours beyond the map's edge count
    // as blocked.
    auto                                                           walk = [&](int c, int r) {
        return c >= 0 && r >= 0 && c < columns && r < rows && grid[size_t(r) * columns + c] != 0;
    };
    best[size_t(row) * columns + column] = 0;
    heap.push({0, row * columns + column});
    while (!heap.empty()) {
        const auto [d, cell] = heap.top();
        heap.pop();
        // A cell queued at 24 and later improved to 20 is in the heap twice. The 20 comes out
        // first and settles it; the 24 no longer matches `best` and is dropped.
        if (d != best[size_t(cell)]) {
            continue;
        }
        (*out)[size_t(cell)] = static_cast<uint16_t>(d);
        const int c = cell % columns, r = cell / columns;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                // A diagonal step also needs both cells beside it to be walkable, so a path can't
                // cut across a blocked corner.
                if ((dx == 0 && dy == 0) || !walk(c + dx, r + dy) ||
                    (dx != 0 && dy != 0 && (!walk(c + dx, r) || !walk(c, r + dy)))) {
                    continue;
                }
                // A straight step costs 10 and a diagonal one 14, close to 10 times the square
                // root of 2. Two cells across and one down cost 14 + 10 = 24.
                const int32_t next = d + (dx != 0 && dy != 0 ? 14 : 10);
                const int32_t at   = (r + dy) * columns + c + dx;
                // Cells whose shortest route costs more than the last level are never queued and
                // keep kModeMapUnreached. The strict comparison keeps routes of equal cost from
                // queueing a cell again.
                if (next <= kModeMapLastLevel && next < best[size_t(at)]) {
                    best[size_t(at)] = next;
                    heap.push({next, at});
                }
            }
        }
    }
}

void BM_ModeMapWalkDistances1024(benchmark::State& state) {
    BenchMap& map = bench_map();
    if (!map.ready) {
        state.SkipWithError("the bench map could not be made");
        return;
    }
    bench_support::PairTimes times;
    // Both vectors outlive the loop, so the results of the last iteration can be compared after
    // it.
    std::vector<uint16_t>    ours, theirs;
    // From the first start (its town's hall, 90 tiles out from the middle).
    const int32_t column = (512 - 90) * 4, row = (512 - 90) * 4;
    for (auto _ : state) {
        bench_support::time_pair(
            state, times,
            [&] {
                benchmark::DoNotOptimize(
                    walk_distances(map.grid.data(), map.columns, map.rows, column, row, &ours));
            },
            [&] { heap_dijkstra(map.grid, map.columns, map.rows, column, row, &theirs); });
    }
    // The times are reported only if both searches agree on every cell, unreached ones included.
    if (ours != theirs) {
        state.SkipWithError("the bucket queue and the heap disagree");
        return;
    }
    state.counters["cells"] = double(map.grid.size());
    bench_support::report_time(state, times, "heap_dijkstra");
}

void BM_ModeMapWholeAnalysis1024(benchmark::State& state) {
    BenchMap& map = bench_map();
    if (!map.ready) {
        state.SkipWithError("the bench map could not be made");
        return;
    }
    for (auto _ : state) {
        // The reset makes each pass start without the previous analysis; it lies inside the timed
        // loop, so its cost is counted.
        reset_mode_map();
        benchmark::DoNotOptimize(
            analyse_scenario_for_mode("the great mire", map.scenario.data(), map.scenario.size()));
    }
    // Read before the reset below, while the last analysis is still in place.
    state.counters["clusters"] = double(mode_map().clusters.size());
    reset_mode_map();
}

}  // namespace

// Three fixed iterations, as each one also runs the slow heap search over the whole grid.
BENCHMARK(BM_ModeMapWalkDistances1024)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ModeMapWholeAnalysis1024)->Unit(benchmark::kMillisecond);
