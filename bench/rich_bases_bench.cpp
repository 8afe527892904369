// The rich bases' analysis of a map of 1,024 x 1,024 tiles with 64 starts, as a game's load makes it: the
// bases and the 64 ground fields on a pool of 1 and of 8 workers (goal: within 2 s on 8), and one ground
// field beside a plain breadth-first search over the same grid ("time_vs_bfs", goal below 1.5).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <deque>
#include <vector>

#include "bench/bench_reference.h"
#include "port/base/port_workers.h"
#include "port/data/port_rich_analysis.h"

namespace {

constexpr int32_t kSide = 1024;

// Open ground with a wall across every 128th tile row and column, each broken by a gap; 64 starts on an 8 x
// 8 lattice, each with eight fields and a geyser, and an expansion of six fields between neighbours.
RichBaseAnalysis big_map() {
    RichBaseAnalysis a;
    a.width             = kSide;
    a.height            = kSide;
    const int32_t cells = kSide * 4;
    a.walk.assign(static_cast<size_t>(cells) * cells, 1);
    for (int32_t line = 512; line < cells; line += 512) {
        for (int32_t i = 0; i < cells; ++i) {
            if (i % 512 < 480) {
                a.walk[static_cast<size_t>(line) * cells + i] = 0;
                a.walk[static_cast<size_t>(i) * cells + line] = 0;
            }
        }
    }
    int32_t unit = 1;
    for (int32_t gy = 0; gy < 8; ++gy) {
        for (int32_t gx = 0; gx < 8; ++gx) {
            const int32_t x = gx * 4096 + 1024, y = gy * 4096 + 1024;
            a.starts.push_back({x, y});
            for (int32_t f = 0; f < 8; ++f) {
                a.resources.push_back({x - 128 + 32 * f, y - 224, unit++, false});
            }
            a.resources.push_back({x + 224, y, unit++, true});
            for (int32_t f = 0; f < 6; ++f) {
                a.resources.push_back({x + 2048 + 32 * f, y + 1024, unit++, false});
            }
        }
    }
    sort_rich_resources(&a.resources);
    return a;
}

const RichBaseAnalysis& bench_map() {
    static const RichBaseAnalysis map = big_map();
    return map;
}

// The plain breadth-first search: every step costs one, no bucket to choose.
void plain_bfs(const std::vector<uint8_t>& grid, int32_t cells, int32_t column, int32_t row,
               std::vector<int32_t>* out) {
    out->assign(grid.size(), kRichUnreached);
    std::deque<int32_t> queue;
    const int32_t       start          = row * cells + column;
    (*out)[static_cast<size_t>(start)] = 0;
    queue.push_back(start);
    while (!queue.empty()) {
        const int32_t cell = queue.front();
        queue.pop_front();
        const int32_t x = cell % cells, y = cell / cells;
        for (int32_t dy = -1; dy <= 1; ++dy) {
            for (int32_t dx = -1; dx <= 1; ++dx) {
                const int32_t nx = x + dx, ny = y + dy;
                if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= cells || ny >= cells) {
                    continue;
                }
                const auto next = static_cast<size_t>(ny * cells + nx);
                if (grid[next] != 0 && (*out)[next] == kRichUnreached) {
                    (*out)[next] = (*out)[static_cast<size_t>(cell)] + 1;
                    queue.push_back(static_cast<int32_t>(next));
                }
            }
        }
    }
}

void BM_RichAnalysisAtLoad(benchmark::State& state) {
    PortWorkerPool pool(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        RichBaseAnalysis a = bench_map();
        find_bases(&a);
        measure_bases(&a, &pool);
        benchmark::DoNotOptimize(a.bases.data());
    }
}
BENCHMARK(BM_RichAnalysisAtLoad)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_RichGroundField(benchmark::State& state) {
    const RichBaseAnalysis&  a = bench_map();
    bench_support::PairTimes times;
    std::vector<int32_t>     ours, reference;
    for (auto _ : state) {
        bench_support::time_pair(
            state, times, [&] { ours = ground_distance_field(a, 1024, 1024); },
            [&] { plain_bfs(a.walk, kSide * 4, 1024 / 8, 1024 / 8, &reference); });
        benchmark::DoNotOptimize(ours.data());
        benchmark::DoNotOptimize(reference.data());
    }
    bench_support::report_time(state, times, "bfs");
}
BENCHMARK(BM_RichGroundField)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
