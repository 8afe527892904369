#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/base/local_player.h"
#include "engine/map/los.h"
#include "engine/net/TurnBuffer.h"
#include "engine/sprites/CSprite.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/core/CUnitRequirements.h"
#include "engine/units/core/CUnitSelect.h"
#include "engine/units/orders/CUnitRightClick.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/units/tech/DatTables.h"
#include "engine/world/map_state.h"
#include "tests/support/unit_scene_data.h"

namespace {

struct SelectGame {
    std::string                           folder;
    std::unique_ptr<unit_scene::UnitGame> game;
    SelectGame() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vantrell-select-bench.XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            folder = pattern;
            game   = std::make_unique<unit_scene::UnitGame>(folder);
        }
    }
    ~SelectGame() {
        game.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

// n soldiers of player 0 on a grid 48 pixels apart, all seen by the local player.
bool fill(SelectGame& g, int n) {
    if (!g.game || !g.game->error.empty()) {
        return false;
    }
    g.game->start(n + 100, 3);
    local_player_slot = 0;
    view_unseen_bits  = 0xFF;
    reset_selections();
    units_dat.right_click[unit_scene::kSoldier] = 1;
    for (uint16_t& w : orders_dat.requirements) {
        w = kRequirementOffsetUnbuilt;
    }
    for (int i = 0; i < n; ++i) {
        CUnit* u = create_unit(unit_scene::kSoldier, 48 + 48 * (i % 100), 48 + 48 * (i / 100), 0);
        if (u == nullptr) {
            return false;
        }
        u->sprite->visibility = 0xFF;
    }
    return true;
}

// A drag box over a fifth of 10,000 units: the finder query, the pickable tests and the 12 winners.
void BM_BoxSelection(benchmark::State& state) {
    SelectGame g;
    if (!fill(g, 10000)) {
        state.SkipWithError("the scene could not be built");
        return;
    }
    set_selection_maximum(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        empty_turn_buffer();  // the selection's command is queued as a game's would be, then let go
        select_units_in_box(0, 0, 48 * 100, 48 * 20);
        benchmark::DoNotOptimize(local_selection_count());
    }
    state.counters["selected"] = local_selection_count();
    empty_turn_buffer();
}
BENCHMARK(BM_BoxSelection)->Arg(12)->Arg(255)->Unit(benchmark::kMicrosecond);

// Executing one right click on the ground for a selection of 255 units: formation, each unit's kind,
// the order check and the order.
void BM_RightClick255(benchmark::State& state) {
    SelectGame g;
    if (!fill(g, 255)) {
        state.SkipWithError("the scene could not be built");
        return;
    }
    set_selection_maximum(255);
    set_acting_player(0);
    for (int i = 0; i < 255; ++i) {
        put_in_selection(unit_by_index(static_cast<uint32_t>(i == 0 ? 1 : 255 + 100 - i + 1)), 0, i);
    }
    int32_t x = 3000;
    for (auto _ : state) {
        empty_turn_buffer();
        right_click_selection(x, 2000, nullptr, kNoUnitType, false);
        x ^= 64;
    }
    state.SetItemsProcessed(state.iterations() * 255);
    clear_acting_player();
    empty_turn_buffer();
}
BENCHMARK(BM_RightClick255)->Unit(benchmark::kMicrosecond);

}  // namespace
