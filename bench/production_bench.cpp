/*
 * Times two pieces of the unit engine on a crowded harvesting scene: a whole unit step, and a
 * single placement check for a very large building. Both benchmarks first have fill_bases restart
 * the shared game and build the scene, outside their timed loops, and skip themselves when it
 * returns false. The benchmark library may call a function several times, so the game object
 * outlives the calls while its map and units are made afresh.
 */
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/units/core/CUnitInit.h"
#include "engine/units/core/CUnitOrders.h"
#include "engine/units/economy/CUnitBuildSite.h"
#include "engine/units/orders/CUnitStep.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/world/map_state.h"
#include "tests/support/production_scene.h"
#include "tests/support/unit_scene_data.h"

namespace {

using namespace unit_scene;
using namespace production_scene;

// The largest building the placement box draws: 6 by 8 tiles.
constexpr int kKeep = 154;

struct HarvestGame {
    std::string               folder;
    std::unique_ptr<UnitGame> game;
    std::vector<CUnit*>       workers;
    HarvestGame() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vantrell-production-bench.XXXXXX").string();
        // mkdtemp writes the real name over the X's in place, so pattern then holds the folder's
        // path. On failure game stays null, which fill_bases tests.
        if (::mkdtemp(pattern.data()) != nullptr) {
            folder = pattern;
            game   = std::make_unique<UnitGame>(folder);
        }
    }
    ~HarvestGame() {
        // The game goes before its folder is deleted, and the error_code overload keeps a failed
        // delete from throwing out of the destructor.
        game.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

HarvestGame& harvest_game() {
    static HarvestGame g;
    return g;
}

// A 256 x 256 map with 25 bases of a depot, 8 mineral fields and 40 workers each, every worker sent to a
// field of its base and stepped until the cycle of walking, waiting, mining and returning runs everywhere.
bool fill_bases(int warm_frames) {
    HarvestGame& g = harvest_game();
    if (!g.game || !g.game->error.empty()) {
        return false;
    }
    g.game->start(1700, 3, 256);
    make_types();
    clone_type(kHall, kKeep);
    set_box(kKeep, 96, 128);
    units_dat.return_to_idle_order[kWorker] = kOrderNothing;
    // The list may still hold pointers to units from before this start.
    g.workers.clear();
    // Cuts the map into 5 by 5 cells. A width of 8192 pixels gives 1638, so base 7 (column 2, row
    // 1) is centred on 4095, 2457.
    const int32_t cell = map_size.width_pixels / 5;
    for (int b = 0; b < 25; ++b) {
        const int32_t cx   = cell / 2 + cell * (b % 5);
        const int32_t cy   = cell / 2 + cell * (b / 5);
        // Taking off the remainder snaps to 32 pixels: 4095 becomes 4064 and the hall stands at
        // 4112. Owners go round eight players, so player 0 gets four bases and the others three.
        CUnit*        hall = put(kHall, cx - cx % 32 + 48, cy - cy % 32 + 48, b % 8);
        if (hall == nullptr) {
            return false;
        }
        std::vector<CUnit*> fields;
        for (int f = 0; f < 8; ++f) {
            CUnit* field =
                put(kMinerals, cx - cx % 32 - 224 + 64 * f, cy - cy % 32 - 224 + 16, kNeutralPlayer);
            if (field == nullptr) {
                return false;
            }
            fields.push_back(field);
        }
        for (int w = 0; w < 40; ++w) {
            CUnit* worker = put(kWorker, cx - 200 + 10 * w, cy - 96 + 12 * (w % 4), b % 8);
            if (worker == nullptr) {
                return false;
            }
            order_unit_at_unit(worker, 85, fields[static_cast<size_t>(w % 8)]);
            g.workers.push_back(worker);
        }
    }
    for (int i = 0; i < warm_frames; ++i) {
        step_units();
    }
    return g.workers.size() == 1000;
}

int32_t minerals_of_all() {
    int32_t total = 0;
    for (int p = 0; p < 8; ++p) {
        total += *player_minerals_entry(player_minerals, p);
    }
    return total;
}

// One logic frame of the unit part with 1,000 workers harvesting.
void BM_HarvestFrame(benchmark::State& state) {
    if (!fill_bases(600)) {
        state.SkipWithError("the harvesting scene could not be built");
        return;
    }
    // Read after the warm-up, so the counter leaves out what those 600 frames brought in.
    const int32_t before = minerals_of_all();
    for (auto _ : state) {
        step_units();
    }
    state.counters["workers"]        = 1000;
    state.counters["minerals/frame"] = benchmark::Counter(static_cast<double>(minerals_of_all() - before) /
                                                          static_cast<double>(state.iterations()));
}
BENCHMARK(BM_HarvestFrame)->Unit(benchmark::kMicrosecond);

// One game-logic check of the largest building's site, with a worker as the builder, next to a base full
// of harvesting workers.
void BM_BuildSiteCheckLargest(benchmark::State& state) {
    if (!fill_bases(60)) {
        state.SkipWithError("the harvesting scene could not be built");
        return;
    }
    CUnit*    builder = harvest_game().workers.front();
    // Half of 6 and 8 tiles is taken off to lay the box around the builder: tile column 20 gives
    // columns 17 to 22.
    const int x       = builder->sprite->x / 32 - 3;
    const int y       = builder->sprite->y / 32 - 4;
    int       worst   = 0;
    for (auto _ : state) {
        // No units are stepped in this loop, and the counter shows the code of the last check.
        worst = check_build_site(builder, builder->owner, x, y, kKeep, 0, false, true, false);
        benchmark::DoNotOptimize(worst);
    }
    state.counters["code"] = worst;
}
BENCHMARK(BM_BuildSiteCheckLargest)->Unit(benchmark::kNanosecond);

}  // namespace
