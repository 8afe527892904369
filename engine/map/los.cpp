#include "map/los.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "base/cheat_flags.h"
#include "base/game_flags.h"
#include "base/local_player.h"
#include "map/CreepRecede.h"
#include "map/Gamemap.h"
#include "map/fog_shade.h"
#include "map/minimap.h"
#include "map/terrain_view.h"
#include "port/base/port_alloc.h"
#include "port/game/port_vision.h"
#include "svc/svc_unit_parts.h"
#include "world/map_state.h"

uint8_t       fog_full_level = 31;
uint8_t       fog_blend_table[32][32][4];
FogShadeGrids fog_shade_grids = {};

namespace {

constexpr const char* kFogTag = "fog";

// The map load's sizes: a 43-tile border around the map for the coarse grids, 41 rows and 656 columns of
// fine cells more than the map's 16 per tile; a map narrower than 16 tiles is taken as 15 wide.
uint32_t coarse_grid_size(int width, int height) {
    return static_cast<uint32_t>(height + 43) * static_cast<uint32_t>(std::max(width, 15) + 43);
}

uint32_t fine_grid_size(int width, int height) {
    return static_cast<uint32_t>(height + 41) * static_cast<uint32_t>(16 * std::max(width, 15) + 656);
}

void free_fog_grids() {
    for (uint8_t* grid :
         {fog_shade_grids.raw, fog_shade_grids.blurred, fog_shade_grids.previous, fog_shade_grids.fine}) {
        if (grid != nullptr) {
            kovel_free(grid, kFogTag, __LINE__, 0);
        }
    }
    fog_shade_grids = {};
}

void make_fog_grids(uint32_t coarse, uint32_t fine) {
    free_fog_grids();
    fog_shade_grids.raw         = static_cast<uint8_t*>(kovel_alloc(coarse, kFogTag, __LINE__, 0));
    fog_shade_grids.blurred     = static_cast<uint8_t*>(kovel_alloc(coarse, kFogTag, __LINE__, 0));
    fog_shade_grids.previous    = static_cast<uint8_t*>(kovel_alloc(coarse, kFogTag, __LINE__, 0));
    fog_shade_grids.fine        = static_cast<uint8_t*>(kovel_alloc(fine, kFogTag, __LINE__, 0));
    fog_shade_grids.coarse_size = coarse;
    fog_shade_grids.fine_size   = fine;
}

size_t map_tile_count() {
    return std::min(static_cast<size_t>(map_size.width_tiles) * map_size.height_tiles, map_tile_flags.size());
}

// In a multiplayer game nobody may keep the reveal switches on.
uint32_t reveal_switches() {
    uint32_t flags = cheat_flags();
    if (multiplayer_game && (flags & (kRevealExplored | kRevealVisible))) {
        flags &= ~(kRevealExplored | kRevealVisible);
        set_cheat_flags(flags);
    }
    return flags & (kRevealExplored | kRevealVisible);
}

uint32_t blocking_mask(int x, int y, bool in_air) {
    if (in_air) {
        return 0;
    }
    switch (get_elevation_at(x, y)) {
        case 2:
            return 0x01000000;
        case 1:
            return 0x05000000;
        default:
            return 0x07000000;
    }
}

bool node_inside(int tile_x, int tile_y, const SightNode& node) {
    const int nx = tile_x + node.dx, ny = tile_y + node.dy;
    return nx >= 0 && ny >= 0 && nx < map_size.width_tiles && ny < map_size.height_tiles;
}

void reveal_sight_air(uint32_t* at, const SightShape& shape, uint32_t keep) {
    for (int i = 0; i < shape.extra_count; ++i) {
        at[shape.nodes[i].tile_offset] &= keep;
    }
}

void reveal_sight_air_clipped(uint32_t* flags, int tile_x, int tile_y, const SightShape& shape,
                              uint32_t keep) {
    const int width = map_size.width_tiles;
    for (int i = 0; i < shape.extra_count; ++i) {
        const SightNode& node = shape.nodes[i];
        if (node_inside(tile_x, tile_y, node)) {
            flags[(tile_y + node.dy) * width + tile_x + node.dx] &= keep;
        }
    }
}

bool parent_passes(const SightNode& node, uint32_t block) {
    return (node.parent_a->result & block) == 0 || (node.parent_b->result & block) == 0;
}

void reveal_sight_ground(uint32_t* at, const SightShape& shape, uint32_t keep, uint32_t block) {
    SightNode* node = shape.nodes;
    for (int i = 0; i < shape.inner_count; ++i, ++node) {
        node->result = at[node->tile_offset] &= keep;
    }
    for (int i = 0; i < shape.extra_count; ++i, ++node) {
        node->result = 0xFF;
        if (parent_passes(*node, block)) {
            node->result = at[node->tile_offset] &= keep;
        }
    }
}

void reveal_sight_ground_clipped(uint32_t* flags, int tile_x, int tile_y, const SightShape& shape,
                                 uint32_t keep, uint32_t block) {
    const int  width = map_size.width_tiles;
    SightNode* node  = shape.nodes;
    const int  total = shape.inner_count + shape.extra_count;
    for (int i = 0; i < total; ++i, ++node) {
        node->result = 0xFF;
        if (!node_inside(tile_x, tile_y, *node) || (i >= shape.inner_count && !parent_passes(*node, block))) {
            continue;
        }
        uint32_t& word = flags[(tile_y + node->dy) * width + tile_x + node->dx];
        node->result   = word &= keep;
    }
}

}  // namespace

void build_fog_blend_table() {
    for (int left = 0; left < 32; ++left) {
        for (int right = 0; right < 32; ++right) {
            for (int k = 0; k < 4; ++k) {
                // Never negative: 256 L + 64 k (R - L) = 64 (4 - k) L + 64 k R.
                fog_blend_table[left][right][k] =
                    static_cast<uint8_t>((256 * left + 64 * k * (right - left)) >> 8);
            }
        }
    }
}

bool fog_grids_fit_view(int columns, int rows) {
    if (columns <= 0 || rows <= 0 || fog_shade_grids.raw == nullptr) {
        return false;
    }
    const uint64_t coarse = static_cast<uint64_t>(columns + 3) * static_cast<uint64_t>(rows + 3);
    const uint64_t fine   = static_cast<uint64_t>(4 * static_cast<uint64_t>(columns) + 4) * 4 * rows;
    if (coarse > UINT32_MAX || fine > UINT32_MAX) {
        return false;
    }
    if (coarse > fog_shade_grids.coarse_size || fine > fog_shade_grids.fine_size) {
        make_fog_grids(std::max(static_cast<uint32_t>(coarse), fog_shade_grids.coarse_size),
                       std::max(static_cast<uint32_t>(fine), fog_shade_grids.fine_size));
    }
    return true;
}

void init_fog_data() {
    // A new map may reuse the old grids' addresses at frame 0: its fog grid is built afresh.
    forget_view_fog_grid();
    for (uint32_t& flags : map_tile_flags) {
        flags |= 0xFFFF;
    }
    note_map_grid_rewritten(kMapGridFlags);
    reset_extended_vision();
    build_fog_blend_table();
    free_sight_shapes(sight_shapes, kSightShapeCount);
    build_sight_shapes(sight_shapes, kSightShapeCount, map_size.width_tiles);
    fog_full_level = 31;
    make_fog_grids(coarse_grid_size(map_size.width_tiles, map_size.height_tiles),
                   fine_grid_size(map_size.width_tiles, map_size.height_tiles));
}

void free_fog_data() {
    free_sight_shapes(sight_shapes, kSightShapeCount);
    free_fog_grids();
}

void apply_unit_sight(int x, int y, bool in_air, uint32_t players, int range) {
    if (players >= 256 || range < 0 || range >= kSightShapeCount || sight_shapes[range].nodes == nullptr ||
        map_tile_flags.size() < map_tile_count() || map_tile_count() == 0) {
        return;
    }
    const SightShape& shape  = sight_shapes[range];
    const uint32_t    keep   = ~(players | players << 8);
    const uint32_t    block  = in_air ? 0 : players | blocking_mask(x, y, in_air);
    const int         tile_x = x >> 5, tile_y = y >> 5;
    const int         half_w = shape.width / 2, half_h = shape.height / 2;
    uint32_t*         flags = map_tile_flags.data();
    // Every node lies within the shape's box around the unit's tile (the fit test below relies on it too).
    note_map_rect_written(kMapGridFlags, tile_x - half_w, tile_y - half_h, tile_x + half_w, tile_y + half_h);
    // The offsets hold only on the width they were reckoned for; on another map the walk goes by dx and dy.
    const bool fits = shape.map_width == map_size.width_tiles && tile_x >= half_w &&
                      tile_x + half_w < map_size.width_tiles && tile_y >= half_h &&
                      tile_y + half_h < map_size.height_tiles;
    if (fits) {
        uint32_t* at = flags + static_cast<ptrdiff_t>(tile_y) * map_size.width_tiles + tile_x;
        if (in_air) {
            reveal_sight_air(at, shape, keep);
        } else {
            reveal_sight_ground(at, shape, keep, block);
        }
    } else if (in_air) {
        reveal_sight_air_clipped(flags, tile_x, tile_y, shape, keep);
    } else {
        reveal_sight_ground_clipped(flags, tile_x, tile_y, shape, keep, block);
    }
}

void refresh_reveal_flags() {
    if (reveal_switches() != 0) {
        return;
    }
    mark_game_view_dirty();
    const size_t count = map_tile_count();
    for (size_t i = 0; i < count; ++i) {
        map_tile_flags[i] |= 0xFF;
    }
    note_map_grid_rewritten(kMapGridFlags);
    reset_extended_visibility();
}

void apply_reveal_flags() {
    const uint32_t on = reveal_switches();
    if (on == 0) {
        return;
    }
    const uint32_t clear = (on & kRevealExplored) ? 0xFFFF : 0xFF;
    const size_t   count = map_tile_count();
    for (size_t i = 0; i < count; ++i) {
        map_tile_flags[i] &= ~clear;
    }
    note_map_grid_rewritten(kMapGridFlags);
    reveal_extended_grids((on & kRevealExplored) != 0);
    mark_game_view_dirty();
}

bool take_live_megatile(int index, int column, int row) {
    const uint16_t tile  = map_tile_grid[index];
    const int      group = (tile >> 4) & 0x7FF;
    if (group >= tileset.group_count) {
        return false;  // a map's tile value the tileset does not have shows nothing new
    }
    const uint16_t megatile = tile_group_megatile(group, tile & 15) & 0x7FFF;
    if ((map_megatile_grid[index] & 0x7FFF) == megatile) {
        return false;
    }
    const uint32_t word      = map_tile_flags[index];
    map_megatile_grid[index] = megatile;
    map_tile_flags[index]    = group == 1 ? word | kTileCreepShown : word & ~kTileCreepShown;
    note_map_tile_written(kMapGridFlags, static_cast<size_t>(index));
    refresh_creep_edges_around(column, row);
    return true;
}

namespace {

// viewer_sees_tile with the viewer's kind asked once: a walk over every tile asks it for each.
bool viewer_sees(int index, uint32_t word, bool watching) {
    return !watching ? (word & view_unseen_bits) == 0
                     : (~word & replay_viewer_bits) != 0 || tile_visible_to_viewers(index);
}

// Whether the viewer of his own game (not one watching others) sees a tile of the eight words.
bool sees_any_of_eight(const uint32_t* words) {
    bool any = false;
    for (int k = 0; k < 8; ++k) {
        any |= viewer_sees(0, words[k], false);
    }
    return any;
}

}  // namespace

bool viewer_sees_tile(int index, uint32_t word) {
    return viewer_sees(index, word, viewer_watches_others());
}

void refresh_fog_tiles() {
    const size_t count = map_tile_count();
    if (map_megatile_grid.size() < count || map_tile_grid.size() < count) {
        return;
    }
    const size_t    width    = map_size.width_tiles;
    const bool      watching = viewer_watches_others();
    const uint32_t* words    = map_tile_flags.data();
    bool            changed  = false;
    // Row by row, so that a seen tile's column and row need no division; the last row stops at the count.
    for (size_t row_start = 0, row = 0; row_start < count; row_start += width, ++row) {
        const size_t end = std::min(row_start + width, count);
        for (size_t i = row_start; i < end; ++i) {
            // A viewer of his own game sees few of the map's tiles: a run of eight words of which he sees
            // none is passed by one test, which the compiler makes of the eight.
            if (!watching) {
                while (i + 8 <= end && !sees_any_of_eight(words + i)) {
                    i += 8;
                }
                if (i >= end) {
                    break;
                }
            }
            if (!viewer_sees(static_cast<int>(i), words[i], watching)) {
                continue;
            }
            const int column = static_cast<int>(i - row_start);
            if (tile_in_view_window(column, static_cast<int>(row))) {
                continue;
            }
            changed |= take_live_megatile(static_cast<int>(i), column, static_cast<int>(row));
        }
    }
    if (changed) {
        mark_minimap_dirty();
    }
}
