/*
 * Loads the map's tileset from its files into shared tables and turns each map tile into the
 * megatile number and flag word that the rest of the game reads. load_tileset_files clears the old
 * tileset, makes the grids at full size and fills the tables in an order where later steps use
 * earlier results. set_up_map_tiles then needs both the loaded tables and a filled map_tile_grid.
 * The three grids, map_tile_grid, map_megatile_grid and map_tile_flags, share one row by row
 * index, row * width_tiles + column. load_tileset_picture_files reads a tileset into the caller's
 * own structure and leaves the shared one alone.
 */
#include "map/Gamemap.h"

#include <algorithm>
#include <cstring>

#include "base/fatal_error.h"
#include "base/state_regions.h"
#include "map/CreepRecede.h"
#include "map/light.h"
#include "map/los.h"
#include "map/map_events.h"
#include "map/scroll.h"
#include "map/terrain_view.h"
#include "platform/little_endian.h"
#include "port/base/port_alloc.h"
#include "port/data/port_kovelfile.h"
#include "port/data/port_modtileset.h"
#include "port/formats/port_formats.h"
#include "port/svc/svc_moddata.h"
#include "port/svc/svc_presenter.h"
#include "sprites/CImage.h"
#include "sprites/group.h"
#include "world/map_state.h"

// Our own stems; the install's tileset files are named after them ("Tileset\fenmoor.cv5").
const char* const kTilesetNames[kTilesetCount] = {
    "fenmoor", "skydeck", "vaultworks", "cinderash", "thornwild", "dunesea", "rimefrost", "duskmere",
};

TilesetData           tileset        = {};
bool                  tileset_loaded = false;
std::vector<uint16_t> map_tile_grid;
std::vector<uint16_t> map_megatile_grid;
std::vector<uint32_t> megatile_summary;
std::vector<uint8_t>  terrain_picture_cache;

namespace {

// The map's tiles change during play (creep spreads and recedes): game state, in blocks made at each load.
void tile_grid_span(void** start, uint64_t* bytes) {
    *start = map_tile_grid.data();
    *bytes = map_tile_grid.size() * sizeof(uint16_t);
}

// Address and size are taken from the vector at each call, because assigning the grid again can
// move its storage or change its length.
void megatile_grid_span(void** start, uint64_t* bytes) {
    *start = map_megatile_grid.data();
    *bytes = map_megatile_grid.size() * sizeof(uint16_t);
}

// The constant exists for its initialiser, which registers both grids before play. With &&, the
// second grid is registered only when the first registration returned true.
[[maybe_unused]] const bool tile_grids_kept =
    register_state_source(&tile_grid_span) && register_state_source(&megatile_grid_span);

constexpr size_t kTerrainCacheBytes = 901120;
constexpr size_t kGroupBytes        = 52;
constexpr size_t kMegatileRefBytes  = 32;  // 16 mini-tile references of one megatile in ".vx4"
constexpr size_t kMegatileBytes     = 32;

// Period 8 for every range.
constexpr int kCyclePeriod = 8;

// The mask keeps the index within the eight entries of kTilesetNames; a map index of 9 selects
// entry 1.
int current_tileset() {
    return map_tileset_index & 7;
}

std::string tileset_file(const char* extension) {
    return std::string("Tileset\\") + kTilesetNames[current_tileset()] + extension;
}

}  // namespace

// Condenses a megatile's 16 mini-tiles into one flag word by counting. With 16 walkable minis only
// kTileWalkable is set; with 13 both kTileWalkable and kTilePartlyWalking; with 12
// kTilePartlyWalking and kTileFewWalkable; with none only kTileFewWalkable.
uint32_t megatile_summary_word(const uint16_t* minis) {
    int walk = 0, mid = 0, high = 0, sight = 0;
    for (int i = 0; i < 16; ++i) {
        walk += (minis[i] & kMiniWalkable) != 0;
        mid += (minis[i] & kMiniMiddle) != 0;
        high += (minis[i] & kMiniHigh) != 0;
        sight += (minis[i] & kMiniBlocksView) != 0;
    }
    uint32_t word = walk > 12 ? kTileWalkable : 0;
    if (walk >= 1 && walk <= 15) {
        word |= kTilePartlyWalking;
    }
    // High ground needs 12 high minis by itself. Otherwise the two heights are added, so 7 middle
    // and 5 high minis make middle ground, while 11 in total leave the tile low.
    if (high >= 12) {
        word |= kTileHighGround;
    } else if (mid + high >= 12) {
        word |= kTileMiddleGround;
    }
    if (sight >= 1) {
        word |= kTileBlocksSight;
    }
    if ((word & kTileWalkable) == 0) {
        word |= kTileFewWalkable;
    }
    return word;
}

// megatile_summary is derived from minitile_flags, so this must run again after anything changes
// those flags. The table is indexed by megatile number without the top bit.
void summarise_megatiles() {
    megatile_summary.assign(static_cast<size_t>(tileset.megatile_count), 0);
    for (int32_t m = 0; m < tileset.megatile_count; ++m) {
        megatile_summary[static_cast<size_t>(m)] =
            megatile_summary_word(&tileset.minitile_flags[16 * static_cast<size_t>(m)]);
    }
}

// Reads the 16-bit value at byte 2 of the group's 52-byte record. The group is not checked here:
// callers compare it with group_count first.
uint16_t tile_group_flags(int group) {
    return plat::read_le16(&tileset.groups[static_cast<size_t>(group) * kGroupBytes + 2]);
}

// The 16 megatile numbers of a group start at byte 20 and fill its record to the end, 20 + 16 * 2
// = 52. Group 3, tile 5 is read at 3 * 52 + 20 + 10 = 186. The tile must be 0 to 15 and the group
// below group_count.
uint16_t tile_group_megatile(int group, int tile) {
    return plat::read_le16(
        &tileset.groups[static_cast<size_t>(group) * kGroupBytes + 20 + 2 * static_cast<size_t>(tile)]);
}

// Takes a pixel position and returns 2 for high, 1 for middle and 0 for low ground; 0 is also the
// answer outside the map or when a table does not reach that far. Tiles are 32 pixels wide and
// minis 8: pixel (77, 50) lies in column 2, row 1, and in mini 2 * 4 + 1 = 9 of that megatile.
int get_elevation_at(int x, int y) {
    const int column = x >> 5, row = y >> 5;
    if (x < 0 || y < 0 || column >= map_size.width_tiles || row >= map_size.height_tiles) {
        return 0;
    }
    const size_t at = static_cast<size_t>(row) * map_size.width_tiles + column;
    if (at >= map_megatile_grid.size() || at >= map_tile_grid.size()) {
        return 0;
    }
    int megatile = map_megatile_grid[at] & 0x7FFF;
    // A zero entry is taken as not filled in yet, so the megatile is looked up from the tile value
    // through its group instead.
    if (megatile == 0) {
        const uint16_t tile  = map_tile_grid[at];
        const int      group = (tile >> 4) & 0x7FF;
        if (group >= tileset.group_count) {
            return 0;
        }
        megatile = tile_group_megatile(group, tile & 15) & 0x7FFF;
    }
    const size_t mini = static_cast<size_t>(megatile) * 16 + ((y >> 3) & 3) * 4 + ((x >> 3) & 3);
    if (mini >= tileset.minitile_flags.size()) {
        return 0;
    }
    const uint16_t flags = tileset.minitile_flags[mini];
    return (flags & kMiniHigh) ? 2 : (flags & kMiniMiddle) ? 1 : 0;
}

// Converts the map's tile values into megatiles and flags. It stops with false at the first tile
// whose group or megatile is out of range; the tiles before it have then already been written, and
// the change is not announced.
bool set_up_map_tiles() {
    size_t tiles = static_cast<size_t>(map_size.width_tiles) * map_size.height_tiles;
    if (!tileset_loaded || tiles > map_tile_grid.size()) {
        return false;
    }
    for (size_t i = 0; i < tiles; ++i) {
        // A tile value holds the tile in bits 0 to 3, the group in bits 4 to 14 and a separate
        // mark in bit 15. 0x8123 is tile 3 of group 0x12 with the mark set.
        uint16_t value = map_tile_grid[i];
        int      group = (value >> 4) & 0x7FF;
        if (group >= tileset.group_count) {
            return false;
        }
        uint16_t megatile = tile_group_megatile(group, value & 0xF);
        // The pathfinder and the summary read the megatile by its low 15 bits; a number past the tileset's
        // megatiles would read outside its ".vf4".
        if ((megatile & 0x7FFF) >= tileset.megatile_count) {
            return false;
        }
        // Only the low 16 bits of the old flags survive. The upper ones are rebuilt from the group
        // and the megatile summary, so a state bit set there earlier is not carried over.
        uint32_t flags = (map_tile_flags[i] & 0xFFFF) |
                         ((uint32_t(tile_group_flags(group)) << 16) & kTileGroupFlagMask) |
                         megatile_summary[megatile & 0x7FFF];
        // The mark travels in the megatile's top bit too, which is why readers of
        // map_megatile_grid mask with 0x7FFF before using it as an index.
        if (value & 0x8000) {
            megatile |= 0x8000;
            flags |= kTileEntryBit15;
        }
        map_megatile_grid[i] = megatile;
        map_tile_flags[i]    = flags;
    }
    note_map_grid_rewritten(kMapGridFlags);
    return true;
}

void set_up_tileset_colour_cycles() {
    const TilesetColourCycles& cycles = tileset_colour_cycles_of(current_tileset());
    TilesetColourCyclesChosen  chosen;
    chosen.period      = kCyclePeriod;
    chosen.count       = cycles.count;
    chosen.enable_mask = cycles.enable_mask;
    for (int i = 0; i < cycles.count; ++i) {
        chosen.first[i] = cycles.first[i];
        chosen.last[i]  = cycles.last[i];
    }
    tileset_colour_cycles_chosen.raise(chosen);
}

// Returns 1 when the palette index lies in one of the current tileset's cycling ranges, with both
// ends included.
int tileset_colour_cycles(int index) {
    const TilesetColourCycles& cycles = tileset_colour_cycles_of(current_tileset());
    for (int i = 0; i < cycles.count; ++i) {
        if (index >= cycles.first[i] && index <= cycles.last[i]) {
            return 1;
        }
    }
    return 0;
}

// The parameter hides the global tileset here. At most room entries are written to each array, and
// the result is how many were.
int tileset_cycle_ranges(int tileset, uint8_t* firsts, uint8_t* lasts, int room) {
    const TilesetColourCycles& cycles = tileset_colour_cycles_of(tileset);
    const int                  count  = std::min(cycles.count, room);
    for (int i = 0; i < count; ++i) {
        firsts[i] = cycles.first[i];
        lasts[i]  = cycles.last[i];
    }
    return count;
}

// Needs map_size and map_tileset_index set beforehand. On failure, error names the file that could
// not be used, and what was loaded up to then stays until free_tileset runs.
bool load_tileset_files(std::string* error) {
    free_tileset();
    map_tile_grid.assign(kMapTilesMax, 0);
    map_megatile_grid.assign(kMapTilesMax, 0);
    terrain_picture_cache.assign(kTerrainCacheBytes, 0);
    map_tile_flags.assign(kMapTilesMax, 0);
    note_map_grids_rewritten();
    tileset_grids_made.raise({});

    std::vector<uint8_t> file;
    std::string          name = tileset_file(".wpe");
    if (!kovel_file_read_whole(name, &file) || file.size() < sizeof(tileset.palette)) {
        *error = name;
        return false;
    }
    std::memcpy(tileset.palette, file.data(), sizeof(tileset.palette));

    name = tileset_file(".vf4");
    if (!kovel_file_read_whole(name, &file) || file.size() < kMegatileBytes) {
        *error = name;
        return false;
    }
    // Megatile numbers have 15 bits, hence the cap of 0x8000. Each takes 32 bytes, 16 flags of two
    // bytes, and a trailing partial record is dropped.
    tileset.megatile_count = static_cast<int32_t>(std::min<size_t>(file.size() / kMegatileBytes, 0x8000));
    tileset.minitile_flags.resize(static_cast<size_t>(tileset.megatile_count) * 16);
    for (size_t i = 0; i < tileset.minitile_flags.size(); ++i) {
        tileset.minitile_flags[i] = plat::read_le16(&file[2 * i]);
    }
    summarise_megatiles();

    name = tileset_file(".cv5");
    if (!kovel_file_read_whole(name, &tileset.groups) || tileset.groups.size() < kGroupBytes) {
        *error = name;
        return false;
    }
    // The cap matches the 11 bits a tile value has for its group.
    tileset.group_count = static_cast<int32_t>(std::min<size_t>(tileset.groups.size() / kGroupBytes, 0x800));

    init_creep_layer(map_tile_grid.data(), map_size.width_tiles, map_size.height_tiles,
                     tileset_file(".grp").c_str());

    name                 = tileset_file(".vx4");
    // This buffer is a raw pointer owned by tileset; free_tileset hands it back with kovel_free.
    tileset.picture_refs = load_widened_u16_file(name.c_str());
    if (tileset.picture_refs == nullptr) {
        *error = name;
        return false;
    }
    name = tileset_file(".vr4");
    if (!kovel_file_read_whole(name, &tileset.minitile_pictures)) {
        *error = name;
        return false;
    }
    tileset_loaded = true;

    static_assert(sizeof(KovelPaletteEntry) == 4, "the mods write the palette as 4-byte entries");
    // Mods may alter the palette, groups, flags and pictures in place. This therefore comes before
    // the palette is announced and before the tables computed from it, and the summary is made
    // again when something was applied.
    if (apply_mod_tileset(current_tileset(), reinterpret_cast<uint8_t*>(tileset.palette),
                          tileset.groups.data(), tileset.group_count, tileset.minitile_flags.data(),
                          tileset.megatile_count, tileset.picture_refs, tileset.minitile_pictures)) {
        summarise_megatiles();
    }
    tileset_palette_loaded.raise({tileset.palette});
    for (int i = 0; i < 256; ++i) {
        const KovelPaletteEntry& c = tileset.palette[i];
        // The weights add up to 256, so the sum is brightness times 256; adding 4096 rounds the
        // division. White, 255 in each colour, gives 69376 / 8192 = 8, and black gives 0.
        intensity_table[i] = static_cast<uint8_t>((77 * c.red + 151 * c.green + 28 * c.blue + 4096) / 8192);
    }
    build_cycling_colour_map();

    const char* stem = kTilesetNames[current_tileset()];
    if (!load_light_tables(tileset.palette, stem, error) ||
        !load_shading_table(tileset.palette, stem, error)) {
        return false;
    }
    load_shift_remap(&load_game_file_bytes, nullptr, stem);

    // The fog starts with every tile unseen and unexplored; the map's "MASK" may change it.
    init_fog_data();
    reset_terrain_view();
    if (!load_star_field()) {
        *error = "parallax\\star.spk";
        return false;
    }
    reset_creep_recession();
    return true;
}

bool load_tileset_picture_files(int index, TilesetPictureFiles* out, std::string* error) {
    const std::string    stem = std::string("Tileset\\") + kTilesetNames[index & 7];
    std::vector<uint8_t> file;
    std::string          name = stem + ".wpe";
    if (!kovel_file_read_whole(name, &file) || file.size() < sizeof(out->palette)) {
        *error = name;
        return false;
    }
    std::memcpy(out->palette, file.data(), sizeof(out->palette));
    name = stem + ".cv5";
    if (!kovel_file_read_whole(name, &out->groups) || out->groups.size() < kGroupBytes) {
        *error = name;
        return false;
    }
    name = stem + ".vx4";
    if (!kovel_file_read_whole(name, &file) || file.size() < kMegatileRefBytes) {
        *error = name;
        return false;
    }
    out->picture_refs.resize(file.size() / 2);
    for (size_t i = 0; i < out->picture_refs.size(); ++i) {
        out->picture_refs[i] = plat::read_le16(&file[2 * i]);
    }
    name = stem + ".vr4";
    if (!kovel_file_read_whole(name, &out->minitile_pictures) || out->minitile_pictures.empty()) {
        *error = name;
        return false;
    }
    // A loaded mod's tileset looks show in the preview whatever the game's rules; the preview's references
    // stay 16-bit, so one whose new picture index does not fit keeps its old picture.
    std::vector<uint32_t> refs(out->picture_refs.begin(), out->picture_refs.end());
    // The references are counted in megatiles, 16 to each, and the groups in whole 52-byte
    // records.
    if (apply_mod_tileset_preview(index & 7, reinterpret_cast<uint8_t*>(out->palette), out->groups.data(),
                                  static_cast<int64_t>(out->groups.size() / kGroupBytes), refs.data(),
                                  static_cast<int64_t>(refs.size() / 16), out->minitile_pictures)) {
        for (size_t i = 0; i < refs.size(); ++i) {
            if (refs[i] <= 0xFFFF) {
                out->picture_refs[i] = static_cast<uint16_t>(refs[i]);
            }
        }
    }
    return true;
}

// A failure here ends in a fatal error naming the file, so callers get no result to check.
void load_tileset() {
    std::string error;
    if (!load_tileset_files(&error)) {
        fatal_errorf("Vantrell cannot read the tileset file \"%s\".", error.c_str());
    }
}

// Also runs at the start of each load, so it has to cope with nothing being loaded.
void free_tileset() {
    // The published terrain points into the grids freed below; the pathfinder must not read it afterwards.
    set_map_terrain(nullptr);
    free_fog_data();
    free_star_field();
    // Raised while the tables are still filled, so listeners can let go of them before they are
    // emptied.
    tileset_freeing.raise({});
    if (tileset.picture_refs != nullptr) {
        kovel_free(tileset.picture_refs, "Gamemap", __LINE__, 0);
    }
    // Cleared so that a second call does not free the same buffer again.
    tileset.picture_refs = nullptr;
    tileset.minitile_flags.clear();
    tileset.groups.clear();
    tileset.minitile_pictures.clear();
    tileset.megatile_count = 0;
    tileset.group_count    = 0;
    tileset_loaded         = false;
    // With the grids empty, get_elevation_at fails its size checks and answers 0.
    map_tile_grid          = {};
    map_megatile_grid      = {};
    megatile_summary       = {};
    terrain_picture_cache  = {};
    map_tile_flags         = {};
    note_map_grids_rewritten();
    // The game's view ends with its tileset: nothing refreshes the window of a map that is gone.
    reset_terrain_view();
    free_creep_layer();
    free_cycling_colour_map();
    free_light_tables();
}
