// The unit scene of the unit benchmarks: one scene archive in a folder of its own for the whole run, and a
// new game filled with armed ground units and flyers on a grid.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/units/core/CUnitInit.h"
#include "engine/units/core/CUnitOrders.h"
#include "engine/units/record/CUnit.h"
#include "engine/world/map_state.h"
#include "tests/support/unit_scene_data.h"

namespace bench_support {

struct BenchGame {
    std::string                           folder;
    std::unique_ptr<unit_scene::UnitGame> game;
    BenchGame() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vantrell-units-bench.XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            folder = pattern;
            game   = std::make_unique<unit_scene::UnitGame>(folder);
        }
    }
    ~BenchGame() {
        game.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

inline BenchGame& bench_game() {
    static BenchGame g;
    return g;
}

// fresh_bench_game: the scene's game made anew in its folder, its image tables and scripts loaded again: a
// benchmark of the run that played a whole game (the demo install's) left that game's in their place.
inline BenchGame& fresh_bench_game() {
    BenchGame& g = bench_game();
    if (!g.folder.empty()) {
        g.game.reset();
        g.game = std::make_unique<unit_scene::UnitGame>(g.folder);
    }
    return g;
}

// plain_unit_walk: the reference of the HUD's benchmarks, one plain walk of the unit list reading each unit's
// owner and type (player 0's units that are not type 7).
inline uint64_t plain_unit_walk() {
    uint64_t count = 0;
    for (const CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
        count += u->owner == 0 && u->unit_type != 7 ? 1 : 0;
    }
    return count;
}

// Fills a new game of the capacity with n armed ground units and flyers on a grid, 64 pixels apart (32 in
// a classic game, 48 where more than 200,000 units would not fit at 64); moving units get a move order
// across the map. With a spread above 1 the grid is laid out for n * spread units and only every spread-th
// place gets its unit, with the type, owner and order it has in the full grid: the same scene, sparser.
inline bool fill_bench_units(int capacity, int n, bool moving, int spread = 1) {
    BenchGame& g = fresh_bench_game();
    if (!g.game || !g.game->error.empty()) {
        return false;
    }
    g.game->start(capacity, 5);
    const int64_t laid    = static_cast<int64_t>(n) * spread;
    const int32_t step    = capacity <= 1700 ? 32 : (laid > 200000 ? 48 : 64);
    const int32_t side    = map_size.width_pixels / step - 1;
    int           created = 0;
    for (int i = 0; i < n; ++i) {
        const int     k    = i * spread;
        const int32_t x    = 32 + step * (k % side);
        const int32_t y    = 32 + step * (k / side);
        const int     type = k % 4 == 3 ? unit_scene::kFlyer : unit_scene::kSoldier;
        CUnit*        u    = create_unit(type, x, y, k % 8);
        if (u == nullptr) {
            break;
        }
        if (moving) {
            order_unit_at_point(u, 6, map_size.width_pixels - x, map_size.height_pixels - y);
        }
        ++created;
    }
    return created == n;
}

}  // namespace bench_support
