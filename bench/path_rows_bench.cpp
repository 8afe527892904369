#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/pathing/PathingData.h"
#include "engine/pathing/Sai_path_rows.h"
#include "engine/pathing/sai_ContoursCreate.h"
#include "engine/pathing/sai_PathCreate.h"
#include "engine/units/finder/UnitFinder.h"
#include "tests/support/path_test_map.h"

namespace {

using test_support::PathTestMap;

// The window of one node expansion: 64 pixels each way, widened by a mid-sized unit's extents.
constexpr int32_t kReach = 64 + 8;

struct Lists {
    const ContourSegment* lists[4]   = {};
    int32_t               counts[4]  = {};
    int                   list_count = 0;
};

// A 1,024-tile map (32,768 pixels a side) of scattered blocks and a long wall, the same kind of terrain the
// path search benchmarks use, with its contours built the way a map load builds them.
// The lists are copied out and the pathing data freed at once, so that other benchmarks may build their own.
const Lists& built_map() {
    static std::vector<ContourSegment> copies[4];
    static const Lists                 lists = [] {
        Lists       out;
        PathTestMap map(1024, 1024);
        test_support::add_large_map_terrain(map);
        const MapTerrain& terrain = map.publish();
        if (build_path_regions(terrain.width, terrain.height, terrain.tile_flags) &&
            pathing_data->contours != nullptr) {
            for (int d = 0; d < 4; ++d) {
                const ContourSet* set = pathing_data->contours;
                copies[d].assign(set->lists[d], set->lists[d] + set->counts[d]);
                out.lists[d]  = copies[d].data();
                out.counts[d] = set->counts[d];
            }
            out.list_count = 4;
        }
        free_pathing_data();
        return out;
    }();
    return lists;
}

// One list as dense as a map gets: on every mini-tile row a blocked mini-tile every 128 pixels across the
// whole 32,768, so that a line in range holds 256 segments of which a window wants one.
const Lists& dense_rows() {
    static std::vector<ContourSegment> segments = [] {
        std::vector<ContourSegment> out;
        for (int32_t row = 0; row < 4096; ++row) {
            const int32_t shift = (row * 40) % 128;
            for (int32_t x = shift; x + 7 < 32768; x += 128) {
                out.push_back(ContourSegment{8 * row - 1, x, x + 7, kContourUp, 0x30, {0, 0}});
            }
        }
        return out;
    }();
    static const Lists lists = [] {
        Lists out;
        out.lists[0]   = segments.data();
        out.counts[0]  = static_cast<int32_t>(segments.size());
        out.list_count = 1;
        return out;
    }();
    return lists;
}

// Window centres spread over the map in a fixed order.
std::vector<int32_t> centres() {
    std::vector<int32_t> out;
    uint32_t             state = 12345;
    for (int k = 0; k < 2048; ++k) {
        state = state * 1664525u + 1013904223u;
        out.push_back(static_cast<int32_t>((state >> 8) % 32768));
    }
    return out;
}

void count_segment(void* data, const ContourSegment&) {
    ++*static_cast<int64_t*>(data);
}

// What the local search did before the index: a binary search for the first line, then every segment of
// every line in range.
int64_t plain_window(const ContourSegment* list, int32_t count, int32_t x, int32_t y) {
    const ContourSegment* end = list + count;
    const ContourSegment* it  = std::lower_bound(
         list, end, y - kReach, [](const ContourSegment& s, int32_t line) { return s.line < line; });
    int64_t found = 0;
    for (; it != end && it->line <= y + kReach; ++it) {
        if (it->low <= x + kReach && it->high >= x - kReach) {
            ++found;
        }
    }
    return found;
}

template <bool kRows>
void run_windows(benchmark::State& state, const Lists& lists) {
    if (lists.list_count == 0) {
        state.SkipWithError("the map was refused");
        return;
    }
    set_finder_check_mode(false);
    contour_rows_reset();
    const std::vector<int32_t> at    = centres();
    size_t                     k     = 0;
    int64_t                    found = 0;
    for (auto _ : state) {
        const int32_t x = at[k % at.size()];
        const int32_t y = at[(k + 1) % at.size()];
        k += 2;
        for (int d = 0; d < lists.list_count; ++d) {
            if constexpr (kRows) {
                contour_rows_visit(d, lists.lists[d], lists.counts[d], y - kReach, y + kReach, x - kReach,
                                   x + kReach, count_segment, &found);
            } else {
                found += plain_window(lists.lists[d], lists.counts[d], x, y);
            }
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["segments"] =
        benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
    contour_rows_reset();
}

void BM_ContourWindowRowsLargeMap(benchmark::State& state) {
    run_windows<true>(state, built_map());
}
BENCHMARK(BM_ContourWindowRowsLargeMap);

void BM_ContourWindowPlainLargeMap(benchmark::State& state) {
    run_windows<false>(state, built_map());
}
BENCHMARK(BM_ContourWindowPlainLargeMap);

void BM_ContourWindowRowsDense(benchmark::State& state) {
    run_windows<true>(state, dense_rows());
}
BENCHMARK(BM_ContourWindowRowsDense);

void BM_ContourWindowPlainDense(benchmark::State& state) {
    run_windows<false>(state, dense_rows());
}
BENCHMARK(BM_ContourWindowPlainDense);

// The cost of a rebuild after the contours change: paid once per map load, not per query.
void BM_ContourRowsBuildDense(benchmark::State& state) {
    const Lists& lists = dense_rows();
    set_finder_check_mode(false);
    int64_t found = 0;
    for (auto _ : state) {
        ++contour_generation;
        contour_rows_visit(0, lists.lists[0], lists.counts[0], 0, 0, 0, 0, count_segment, &found);
    }
    benchmark::DoNotOptimize(found);
    contour_rows_reset();
}
BENCHMARK(BM_ContourRowsBuildDense)->Unit(benchmark::kMillisecond);

}  // namespace
