/*
 * Times the building of walkable regions on a large map and the path searches over them, from the
 * region chain alone to the local waypoints alone and a stretch that needs both. The region build
 * runs beside a flood fill, and the region searches beside a plain A* over the same graph. The
 * regions live in pathing data shared by the whole program, so a map is published and built before
 * any search, and its regions stand until that data is freed. Where a region or local search is
 * called directly, the benchmark itself fills in the regions the search starts from.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <queue>
#include <utility>
#include <vector>

#include "bench/bench_reference.h"

#include "engine/pathing/PathingData.h"
#include "engine/pathing/Sai_path.h"
#include "engine/pathing/sai_PathCreate.h"
#include "tests/support/path_test_map.h"

namespace {

using test_support::PathTestMap;

// One map for several benchmarks, made on the first call and kept until the program ends. It holds
// the terrain only: each user still publishes it and builds its regions.
PathTestMap& large_map() {
    static PathTestMap* map = [] {
        auto* m = new PathTestMap(1024, 1024);
        test_support::add_large_map_terrain(*m);
        return m;
    }();
    return *map;
}

// The reference for the region build: a plain scanline flood fill that labels every 4-connected area of
// equally walkable mini-tiles, over the same mini-tile grid the build reads (4,096 x 4,096 for this map).
class MiniTileFloodFill {
public:
    // Copies the walkable grid once, outside the timed part, so that run() is charged for the
    // labelling alone. The copy does not follow later changes to the map. For 1,024 tiles a side
    // it holds 4,096 x 4,096 = 16,777,216 cells.
    explicit MiniTileFloodFill(const PathTestMap& map)
        : width_(map.width() * 4), height_(map.height() * 4), walk_(static_cast<size_t>(width_) * height_) {
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                walk_[static_cast<size_t>(y) * width_ + x] = map.mini_walkable(x, y) ? 1 : 0;
            }
        }
        labels_.resize(walk_.size());
    }

    // Labels every area; returns how many there are.
    uint32_t run() {
        // Label 0 means not yet reached, so the labels of an earlier run have to go first;
        // otherwise a second run would find nothing to fill.
        std::fill(labels_.begin(), labels_.end(), 0u);
        uint32_t areas = 0;
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                if (labels_[index(x, y)] == 0) {
                    // The number goes up before its use, so the labels start at 1 and the last one
                    // is also the count. Blocked areas are labelled and counted like walkable
                    // ones.
                    fill(x, y, ++areas);
                }
            }
        }
        return areas;
    }

private:
    size_t index(int x, int y) const { return static_cast<size_t>(y) * width_ + x; }

    // Works from a stack of seeds. Each seed grows into the whole run of its kind along its row,
    // the run is labelled, and every open run that touches it in the rows above and below leaves
    // one new seed.
    void fill(int x, int y, uint32_t label) {
        const uint8_t kind = walk_[index(x, y)];
        seeds_.clear();
        seeds_.emplace_back(x, y);
        while (!seeds_.empty()) {
            auto [sx, sy] = seeds_.back();
            seeds_.pop_back();
            size_t row = index(0, sy);
            // Another run may have covered this cell after it was pushed, for instance when two
            // runs in one row both border the same run below.
            if (labels_[row + sx] != 0) {
                continue;
            }
            int left = sx;
            while (left > 0 && labels_[row + left - 1] == 0 && walk_[row + left - 1] == kind) {
                --left;
            }
            int right = sx;
            while (right + 1 < width_ && labels_[row + right + 1] == 0 && walk_[row + right + 1] == kind) {
                ++right;
            }
            // Labelled before the neighbouring rows are looked at, so that a run reached from here
            // does not push this one again.
            for (int i = left; i <= right; ++i) {
                labels_[row + i] = label;
            }
            for (int ny : {sy - 1, sy + 1}) {
                if (ny < 0 || ny >= height_) {
                    continue;
                }
                size_t other  = index(0, ny);
                bool   inside = false;
                for (int i = left; i <= right; ++i) {
                    bool open = labels_[other + i] == 0 && walk_[other + i] == kind;
                    // A seed is pushed only where an open stretch begins. For a run over columns 3
                    // to 9 with 3, 4, 6 and 7 open in the next row, the seeds are 3 and 6. A
                    // stretch that reaches beyond the run is still found whole, as its seed grows
                    // both ways when popped.
                    if (open && !inside) {
                        seeds_.emplace_back(i, ny);
                    }
                    inside = open;
                }
            }
        }
    }

    // The width and height have to stay declared before the grid, whose size is computed from them
    // during construction.
    int                              width_;
    int                              height_;
    std::vector<uint8_t>             walk_;
    std::vector<uint32_t>            labels_;
    // A member and not a local, so that its memory is reused from one fill to the next.
    std::vector<std::pair<int, int>> seeds_;
};

void BM_BuildRegionsLargeMap(benchmark::State& state) {
    PathTestMap&             map     = large_map();
    const MapTerrain&        terrain = map.publish();
    MiniTileFloodFill        flood(map);
    bench_support::PairTimes times;
    for (auto _ : state) {
        bool     built = false;
        uint32_t areas = 0;
        bench_support::time_pair(
            state, times,
            [&] { built = build_path_regions(terrain.width, terrain.height, terrain.tile_flags); },
            [&] { areas = flood.run(); });
        benchmark::DoNotOptimize(areas);
        if (!built) {
            state.SkipWithError("the map was refused");
            // Leaves the loop and not the function, so that the pathing data is still freed below.
            break;
        }
        state.counters["regions"]    = region_count();
        state.counters["fill_areas"] = areas;
    }
    bench_support::report_time(state, times, "flood_fill");
    free_pathing_data();
}
BENCHMARK(BM_BuildRegionsLargeMap)->Unit(benchmark::kMillisecond)->Iterations(3);

// Holds the large map's regions for the length of a benchmark and frees them on every way out, the
// early return after a refused map included. `ok` has to be checked before any search.
struct BuiltLarge {
    BuiltLarge() {
        const MapTerrain& terrain = large_map().publish();
        ok                        = build_path_regions(terrain.width, terrain.height, terrain.tile_flags);
    }
    ~BuiltLarge() { free_pathing_data(); }
    bool ok;
};

// The unit's extents around its position: from 8 pixels before it to 7 after it on both axes.
const int32_t kUnit[4] = {-8, -8, 7, 7};

// The reference for the region search: a plain A* over the same region graph (walkable neighbours, the
// distance between centres as the cost and the straight line to the goal as the estimate), with a binary
// heap and fresh tables for every search.
class RegionGraphAStar {
public:
    // The regions on the way, or 0 when the goal cannot be reached.
    int search(uint16_t from, uint16_t to) {
        const size_t count = static_cast<size_t>(region_count());
        // Infinity marks a region without a known way, so the first way found to it is always
        // cheaper.
        cost_.assign(count, INFINITY);
        came_.assign(count, kRegionNone);
        done_.assign(count, 0);
        using Entry = std::pair<double, uint16_t>;
        // Ordered by the cost so far plus the estimate, smallest on top; equal sums go to the
        // lower region number.
        std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
        cost_[from] = 0;
        open.emplace(distance(from, to), from);
        while (!open.empty()) {
            uint16_t at = open.top().second;
            open.pop();
            // The heap cannot change an entry, so a region that got cheaper is pushed again. Its
            // cheapest entry comes out first and the older ones are dropped here.
            if (done_[at]) {
                continue;
            }
            if (at == to) {
                // Counts both ends: a search from a region to itself gives 1, and a goal next to
                // the start gives 2. The walk back stops at `from`, which has no predecessor.
                int steps = 1;
                for (uint16_t r = to; r != from; r = came_[r]) {
                    ++steps;
                }
                return steps;
            }
            // Final from here on. The costs are straight lines between centres, so the straight
            // line to the goal never overestimates, and no later way to this region can be
            // shorter.
            done_[at]             = 1;
            const uint16_t* list  = nullptr;
            int             links = region_neighbor_list(at, &list);
            for (int k = 0; k < links; ++k) {
                uint16_t next = list[k];
                double   cost = cost_[at] + distance(at, next);
                if (next < count && !done_[next] && cost < cost_[next]) {
                    cost_[next] = cost;
                    came_[next] = at;
                    // The heap's key includes the estimate, while cost_ keeps the travelled part
                    // alone; mixing the two would add the estimate again at every step.
                    open.emplace(cost + distance(next, to), next);
                }
            }
        }
        return 0;
    }

private:
    // The 16-bit coordinates are subtracted as int, so the difference cannot overflow. Centres 300
    // apart across and 400 down are 500 apart.
    static double distance(uint16_t a, uint16_t b) {
        int16_t ax, ay, bx, by;
        region_center(a, &ax, &ay);
        region_center(b, &bx, &by);
        return std::hypot(static_cast<double>(ax - bx), static_cast<double>(ay - by));
    }

    std::vector<double>   cost_;
    std::vector<uint16_t> came_;
    std::vector<uint8_t>  done_;
};

// Across the map and through the wall's gap: the longest searches a large map asks for.
void BM_RegionSearchAcrossLargeMap(benchmark::State& state) {
    BuiltLarge built;
    if (!built.ok) {
        state.SkipWithError("the map was refused");
        return;
    }
    RegionGraphAStar         reference;
    bench_support::PairTimes times;
    int                      reference_chain = 0;
    for (auto _ : state) {
        PathSearch s;
        bench_support::time_pair(
            state, times,
            [&] {
                // The regions are filled in after the search is set up from its points. Both sides
                // look up their regions inside the timed part, so that cost falls on each alike.
                init_search_for_points(&s, 200, 200, 30000, 30000, kUnit);
                s.source_region      = region_at(200, 200);
                s.destination_region = region_at(30000, 30000);
                benchmark::DoNotOptimize(region_search(&s));
            },
            [&] { reference_chain = reference.search(region_at(200, 200), region_at(30000, 30000)); });
        // Overwritten in every round, which loses nothing, as each round repeats the same search.
        state.counters["chain"]       = s.chain_length;
        state.counters["nodes"]       = s.region_nodes_used;
        state.counters["astar_chain"] = reference_chain;
    }
    bench_support::report_time(state, times, "plain_astar");
}
BENCHMARK(BM_RegionSearchAcrossLargeMap)->Unit(benchmark::kMicrosecond);

// Many different searches on the open large map, as the moving units' scene asks them: from points of a
// 64-pixel grid to the mirrored points across the map. The search above is one search repeated, whose every
// jump the processor learns; here each search takes other turns, as in a game, and their mispredictions
// count.
void BM_RegionSearchesVariedOpenLargeMap(benchmark::State& state) {
    // No terrain is added here, unlike the shared large map.
    PathTestMap                map(1024, 1024);
    test_support::BuiltPathMap built(map);
    if (!built.built) {
        state.SkipWithError("the map was refused");
        return;
    }
    constexpr int        kPairs = 256;
    std::vector<int32_t> points;
    uint32_t             seed = 7;
    for (int k = 0; k < kPairs; ++k) {
        // A fixed seed gives the same 256 pairs in every run. The product wraps at 32 bits, which
        // is well defined for unsigned values, and the shift drops the low bits, which repeat
        // soonest in such a generator.
        seed            = seed * 1103515245u + 12345u;
        const int32_t i = static_cast<int32_t>((seed >> 8) % 100000);
        // Numbers the grid points row by row, 511 to a row. i = 1000 gives column 489 and row 1,
        // the point (31328, 96), whose mirrored goal is (1440, 32672).
        points.push_back(32 + 64 * (i % 511));
        points.push_back(32 + 64 * (i / 511));
    }
    // 32 pixels a tile, so 32,768. No start coordinate is below 32, so each mirrored one is at
    // most 32,736 and stays on the map.
    const int32_t            side = map.width() * 32;
    RegionGraphAStar         reference;
    bench_support::PairTimes times;
    int64_t                  regions          = 0;
    int64_t                  reference_chains = 0;
    for (auto _ : state) {
        bench_support::time_pair(
            state, times,
            [&] {
                for (int k = 0; k < kPairs; ++k) {
                    const int32_t x = points[2 * k];
                    const int32_t y = points[2 * k + 1];
                    PathSearch    s;
                    init_search_for_points(&s, x, y, side - x, side - y, kUnit);
                    s.source_region      = region_at(x, y);
                    s.destination_region = region_at(side - x, side - y);
                    // A search that fails adds 0 but still counts in the average below, and the
                    // reference does the same by returning 0.
                    regions += region_search(&s) ? s.chain_length : 0;
                }
            },
            [&] {
                for (int k = 0; k < kPairs; ++k) {
                    const int32_t x = points[2 * k];
                    const int32_t y = points[2 * k + 1];
                    reference_chains += reference.search(region_at(x, y), region_at(side - x, side - y));
                }
            });
    }
    state.counters["chain"] = static_cast<double>(regions) / static_cast<double>(state.iterations() * kPairs);
    state.counters["astar_chain"] =
        static_cast<double>(reference_chains) / static_cast<double>(state.iterations() * kPairs);
    state.SetItemsProcessed(state.iterations() * kPairs);
    bench_support::report_time(state, times, "plain_astar");
}
BENCHMARK(BM_RegionSearchesVariedOpenLargeMap)->Unit(benchmark::kMillisecond);

// One stretch of a path: the region chain and the local waypoints towards the next regions.
void BM_StartPathSearchLargeMap(benchmark::State& state) {
    BuiltLarge built;
    if (!built.ok) {
        state.SkipWithError("the map was refused");
        return;
    }
    for (auto _ : state) {
        PathSearch s;
        // The points lie 600 pixels apart on each axis. No regions are set here, unlike in the
        // benchmarks that call the region search directly.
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
        // The local search is called without the region search before it, so the start region has
        // to be given by hand.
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
        // Straight down the distance is 1,280 pixels, 40 times the spacing of the walls, but each
        // wall sends the way across to the next gap.
        init_search_for_points(&s, 100, 14, 100, 1294, kUnit);
        s.source_region = region_at(100, 14);
        benchmark::DoNotOptimize(local_path_search(&s, kRegionNoNext, 100, 1294));
        state.counters["points"] = s.point_count;
        state.counters["nodes"]  = s.local_nodes_used;
    }
    // This benchmark builds its own small map without the holder used above, so it frees the
    // regions itself, while the map still exists.
    free_pathing_data();
}
BENCHMARK(BM_LocalSearchWholeBudget)->Unit(benchmark::kMicrosecond);

}  // namespace
