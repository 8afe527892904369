// What the engine's lower layers use of the map, its terrain flags and the fog.
//
// The map loader fills these records when it loads a map; while no map is loaded they stay empty (a map of
// size 0, which every position lies outside of).
#pragma once

#include <cstddef>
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

// rect_seen_players: the classic players who see (or, with `explored`, have explored) at least one tile of
// a rectangle of flag words `width` a row, the rectangle cut to them already (columns and rows at least 1):
// the complement of the words' AND. The rectangles are a unit's box, a few tiles a side, and a row's words
// are read one by one: a loop made for long rows cost more to set up than the few words it read. Most
// units' boxes are a tile or less, and their one word is read without the loops, which the compiler still
// sets up for rows of many words.
inline uint8_t rect_seen_players(const uint32_t* words, size_t width, int left, int top, int columns,
                                 int rows, bool explored) {
    const uint32_t* row = words + static_cast<size_t>(top) * width + left;
    uint32_t        all = ~uint32_t{0};
    if (columns == 1 && rows == 1) {
        all = row[0];
    } else {
        for (int i = 0; i < rows; ++i, row += width) {
            for (int column = 0; column < columns; ++column) {
                all &= row[column];
            }
        }
    }
    return static_cast<uint8_t>(~(explored ? all >> 8 : all));
}

// The tile flags by tile: tiles outside the map, or a map without flag words, read 0 and are never written.
// A write marks the flag grid's blocks for the state hash.
uint32_t tile_flags_at(int column, int row);
bool     tile_flags_match(int column, int row, uint32_t need, uint32_t forbid);
bool     tile_flags_match_at_pixel(int32_t x, int32_t y, uint32_t need, uint32_t forbid);
void     set_tile_flags_rect(int column, int row, int width, int height, uint32_t bits);
void     clear_tile_flags_rect(int column, int row, int width, int height, uint32_t bits);

// --- the grids' written blocks (read by the state hash) ------------------------------------------------
// The state hash reads the map's grids (the tile flags above, the map's tile values and the creep layer's
// replaced tiles) as one digest per block of 32 x 32 tiles and reads again only the blocks marked since its
// last read: every writer of a grid marks what it wrote, and a write of the whole grid (a new map, a load, a
// rewind) marks every block. Block (bx, by) is number by x blocks per row + bx, blocks per row being the
// map's width in tiles over 32, rounded up.
enum MapGrid : int32_t { kMapGridFlags = 0, kMapGridTiles = 1, kMapGridCreep = 2, kMapGridCount = 3 };
inline constexpr int32_t kMapBlockSide = 32;
inline constexpr int32_t kMapBlocksMax = (1024 / kMapBlockSide) * (1024 / kMapBlockSide);
// map_grid_written_blocks: kMapBlocksMax bytes, one per block of the grid, nonzero once it was written.
uint8_t* map_grid_written_blocks(int32_t grid);
// note_map_tile_written: the grid's tile at index (row x width + column) was written.
void note_map_tile_written(int32_t grid, size_t tile);
// note_map_tiles_written: tiles first .. end - 1 (by index) were written; marks every block of their rows
// that they may touch.
void note_map_tiles_written(int32_t grid, size_t first, size_t end);
// note_map_rect_written: the tiles of columns left .. right and rows top .. bottom (inclusive, clipped to
// the map) were written.
void note_map_rect_written(int32_t grid, int32_t left, int32_t top, int32_t right, int32_t bottom);
// note_map_grid_rewritten: every block of the grid; note_map_grids_rewritten every block of each.
void note_map_grid_rewritten(int32_t grid);
void note_map_grids_rewritten();

// --- the viewer's fog masks (read by sprites, thingies and the fog)
// ----------------------------------------
// The viewer's fog masks: a tile is visible to the viewer when its word has none of view_unseen_bits,
// explored when it has none of view_unexplored_bits. In a game 1 << local player and 256 << local player;
// in a replay the chosen players' byte (255 at the start) and that byte shifted by 8.
extern uint32_t view_unseen_bits;
extern uint32_t view_unexplored_bits;
// In a replay: the classic players whose vision is shown, and whether fog is off altogether.
extern uint8_t replay_viewer_bits;
extern bool    replay_reveal_all;

// set_local_viewer: the masks of a game seen by `player` (0..7), or of a replay showing `players`.
void set_local_viewer(int player);
void set_replay_viewers(uint8_t players, bool reveal_all);
// set_watching_viewers: the local seat only watches a game of others (it has no start and nothing of its
// own): the view shows, as a replay's does, what any of `players` sees, until set_local_viewer.
void set_watching_viewers(uint8_t players);
// viewer_watches_others: a replay plays, or the local seat only watches: the view is the viewers' masks'.
bool viewer_watches_others();

// --- tileset tables (used by images and their scripts)
// ----------------------------------------------------------

// The loaded map's tileset index (0 until a map is loaded); the map's tileset loader sets it.
extern int32_t map_tileset_index;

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

// tile_walkable_at: the walkability of the point from its tile's flags and, on partly walkable tiles, its
// mini-tile; false off the published terrain.
bool tile_walkable_at(int32_t x, int32_t y);
// terrain_allows_box_about: a box reaching `left`, `up`, `right` and `down` pixels from the point lies inside
// the map, the point is walkable and the box lies on walkable mini-tiles only. The units test their type's
// box with it, and the animation scripts a ground sprite's place.
bool terrain_allows_box_about(int32_t x, int32_t y, int32_t left, int32_t up, int32_t right, int32_t down);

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
