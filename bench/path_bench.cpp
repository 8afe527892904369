#include <benchmark/benchmark.h>

#include "engine/pathing/PathingData.h"
#include "engine/pathing/Sai_path.h"
#include "engine/pathing/sai_PathCreate.h"
#include "tests/support/path_test_map.h"

namespace {

using test_support::PathTestMap;

PathTestMap& large_map() {
    static PathTestMap* map = [] {
        auto* m = new PathTestMap(1024, 1024);
        test_support::add_large_map_terrain(*m);
        return m;
    }();
    return *map;
}

void BM_BuildRegionsLargeMap(benchmark::State& state) {
    PathTestMap&      map     = large_map();
    const MapTerrain& terrain = map.publish();
    for (auto _ : state) {
        bool built = build_path_regions(terrain.width, terrain.height, terrain.tile_flags);
        benchmark::DoNotOptimize(built);
        if (!built) {
            state.SkipWithError("the map was refused");
            break;
        }
        state.counters["regions"] = region_count();
    }
    free_pathing_data();
}
BENCHMARK(BM_BuildRegionsLargeMap)->Unit(benchmark::kMillisecond)->Iterations(3);

struct BuiltLarge {
    BuiltLarge() {
        const MapTerrain& terrain = large_map().publish();
        ok                        = build_path_regions(terrain.width, terrain.height, terrain.tile_flags);
    }
    ~BuiltLarge() { free_pathing_data(); }
    bool ok;
};

const int32_t kUnit[4] = {-8, -8, 7, 7};

// Across the map and through the wall's gap: the longest searches a large map asks for.
void BM_RegionSearchAcrossLargeMap(benchmark::State& state) {
    BuiltLarge built;
    if (!built.ok) {
        state.SkipWithError("the map was refused");
        return;
    }
    for (auto _ : state) {
        PathSearch s;
        init_search_for_points(&s, 200, 200, 30000, 30000, kUnit);
        s.source_region      = region_at(200, 200);
        s.destination_region = region_at(30000, 30000);
        benchmark::DoNotOptimize(region_search(&s));
        state.counters["chain"] = s.chain_length;
        state.counters["nodes"] = s.region_nodes_used;
    }
}
BENCHMARK(BM_RegionSearchAcrossLargeMap)->Unit(benchmark::kMicrosecond);

// One stretch of a path: the region chain and the local waypoints towards the next regions.
void BM_StartPathSearchLargeMap(benchmark::State& state) {
    BuiltLarge built;
    if (!built.ok) {
        state.SkipWithError("the map was refused");
        return;
    }
    for (auto _ : state) {
        PathSearch s;
        init_search_for_points(&s, 15800, 22000, 16400, 22600, kUnit);
        benchmark::DoNotOptimize(start_path_search(&s));
        state.counters["points"] = s.point_count;
        state.counters["nodes"]  = s.local_nodes_used;
    }
}
BENCHMARK(BM_StartPathSearchLargeMap)->Unit(benchmark::kMicrosecond);

void BM_LocalSearchLargeMap(benchmark::State& state) {
    BuiltLarge built;
    if (!built.ok) {
        state.SkipWithError("the map was refused");
        return;
    }
    for (auto _ : state) {
        PathSearch s;
        init_search_for_points(&s, 15800, 22400, 16400, 22420, kUnit);
        s.source_region = region_at(15800, 22400);
        benchmark::DoNotOptimize(local_path_search(&s, kRegionNoNext, 16400, 22420));
        state.counters["points"] = s.point_count;
        state.counters["nodes"]  = s.local_nodes_used;
    }
}
BENCHMARK(BM_LocalSearchLargeMap)->Unit(benchmark::kMicrosecond);

// A search that uses its whole node budget: walls every 32 pixels with the gaps alternating, so that the way
// is far longer than one stretch.
void BM_LocalSearchWholeBudget(benchmark::State& state) {
    PathTestMap map(48, 48);
    test_support::add_serpentine_walls(map, 39);
    const MapTerrain& terrain = map.publish();
    if (!build_path_regions(terrain.width, terrain.height, terrain.tile_flags)) {
        state.SkipWithError("the map was refused");
        return;
    }
    for (auto _ : state) {
        PathSearch s;
        init_search_for_points(&s, 100, 14, 100, 1294, kUnit);
        s.source_region = region_at(100, 14);
        benchmark::DoNotOptimize(local_path_search(&s, kRegionNoNext, 100, 1294));
        state.counters["points"] = s.point_count;
        state.counters["nodes"]  = s.local_nodes_used;
    }
    free_pathing_data();
}
BENCHMARK(BM_LocalSearchWholeBudget)->Unit(benchmark::kMicrosecond);

}  // namespace
