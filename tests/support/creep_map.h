// A small map of plain ground for the creep tests and benchmarks: every tile seen, a creep layer on it,
// the synced random numbers seeded; all of it cleared at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/base/game_random.h"
#include "engine/map/Creep.h"
#include "engine/map/CreepRecede.h"
#include "engine/map/Gamemap.h"
#include "engine/map/los.h"
#include "engine/world/map_state.h"

namespace test_support {

inline constexpr uint16_t kDirt = 0x0230;  // group 35, any tile but creep

// A small map of plain ground, fully seen, with a creep layer over its tiles.
struct CreepMap {
    std::vector<uint16_t> tiles;

    CreepMap(int width, int height) {
        set_map_size(static_cast<uint16_t>(width), static_cast<uint16_t>(height));
        tiles.assign(static_cast<size_t>(width) * height, kDirt);
        map_tile_flags.assign(tiles.size(), 0);
        map_megatile_grid.assign(tiles.size(), 0);
        // Groups up to the plain ground's; all show megatile 0, which is walkable.
        tileset.groups.assign(36 * 52, 0);
        tileset.group_count = 36;
        megatile_summary.assign(1, kTileWalkable);
        view_unseen_bits = 0;
        init_creep_layer(tiles.data(), width, height, nullptr);
        reset_creep_recession();
        seed_game_random(7);
        enable_game_random(true);
    }
    CreepMap(const CreepMap&)            = delete;
    CreepMap& operator=(const CreepMap&) = delete;
    ~CreepMap() {
        free_creep_layer();
        set_map_size(0, 0);
        // No tile may be left waiting to recede: the game frames of a later test would draw for it.
        reset_creep_recession();
        map_tile_flags.clear();
        map_megatile_grid.clear();
        tileset.groups.clear();
        tileset.group_count = 0;
        megatile_summary.clear();
    }
    void     creep(int col, int row) { apply_creep_change(col, row, kCreepAdd, 0); }
    uint16_t at(int col, int row) const {
        return tiles[static_cast<size_t>(row) * map_size.width_tiles + col];
    }
};

}  // namespace test_support
