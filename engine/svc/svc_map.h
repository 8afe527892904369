// What the engine's lower layers use of the map, its terrain flags and the fog.
//
// The map subsystem fills these records when it loads a map; until it is built they stay empty (a map of
// size 0, which every position lies outside of).
#pragma once

#include <cstdint>
#include <vector>

// --- map size and tile flags (used by sprites, flingies and visibility)
// --------------------------------------

struct MapSize {
    uint16_t width_tiles;
    uint16_t height_tiles;
    int32_t  width_pixels;
    int32_t  height_pixels;
};

// The loaded map's size; all zero while no map is loaded.
extern MapSize map_size;

// set_map_size: the map loader's (and tests') way to set the size in tiles; pixels follow (32 per tile).
void set_map_size(uint16_t width_tiles, uint16_t height_tiles);

// The flag word of each map tile, row by row (width_tiles per row): bit n of the low byte set when player
// n does not see the tile now, bit n of the second byte set when player n has not explored it.
extern std::vector<uint32_t> map_tile_flags;

// The players whose sight the local player shares (its own bit and its allies' with shared vision).
extern uint8_t local_vision_mask;

// While a replay plays: the players whose sight the viewers share, and whether they see everything.
extern uint8_t replay_viewer_mask;
extern bool    replay_viewers_see_all;

// Tile flag bits.
inline constexpr uint32_t kTileNotVisibleMask  = 0x000000FF;
inline constexpr uint32_t kTileNotExploredMask = 0x0000FF00;

// --- extended vision (games with more than 8 players)
// ---------------------------------------------------------

struct VisionMask128 {
    uint64_t low;
    uint64_t high;
};

// sprite_rect_vision: the players who see (or have explored) a tile rectangle, from the extended grids;
// false when the grids do not answer (no extended game), and then nothing is written.
bool sprite_rect_vision(int left, int top, int columns, int rows, bool explored, uint8_t* bits,
                        VisionMask128* mask);
// set_sprite_vision_mask128: the sprite's 128-bit visibility mask of extended games.
void set_sprite_vision_mask128(struct CSprite* sprite, const VisionMask128& mask);
// tile_visible_to_viewers / tile_explored_by_viewers: an extended replay viewer sees (has explored) a tile.
bool tile_visible_to_viewers(int column, int row);
bool tile_explored_by_viewers(int column, int row);

// --- tileset tables (used by images and their scripts)
// ----------------------------------------------------------

// The loaded map's tileset index; 0 until a map is loaded.
extern int32_t map_tileset_index;

// light_table: the rows of light table n (1..7: "ofire", "gfire", "bfire", "bexpl", "trans50", "red",
// "green") of the tileset, or null while the tileset's tables are not loaded.
const uint8_t* light_table(int n);
// dark_table: the tileset's 32 rows of 256 bytes, or null.
const uint8_t* dark_table();
