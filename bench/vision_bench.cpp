// Vision of a 64-player game on a 1,024 x 1,024 map with 100,000 units: the vision frame (every visible bit
// set back, every unit's sight applied to the tile words and the 128-bit grids) and the visibility step
// (each unit's rectangle asked who sees it), without the read-ahead and with it on pools of 1, 2, 4 and 8.
// BM_HeldSights: the extended sights of the first n units laid down one by one, as on a pool of one thread,
// and held and laid down together on a pool of eight, both in each iteration: one_ms, held_ms and
// held_vs_one (one's time over held's; above 1 the pool is faster).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/map/Gamemap.h"
#include "engine/map/los.h"
#include "engine/motion/CThingy.h"
#include "engine/world/map_state.h"
#include "port/base/port_workers.h"
#include "port/game/port_vision.h"
#include "port/game/port_vision_ahead.h"
#include "port/svc/svc_modes.h"

namespace {

constexpr int kSide    = 1024;
constexpr int kUnits   = 100000;
constexpr int kPlayers = 64;

struct BenchUnit {
    int           x, y, range;
    bool          air;
    uint32_t      classic;
    VisionMask128 extended;
    int           width, height;
};

std::vector<BenchUnit>& scene() {
    static std::vector<BenchUnit> units = [] {
        extended_players_enabled = true;
        set_map_size(kSide, kSide);
        map_tile_flags.assign(kMapTilesMax, 0);
        map_megatile_grid.assign(kMapTilesMax, 0);
        map_tile_grid.assign(kMapTilesMax, 0);
        // A middle-ground ridge every 64 columns gives the ground shapes something to stop at.
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; x += 64) {
                map_tile_flags[y * kSide + x] |= kTileMiddleGround;
            }
        }
        init_fog_data();
        std::vector<BenchUnit> made;
        uint64_t               state = 12345;
        auto                   next  = [&state](uint32_t bound) {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            return static_cast<uint32_t>(state >> 33) % bound;
        };
        for (int i = 0; i < kUnits; ++i) {
            const int owner = static_cast<int>(next(kPlayers));
            BenchUnit u     = {static_cast<int>(next(kSide * 32)),
                               static_cast<int>(next(kSide * 32)),
                               static_cast<int>(next(12)),
                               next(5) == 0,
                               0,
                               vision_bit(owner),
                               32,
                               32};
            u.classic       = owner < 8 ? 1u << owner : 0;
            u.width = u.height = 16 + static_cast<int>(next(100));
            made.push_back(u);
        }
        return made;
    }();
    return units;
}

void vision_frame(const std::vector<BenchUnit>& units) {
    refresh_reveal_flags();
    for (const BenchUnit& u : units) {
        if (u.classic != 0) {
            apply_unit_sight(u.x, u.y, u.air, u.classic, u.range);
        }
        apply_unit_sight_extended(u.x, u.y, u.air, u.extended, u.range);
    }
}

double percentile(const std::vector<double>& values, double p) {
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    return sorted.empty() ? 0 : sorted[std::min(sorted.size() - 1, static_cast<size_t>(p * sorted.size()))];
}

void BM_VisionFrame64Players(benchmark::State& state) {
    const std::vector<BenchUnit>& units = scene();
    for (auto _ : state) {
        vision_frame(units);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kUnits);
}
BENCHMARK(BM_VisionFrame64Players)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ComputeStatistics("p50", [](const std::vector<double>& v) { return percentile(v, 0.50); })
    ->ComputeStatistics("p99", [](const std::vector<double>& v) { return percentile(v, 0.99); });

// The visibility step: with workers 0 every unit's answer is worked out in place, else the read-ahead runs
// on a pool of that many threads and the step takes what it has ready.
void BM_VisibilityStep(benchmark::State& state) {
    const std::vector<BenchUnit>& units   = scene();
    const int                     workers = static_cast<int>(state.range(0));
    vision_frame(units);
    std::unique_ptr<PortWorkerPool> pool;
    std::unique_ptr<VisionAhead>    ahead;
    if (workers > 0) {
        pool  = std::make_unique<PortWorkerPool>(workers);
        ahead = std::make_unique<VisionAhead>(VisionAheadSettings{kVisionAheadOn, 4096}, pool.get());
    }
    std::vector<VisionAheadRect> rects(units.size());
    std::vector<bool>            on_map(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        on_map[i] = vision_ahead_rect(units[i].x, units[i].y, units[i].width, units[i].height, kSide, kSide,
                                      &rects[i]);
    }
    uint64_t taken = 0, asked = 0;
    for (auto _ : state) {
        if (ahead != nullptr) {
            for (size_t i = 0; i < units.size(); ++i) {
                ahead->collect(static_cast<uint32_t>(i + 1), on_map[i], rects[i]);
            }
            ahead->start({map_tile_flags.data(), extended_fog_grid(), map_size.width_tiles});
        }
        uint32_t sum = 0;
        for (size_t i = 0; i < units.size(); ++i) {
            if (!on_map[i]) {
                continue;
            }
            const VisionAheadRect& r    = rects[i];
            uint8_t                seen = 0;
            VisionMask128          mask = {};
            ++asked;
            if (ahead != nullptr && ahead->lookup(static_cast<uint32_t>(i + 1), r, &seen, &mask)) {
                ++taken;
            } else {
                seen = tile_rect_visible_players(r.x, r.y, r.width, r.height);
                mask = tile_rect_hidden_players(r.x, r.y, r.width, r.height, false);
            }
            sum += seen + static_cast<uint32_t>(mask.low >> 8);
        }
        if (ahead != nullptr) {
            ahead->finish();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["read_ahead_share"] =
        asked == 0 ? 0 : static_cast<double>(taken) / static_cast<double>(asked);
    state.SetItemsProcessed(state.iterations() * kUnits);
}
BENCHMARK(BM_VisibilityStep)->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

// The seconds the first `count` units' extended sights take, from the hold to their laying down.
double lay_sights(const std::vector<BenchUnit>& units, size_t count, PortWorkerPool* pool) {
    use_sight_pool(pool);
    reset_extended_visibility();
    const auto begun = std::chrono::steady_clock::now();
    hold_extended_sights();
    for (size_t i = 0; i < count; ++i) {
        const BenchUnit& u = units[i];
        apply_unit_sight_extended(u.x, u.y, u.air, u.extended, u.range);
    }
    apply_held_sights();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - begun;
    use_sight_pool(nullptr);
    return took.count();
}

void BM_HeldSights(benchmark::State& state) {
    const std::vector<BenchUnit>& units = scene();
    const size_t                  count = static_cast<size_t>(state.range(0));
    PortWorkerPool                one(1);
    PortWorkerPool                eight(8);
    double                        one_seconds  = 0;
    double                        held_seconds = 0;
    for (auto _ : state) {
        one_seconds += lay_sights(units, count, &one);
        held_seconds += lay_sights(units, count, &eight);
    }
    const double iterations       = static_cast<double>(state.iterations());
    state.counters["one_ms"]      = one_seconds * 1000.0 / iterations;
    state.counters["held_ms"]     = held_seconds * 1000.0 / iterations;
    state.counters["held_vs_one"] = held_seconds > 0 ? one_seconds / held_seconds : 0;
}
// A plain frame's sights of the sixty-four-computer game (about 48), a vision frame's (about 1,200) and
// the whole scene's.
BENCHMARK(BM_HeldSights)->Arg(48)->Arg(1200)->Arg(kUnits)->Unit(benchmark::kMillisecond);

}  // namespace
