// The current tileset and the map's tile grids, with `TileFlags`, the 32-bit word per map tile that the
// whole engine reads: the fog bits of players 0..7 in the low half, terrain bits from the tileset above.
//
// Each grid is made for the largest map (1,024 x 1,024 tiles) and indexed by x + y x map width, so a map of
// any size uses the front of it. The tileset's files come from the install or a mod and the tile values
// from a map anyone can make: a tile's group is checked against the tileset's group count and the group's
// megatile against its megatile count before either is used.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "port/formats/port_kovelbmp.h"

inline constexpr int kMapSideMax   = 1024;
inline constexpr int kMapTilesMax  = kMapSideMax * kMapSideMax;
inline constexpr int kTilesetCount = 8;

// The eight tileset file stems, indexed by the tileset number of the map's "ERA " section.
extern const char* const kTilesetNames[kTilesetCount];

// The tileset's files: ".wpe" palette, ".vf4" mini-tile flags (16 words per megatile), ".cv5" tile groups
// (52 bytes each), ".vx4" mini-tile picture references (widened to 32 bits), ".vr4" mini-tile pictures.
struct TilesetData {
    KovelPaletteEntry     palette[256];
    std::vector<uint16_t> minitile_flags;
    int32_t               megatile_count;
    std::vector<uint8_t>  groups;
    int32_t               group_count;
    void*                 picture_refs;  // block of load_widened_u16_file
    std::vector<uint8_t>  minitile_pictures;
};
extern TilesetData tileset;
extern bool        tileset_loaded;

// Mini-tile flag bits of ".vf4".
inline constexpr uint16_t kMiniWalkable   = 0x0001;
inline constexpr uint16_t kMiniMiddle     = 0x0002;
inline constexpr uint16_t kMiniHigh       = 0x0004;
inline constexpr uint16_t kMiniBlocksView = 0x0008;

// TileFlags bits set from the tileset and the map (the fog bits and the pathfinder's are in map_state.h).
inline constexpr uint32_t kTileFewWalkable   = 0x00040000;
inline constexpr uint32_t kTileBlocksSight   = 0x01000000;
inline constexpr uint32_t kTileGroupFlagMask = 0xD8FA0000;
inline constexpr uint32_t kTileBuilding      = 0x08000000;

// The grids: tile values as the map gives them, megatile numbers as shown (bit 15 draws a creep edge), one
// summary word per megatile. map_tile_flags (map_state.h) is the `TileFlags` grid.
extern std::vector<uint16_t> map_tile_grid;
extern std::vector<uint16_t> map_megatile_grid;
extern std::vector<uint32_t> megatile_summary;
extern std::vector<uint8_t>  terrain_picture_cache;

// The tileset files a map's picture in the menus needs, held apart from the game's tileset so that reading
// them changes neither the game's tables nor the palette, the light tables or the fog: the palette of
// ".wpe", the groups of ".cv5", the raw 16-bit picture references of ".vx4" and the pictures of ".vr4".
struct TilesetPictureFiles {
    KovelPaletteEntry     palette[256];
    std::vector<uint8_t>  groups;
    std::vector<uint16_t> picture_refs;
    std::vector<uint8_t>  minitile_pictures;
};
// load_tileset_picture_files: the files of tileset number index (0..7); false with the failing file's name
// in error.
bool load_tileset_picture_files(int index, TilesetPictureFiles* out, std::string* error);

// load_tileset: everything for the current tileset (map_tileset_index) and map size; a missing or damaged
// file ends the program with the fatal error naming it.
void load_tileset();
// load_tileset_files: as load_tileset, false with the file's name in *error instead of the fatal error.
bool load_tileset_files(std::string* error);
void free_tileset();

// summarise_megatiles: one summary word per megatile of the ".vf4".
void summarise_megatiles();
// megatile_summary_word: the summary of 16 mini-tile flag words.
uint32_t megatile_summary_word(const uint16_t* minis);

// set_up_map_tiles: the megatile grid and TileFlags from the tile grid for the map's width x height tiles;
// false at the first tile whose group or megatile the tileset does not have.
bool set_up_map_tiles();

void set_up_tileset_colour_cycles();
// tileset_colour_cycles: 1 when the palette index lies in one of the current tileset's cycling ranges.
int tileset_colour_cycles(int index);
// tileset_cycle_ranges: the first and last palette entries of tileset number `tileset`'s cycling ranges, up
// to `room` of them; their count (0 for a number outside 0..7).
int tileset_cycle_ranges(int tileset, uint8_t* firsts, uint8_t* lasts, int room);

// The bytes ".cv5" gives a tile group: its flags and the megatile of each of its 16 tiles.
uint16_t tile_group_flags(int group);
uint16_t tile_group_megatile(int group, int tile);

// get_elevation_at: the ground level at a map pixel from the mini-tile flags of the megatile shown there
// (the map's own tile where nothing is shown yet): 2 high, 1 middle, 0 low; 0 outside the map.
int get_elevation_at(int x, int y);
