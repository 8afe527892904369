#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/bench_reference.h"
#include "engine/base/game_random.h"
#include "engine/map/Creep.h"
#include "engine/map/CreepRecede.h"
#include "engine/map/Gamemap.h"
#include "engine/map/los.h"
#include "engine/world/map_state.h"
#include "tests/support/creep_map.h"

namespace {

constexpr int kSide        = 1024;
constexpr int kSourceType  = 132;  // a creep building with the large area
constexpr int kSourceCount = 64;   // creep sources spread over the map, each stepped every frame

// A 1,024 x 1,024 map of plain ground, all seen.
struct CreepWorld : test_support::CreepMap {
    CreepWorld() : CreepMap(kSide, kSide) {}
    static int source_x(int s) { return 512 + 4096 * (s % 8); }
    static int source_y(int s) { return 512 + 4096 * (s / 8); }
};

// One creep step of each of 64 sources per frame, against a plain scan of each source's area that counts
// every ground tile's creep neighbours and puts creep on the first of the most surrounded.
void BM_CreepSpreadFrames(benchmark::State& state) {
    CreepWorld world;
    for (int s = 0; s < kSourceCount; ++s) {
        add_creep_at(CreepWorld::source_x(s) / 32, CreepWorld::source_y(s) / 32);
    }
    std::vector<uint8_t> plain(world.tiles.size(), 0);
    for (int s = 0; s < kSourceCount; ++s) {
        plain[static_cast<size_t>(CreepWorld::source_y(s) / 32) * kSide + CreepWorld::source_x(s) / 32] = 1;
    }
    bench_support::PairTimes times;
    for (auto _ : state) {
        bench_support::time_pair(
            state, times,
            [&] {
                for (int s = 0; s < kSourceCount; ++s) {
                    spread_creep_step(kSourceType, CreepWorld::source_x(s), CreepWorld::source_y(s));
                }
            },
            [&] {
                for (int s = 0; s < kSourceCount; ++s) {
                    const int cx   = CreepWorld::source_x(s) / 32;
                    const int cy   = CreepWorld::source_y(s) / 32;
                    size_t    best = 0;
                    int       most = 0;
                    for (int row = cy - 6; row <= cy + 6; ++row) {
                        for (int col = cx - 10; col <= cx + 10; ++col) {
                            const size_t i = static_cast<size_t>(row) * kSide + col;
                            if (plain[i] != 0) {
                                continue;
                            }
                            int count = 0;
                            for (int dy = -1; dy <= 1; ++dy) {
                                for (int dx = -1; dx <= 1; ++dx) {
                                    count += plain[i + static_cast<size_t>(dy * kSide + dx)];
                                }
                            }
                            if (count > most) {
                                most = count;
                                best = i;
                            }
                        }
                    }
                    if (most > 0) {
                        plain[best] = 1;
                    }
                }
            });
    }
    bench_support::report_time(state, times, "plain_scan");
}
BENCHMARK(BM_CreepSpreadFrames)->Unit(benchmark::kMicrosecond)->Iterations(200);

// Recession frames with a full pool of 16,384 waiting tiles, against a plain list that drops a random
// waiting tile every frame.
void BM_CreepRecessionFrames(benchmark::State& state) {
    CreepWorld world;
    const int  pool = receding_pool_size();
    for (int n = 0; n < pool; ++n) {
        const int col = 16 + n % 512;
        const int row = 16 + n / 512;
        add_creep_at(col, row);
        register_receding_creep_tile(col, row);
    }
    std::vector<uint32_t> plain(static_cast<size_t>(pool));
    for (int n = 0; n < pool; ++n) {
        plain[static_cast<size_t>(n)] = static_cast<uint32_t>(n);
    }
    uint32_t                 seed = 1;
    bench_support::PairTimes times;
    for (auto _ : state) {
        bench_support::time_pair(
            state, times, [] { creep_recession_tick(); },
            [&] {
                if (!plain.empty()) {
                    seed            = seed * 1103515245u + 12345u;
                    const size_t at = (seed >> 16) % plain.size();
                    plain[at]       = plain.back();
                    plain.pop_back();
                }
            });
    }
    bench_support::report_time(state, times, "plain_list");
}
BENCHMARK(BM_CreepRecessionFrames)->Unit(benchmark::kMicrosecond)->Iterations(2000);

}  // namespace
