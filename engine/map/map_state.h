// What the engine's lower layers use of the map, its terrain flags and the fog.
//
// The map loader fills these records when it loads a map; while no map is loaded they stay empty (a map of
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

// Tile flag bits.
inline constexpr uint32_t kTileNotVisibleMask  = 0x000000FF;
inline constexpr uint32_t kTileNotExploredMask = 0x0000FF00;

// --- the fog's neighbours: the game view and the creep edges
// ---------------------------------------------
// mark_game_view_dirty: the whole game view is drawn again.
void mark_game_view_dirty();
// tile_in_view_window: the tile lies in the view's tile window, which refreshes its own remembered terrain.
bool tile_in_view_window(int column, int row);

// --- tileset tables (used by images and their scripts)
// ----------------------------------------------------------

// The map subsystem (engine/map) defines these: the loaded map's tileset index (0 until a map is loaded).
extern int32_t map_tileset_index;

// light_table: the rows of light table n (1..7: "ofire", "gfire", "bfire", "bexpl", "trans50", "red",
// "green") of the tileset, or null while the tileset's tables are not loaded.
const uint8_t* light_table(int n);
// dark_table: the tileset's 32 rows of 256 bytes, or null.
const uint8_t* dark_table();
// brightness_levels: per palette colour (77 R + 151 G + 28 B + 4096) >> 13, 0 to 8, of the tileset's palette
// (all 0 before a tileset is loaded); the cloak blitters' threshold and the warp blitters' offset.
const uint8_t* brightness_levels();

// --- the pathfinder's block --------------------------------------------------------------------------------
// The terrain of the loaded map as the pathfinder reads it. The map loader publishes it when the terrain
// section is in (and clears it with the map); tests publish maps made in code. Nothing is copied: the arrays
// stay the publisher's and must live until the terrain is cleared.
struct MapTerrain {
    int32_t         width;           // tiles, 1 to 1024
    int32_t         height;          // tiles, 1 to 1024
    const uint32_t* tile_flags;      // width * height words, row by row
    const uint16_t* tile_entries;    // width * height; the megatile index is the low 15 bits
    const uint16_t* minitile_flags;  // 16 per megatile in row order; bit 0 walkable
    int32_t         megatile_count;
};

// Tile flag bits that the pathfinder reads.
inline constexpr uint32_t kTileWalkable      = 0x00010000;
inline constexpr uint32_t kTileEntryBit15    = 0x00400000;
inline constexpr uint32_t kTileEdgeBlocked   = 0x00800000;
inline constexpr uint32_t kTileMiddleGround  = 0x02000000;
inline constexpr uint32_t kTileHighGround    = 0x04000000;
inline constexpr uint32_t kTilePartlyWalking = 0x20000000;

// set_map_terrain: publishes (or, with null, withdraws) the current map's terrain.
void set_map_terrain(const MapTerrain* terrain);
// current_map_terrain: the published terrain, or null while no map has published one.
const MapTerrain* current_map_terrain();

// --- the window procedure ---
void toggle_terrain_view();

// --- the tileset loader's block ----------------------------------------------------------------------------
// The terrain view's cache window and scroll state (engine/map builds these).
void reset_terrain_view();

// --- the map loader's block --------------------------------------------------------------------------------
// The flag that an error of this load has already been reported (the pathfinder's region build sets it), so
// that the game's set-up reports no second one.
extern bool map_load_error_reported;
struct ScenarioSectionRef;
// The trigger tables a map fills: 64 unit-property records of 20 bytes, 255 locations of 20 bytes.
inline constexpr int kUnitPropertyRecords = 64;
inline constexpr int kLocationRecords     = 255;
uint8_t*             get_unit_properties_table();
uint8_t*             get_locations_table();
// The game template's starting-units choice: 0 when the map's units start the game.
extern uint8_t game_start_units_choice;
// True while a saved game is being restored (its own tables replace the map's); the saved games
// (game/saveload.cpp) set and clear it.
extern bool saved_game_restoring;
