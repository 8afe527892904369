#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_reference.h"
#include "engine/ai/SAI_Banker.h"
#include "engine/ai/Sai_path_areas.h"
#include "engine/ai/Sai_path_spots.h"
#include "engine/ai/TAI_Captain.h"
#include "engine/map/mapload.h"
#include "engine/units/economy/CUnitBuildSite.h"
#include "engine/units/record/CUnit.h"
#include "engine/world/map_state.h"
#include "tests/support/production_scene.h"
#include "tests/support/unit_scene_data.h"

namespace {

using namespace unit_scene;
using namespace production_scene;

constexpr int kPlayer = 1;
constexpr int kSide   = 128;  // tiles
constexpr int kCentre = 64;   // the search point's tile

struct SpotGame {
    std::string               folder;
    std::unique_ptr<UnitGame> game;
    CUnit*                    worker = nullptr;
    SpotGame() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vantrell-spot-bench.XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            folder = pattern;
            game   = std::make_unique<UnitGame>(folder);
        }
    }
    ~SpotGame() {
        free_captains();
        game.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

SpotGame& spot_game() {
    static SpotGame g;
    return g;
}

// The worst case of one search: the whole 64 x 64 grid asked for (limit 64), ground cut into many small
// regions by single blocked tiles (every candidate's walk is a region search of its own), a base of the
// player's buildings and fields that every zone filter clears around, and a spaced building type.
bool fill_spot_scene() {
    SpotGame& g = spot_game();
    if (!g.game || !g.game->error.empty()) {
        return false;
    }
    if (g.worker != nullptr) {
        return true;
    }
    g.game->start(1700, 7, kSide);
    make_types();
    std::vector<std::array<int, 2>> blocks;
    for (int ty = kCentre - 31; ty < kCentre + 32; ty += 5) {
        for (int tx = kCentre - 31 + (ty % 2); tx < kCentre + 32; tx += 7) {
            blocks.push_back({tx, ty});
        }
    }
    for (const auto& b : blocks) {
        g.game->block_tiles(b[0], b[1], b[0], b[1]);
    }
    for (uint32_t& f : map_tile_flags) {
        f |= kTileWalkable;
    }
    for (const auto& b : blocks) {
        uint32_t& f = map_tile_flags[static_cast<size_t>(b[1]) * kSide + b[0]];
        f           = (f & ~kTileWalkable) | kTileFlagNoBuild;
    }
    init_captains(0);
    init_captains(1);
    player_slots[kPlayer].type = 1;
    for (int i = 0; i < 6; ++i) {
        put(kBarracks, (kCentre - 20 + 7 * i) * 32 + 48, (kCentre - 12) * 32 + 32, kPlayer);
        put(kMinerals, (kCentre - 20 + 7 * i) * 32 + 32, (kCentre + 14) * 32 + 16, kNeutralPlayer);
    }
    put(kHall, (kCentre + 8) * 32 + 48, (kCentre + 4) * 32 + 48, kPlayer);
    g.worker = put(kWorker, 10 * 32 + 16, 10 * 32 + 16, kPlayer);
    return g.worker != nullptr;
}

// The plain way to the nearest legal site: the same placement check over the same square, then one
// breadth-first walk over the walkable tiles of the window from the point; the first candidate reached
// wins. It keeps no walkway or spacing rule, so it is the floor of what a site search costs.
int bfs_nearest_site(int type, int32_t* out_x, int32_t* out_y) {
    static uint8_t  candidate[kBuildGridSide][kBuildGridSide];
    static int16_t  seen[kBuildGridSide][kBuildGridSide];
    static uint16_t queue[kBuildGridSide * kBuildGridSide];
    const int       base = kCentre - kBuildGridHalf;
    for (int r = 0; r < kBuildGridSide; ++r) {
        for (int c = 0; c < kBuildGridSide; ++c) {
            candidate[r][c] = check_build_site(nullptr, kPlayer, base + c, base + r, type, 0, false, true,
                                               false) == kSiteFine;
            seen[r][c]      = 0;
        }
    }
    int head      = 0;
    int tail      = 0;
    queue[tail++] = static_cast<uint16_t>(kBuildGridHalf * kBuildGridSide + kBuildGridHalf);
    seen[kBuildGridHalf][kBuildGridHalf] = 1;
    while (head < tail) {
        const int r = queue[head] / kBuildGridSide;
        const int c = queue[head] % kBuildGridSide;
        ++head;
        if (candidate[r][c]) {
            *out_x = (base + c) * 32;
            *out_y = (base + r) * 32;
            return 1;
        }
        constexpr int kSteps[4][2] = {{-1, 0}, {0, -1}, {0, 1}, {1, 0}};
        for (const auto& d : kSteps) {
            const int rr = r + d[0];
            const int cc = c + d[1];
            if (rr < 0 || cc < 0 || rr >= kBuildGridSide || cc >= kBuildGridSide || seen[rr][cc] != 0 ||
                !tile_flags_match(base + cc, base + rr, kTileWalkable, 0)) {
                continue;
            }
            seen[rr][cc]  = 1;
            queue[tail++] = static_cast<uint16_t>(rr * kBuildGridSide + cc);
        }
    }
    return 0;
}

// One whole-grid search for a spaced building in the cut-up ground, beside the plain nearest-site walk.
void BM_BuildSpotWorstCase(benchmark::State& state) {
    if (!fill_spot_scene()) {
        state.SkipWithError("the build-spot scene could not be built");
        return;
    }
    CUnit*                   worker = spot_game().worker;
    bench_support::PairTimes times;
    int                      found = 0;
    for (auto _ : state) {
        int32_t x = 0;
        int32_t y = 0;
        bench_support::time_pair(
            state, times,
            [&] {
                found = find_build_spot_for_unit(worker, kBarracks, kCentre * 32 + 16, kCentre * 32 + 16, &x,
                                                 &y, false, 64);
                benchmark::DoNotOptimize(found);
            },
            [&] {
                int32_t rx = 0;
                int32_t ry = 0;
                benchmark::DoNotOptimize(bfs_nearest_site(kBarracks, &rx, &ry));
            });
    }
    state.counters["found"]   = found;
    state.counters["regions"] = region_count();
    bench_support::report_time(state, times, "bfs_nearest_site");
}
BENCHMARK(BM_BuildSpotWorstCase)->Unit(benchmark::kMillisecond);

// The set-up's clustering on a large map crowded with single fields, more than the table has room for.
void BM_ResourceAreasManyFields(benchmark::State& state) {
    SpotGame& g = spot_game();
    if (!g.game || !g.game->error.empty()) {
        state.SkipWithError("the build-spot scene could not be built");
        return;
    }
    g.worker = nullptr;  // the spot scene is made again on its next use
    g.game->start(1700, 7, 512);
    make_types();
    std::memset(start_locations, 0, sizeof start_locations);
    int made = 0;
    for (int ty = 4; ty < 500 && made < 300; ty += 24) {
        for (int tx = 4; tx < 500 && made < 300; tx += 24) {
            if (put(kMinerals, tx * 32 + 32, ty * 32 + 16, kNeutralPlayer) != nullptr) {
                ++made;
            }
        }
    }
    for (auto _ : state) {
        ai_areas_init();
        benchmark::DoNotOptimize(resource_areas.count);
    }
    state.counters["fields"] = made;
    state.counters["areas"]  = resource_areas.count;
}
BENCHMARK(BM_ResourceAreasManyFields)->Unit(benchmark::kMillisecond);

}  // namespace
