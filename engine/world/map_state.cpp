/*
 * Keeps the loaded map's shared state in globals: its size, the flag word of each tile, the
 * viewer's fog masks, the published terrain and the trigger tables. Indexes into map_tile_flags
 * and block numbers are worked out from map_size at the time of the call, so the size has to be
 * set before tiles are written or marked. Flag writes by rectangle go through one clipped loop
 * that also marks the block holding each tile. Walkability is answered separately, from the
 * published terrain and not from map_tile_flags.
 */
#include "world/map_state.h"

MapSize map_size = {};

void set_map_size(uint16_t width_tiles, uint16_t height_tiles) {
    map_size.width_tiles   = width_tiles;
    map_size.height_tiles  = height_tiles;
    map_size.width_pixels  = static_cast<int32_t>(width_tiles) * 32;
    map_size.height_pixels = static_cast<int32_t>(height_tiles) * 32;
    // The blocks are numbered by the width: another size makes every digest stale.
    note_map_grids_rewritten();
}

#include <algorithm>
#include <cstddef>
#include <cstdio>

#include "base/local_player.h"
#include "base/state_regions.h"

std::vector<uint32_t> map_tile_flags;

// The starting masks equal those that set_local_viewer(0) gives.
uint32_t view_unseen_bits     = 0x01;
uint32_t view_unexplored_bits = 0x0100;
uint8_t  replay_viewer_bits   = 0xFF;
bool     replay_reveal_all    = false;

namespace {
// Raised by set_watching_viewers and dropped by set_local_viewer; set_replay_viewers leaves it as
// it was, so for a replay viewer_watches_others relies on replay_playing.
bool local_seat_watches = false;
}  // namespace

// The player number is taken modulo 8, which keeps each mask inside its own byte of the flag word:
// player 3 gives 0x08 and 0x0800. The replay variables keep their values.
void set_local_viewer(int player) {
    local_seat_watches   = false;
    view_unseen_bits     = 1u << (player & 7);
    view_unexplored_bits = 256u << (player & 7);
}

void set_replay_viewers(uint8_t players, bool reveal_all) {
    replay_viewer_bits   = players;
    replay_reveal_all    = reveal_all;
    view_unseen_bits     = players;
    view_unexplored_bits = static_cast<uint32_t>(players) << 8;
}

void set_watching_viewers(uint8_t players) {
    set_replay_viewers(players, false);
    local_seat_watches = true;
}

bool viewer_watches_others() {
    return replay_playing || local_seat_watches;
}

namespace {

// The tile flags (vision, creep, occupied tiles) are game state; their block is made at each map's load.
void tile_flags_span(void** start, uint64_t* bytes) {
    *start = map_tile_flags.data();
    *bytes = map_tile_flags.size() * sizeof(uint32_t);
}

// The constant exists for its initializer, which registers the callback during static
// initialization. A callback is registered instead of an address because the vector's storage can
// move when it is resized; the span is read afresh at each call.
[[maybe_unused]] const bool tile_flags_kept = register_state_source(&tile_flags_span);

}  // namespace

namespace {

// One byte per block and grid. The code here only ever sets bytes to 1; map_grid_written_blocks
// hands out a writable pointer, through which a reader can clear them.
uint8_t written_blocks[kMapGridCount][kMapBlocksMax];

// Rounds up so that a partial block at the right edge gets its own number: a map 100 tiles wide
// has (100 + 31) / 32 = 4 blocks a row.
int32_t blocks_per_row() {
    return (map_size.width_tiles + kMapBlockSide - 1) / kMapBlockSide;
}

// Marks each block that the inclusive tile rectangle touches. On a map 128 tiles wide, with 4
// blocks a row, columns 30 to 40 of row 33 touch bx 0 and 1 at by 1, so blocks 4 and 5 are marked.
void mark_rect(int32_t grid, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    const int32_t width  = map_size.width_tiles;
    const int32_t height = map_size.height_tiles;
    // The unsigned comparison turns a negative grid into a huge number, so one test refuses both
    // ends of the range.
    if (static_cast<uint32_t>(grid) >= static_cast<uint32_t>(kMapGridCount) || width == 0 || height == 0) {
        return;
    }
    left   = left < 0 ? 0 : left;
    top    = top < 0 ? 0 : top;
    right  = right >= width ? width - 1 : right;
    bottom = bottom >= height ? height - 1 : bottom;
    // A rectangle wholly off the map comes out of the clipping inverted: columns 130 to 140 on a
    // 128 wide map become 130 to 127, and nothing is marked.
    if (left > right || top > bottom) {
        return;
    }
    const int32_t per_row = blocks_per_row();
    for (int32_t by = top / kMapBlockSide; by <= bottom / kMapBlockSide; ++by) {
        for (int32_t bx = left / kMapBlockSide; bx <= right / kMapBlockSide; ++bx) {
            const int32_t block = by * per_row + bx;
            if (block < kMapBlocksMax) {
                written_blocks[grid][block] = 1;
            }
        }
    }
}

}  // namespace

uint8_t* map_grid_written_blocks(int32_t grid) {
    return static_cast<uint32_t>(grid) < static_cast<uint32_t>(kMapGridCount) ? written_blocks[grid]
                                                                              : nullptr;
}

// Splits the index back into row and column. With a width of 128, tile 5000 is row 39, column 8,
// which lies in block 1 * 4 + 0 = 4. An index below the last row is ignored.
void note_map_tile_written(int32_t grid, size_t tile) {
    const size_t width = map_size.width_tiles;
    if (width == 0 || static_cast<uint32_t>(grid) >= static_cast<uint32_t>(kMapGridCount)) {
        return;
    }
    const size_t row = tile / width;
    const size_t block =
        (row / kMapBlockSide) * static_cast<size_t>(blocks_per_row()) + (tile % width) / kMapBlockSide;
    if (row < map_size.height_tiles && block < static_cast<size_t>(kMapBlocksMax)) {
        written_blocks[grid][block] = 1;
    }
}

void note_map_tiles_written(int32_t grid, size_t first, size_t end) {
    const size_t width = map_size.width_tiles;
    if (width == 0 || end <= first) {
        return;
    }
    const size_t top    = first / width;
    // `end` is exclusive, so the last tile written is end - 1; dividing `end` itself would add a
    // row whenever the range stops exactly at a row's end.
    const size_t bottom = (end - 1) / width;
    if (top >= map_size.height_tiles) {
        return;
    }
    const auto last_row =
        static_cast<int32_t>(bottom < map_size.height_tiles ? bottom : map_size.height_tiles - 1u);
    // Within one row the columns bound the range exactly. A range that wraps runs to the right
    // edge of one row and on from the left edge of the next, so the full width is marked.
    if (top == bottom) {
        mark_rect(grid, static_cast<int32_t>(first % width), static_cast<int32_t>(top),
                  static_cast<int32_t>((end - 1) % width), last_row);
    } else {
        mark_rect(grid, 0, static_cast<int32_t>(top), static_cast<int32_t>(width) - 1, last_row);
    }
}

void note_map_rect_written(int32_t grid, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    mark_rect(grid, left, top, right, bottom);
}

void note_map_grid_rewritten(int32_t grid) {
    if (static_cast<uint32_t>(grid) < static_cast<uint32_t>(kMapGridCount)) {
        std::fill_n(written_blocks[grid], kMapBlocksMax, uint8_t{1});
    }
}

void note_map_grids_rewritten() {
    for (int32_t grid = 0; grid < kMapGridCount; ++grid) {
        note_map_grid_rewritten(grid);
    }
}

int32_t map_tileset_index = 0;

// --- the pathfinder's block
// --------------------------------------------------------------------------------
namespace {
const MapTerrain* published_terrain = nullptr;
}

void set_map_terrain(const MapTerrain* terrain) {
    published_terrain = terrain;
}

const MapTerrain* current_map_terrain() {
    return published_terrain;
}

bool tile_walkable_at(int32_t x, int32_t y) {
    const MapTerrain* t = published_terrain;
    if (t == nullptr || x < 0 || y < 0) {
        return false;
    }
    const int32_t tx = x / 32;
    const int32_t ty = y / 32;
    if (tx >= t->width || ty >= t->height) {
        return false;
    }
    const size_t   at    = static_cast<size_t>(ty) * static_cast<size_t>(t->width) + static_cast<size_t>(tx);
    const uint32_t flags = t->tile_flags[at];
    // This bit is tested first and makes the whole tile walkable, whatever the other walking flags
    // say.
    if (flags & kTileEntryBit15) {
        return true;
    }
    // Without the partly-walking bit the tile is uniform and its own walkable bit decides; the
    // mini-tile table is consulted only for mixed tiles.
    if (!(flags & kTilePartlyWalking)) {
        return (flags & kTileWalkable) != 0;
    }
    const int32_t megatile = t->tile_entries[at] & 0x7FFF;
    if (t->minitile_flags == nullptr || megatile >= t->megatile_count) {
        return false;
    }
    // A tile is 4 x 4 mini-tiles of 8 pixels. Point (70, 45) is in tile (2, 1); its mini-tile row
    // is 5 & 3 = 1 and column 8 & 3 = 0, giving index 4.
    const int32_t mini = ((y / 8) & 3) * 4 + ((x / 8) & 3);
    return (t->minitile_flags[static_cast<size_t>(megatile) * 16 + static_cast<size_t>(mini)] & 0x1) != 0;
}

bool terrain_allows_box_about(int32_t x, int32_t y, int32_t left, int32_t up, int32_t right, int32_t down) {
    // The box's edges are inclusive pixels, so one equal to the map's pixel size is already
    // outside. This test uses map_size while tile_walkable_at uses the published terrain, so both
    // must describe the same map for the answer to hold.
    if (x - left < 0 || y - up < 0 || x + right >= map_size.width_pixels ||
        y + down >= map_size.height_pixels || !tile_walkable_at(x, y)) {
        return false;
    }
    // Every mini-tile the box touches, from the one holding its top left corner.
    for (int32_t row = (y - up) & ~7; row <= y + down; row += 8) {
        for (int32_t column = (x - left) & ~7; column <= x + right; column += 8) {
            if (!tile_walkable_at(column, row)) {
                return false;
            }
        }
    }
    return true;
}

// --- the map loader's block --------------------------------------------------------------------------------

namespace {
// Plain data: the map fills them, the triggers read them.
uint8_t unit_properties_table[kUnitPropertyRecords * 20];
uint8_t locations_table[kLocationRecords * 20];
}  // namespace

uint8_t* get_unit_properties_table() {
    return unit_properties_table;
}

uint8_t* get_locations_table() {
    return locations_table;
}

uint8_t game_start_units_choice = 0;
bool    map_load_error_reported = false;
bool    saved_game_restoring    = false;

// --- tile flags by tile ----------------------------------------------------------------------------------

namespace {

size_t tile_at(int column, int row) {
    return static_cast<size_t>(row * map_size.width_tiles + column);
}

void change_tile_flags_rect(int column, int row, int width, int height, uint32_t bits, bool set) {
    // Only the loop's start is raised to 0; the end still comes from the original corner, so a
    // rectangle of width 4 at column -2 changes columns 0 and 1.
    for (int r = std::max(row, 0); r < row + height && r < map_size.height_tiles; ++r) {
        for (int c = std::max(column, 0); c < column + width && c < map_size.width_tiles; ++c) {
            const size_t at = tile_at(c, r);
            if (at < map_tile_flags.size()) {
                map_tile_flags[at] = set ? (map_tile_flags[at] | bits) : (map_tile_flags[at] & ~bits);
                note_map_tile_written(kMapGridFlags, at);
            }
        }
    }
}

}  // namespace

uint32_t tile_flags_at(int column, int row) {
    if (column < 0 || row < 0 || column >= map_size.width_tiles || row >= map_size.height_tiles) {
        return 0;
    }
    const size_t at = tile_at(column, row);
    return at < map_tile_flags.size() ? map_tile_flags[at] : 0;
}

// Any one bit of `need` is enough, while every bit of `forbid` must be clear. A `need` of 0 never
// matches, and neither does a tile off the map, since its flags read 0.
bool tile_flags_match(int column, int row, uint32_t need, uint32_t forbid) {
    const uint32_t f = tile_flags_at(column, row);
    return (f & need) != 0 && (f & forbid) == 0;
}

bool tile_flags_match_at_pixel(int32_t x, int32_t y, uint32_t need, uint32_t forbid) {
    return tile_flags_match(x / 32, y / 32, need, forbid);
}

void set_tile_flags_rect(int column, int row, int width, int height, uint32_t bits) {
    change_tile_flags_rect(column, row, width, height, bits, true);
}

void clear_tile_flags_rect(int column, int row, int width, int height, uint32_t bits) {
    change_tile_flags_rect(column, row, width, height, bits, false);
}
