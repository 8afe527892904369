// The mods' changes to the eight tilesets: palette entries recoloured, the flags of tile groups and
// megatiles (buildable, creep, walkable, ground height, blocks view) and new pictures for them, read from
// types.json's "tilesets" when the mod data loads and written into the tileset's tables each time the
// engine loads it for a game by the mod's rules, and into a map preview's copy whenever a mod is loaded.
//
// A mod changes existing groups and megatiles only. Pictures are decoded and reduced to game pixels once,
// at the mod's load; a tileset load only matches their colours to its palette. The changed walkability is
// game state read by both copies of a game from the same types.json (which the mod data's fingerprint
// holds); the pictures change only looks.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "port/base/port_json.h"

inline constexpr int kModTilesetCount = 8;

// TilesetNames: the tileset index's name, as types.json's "tilesets" names it and as the install's files
// are named ("Tileset\" + name + ".cv5"); null outside 0 to 7.
const char* tileset_name(int index);
// tileset_file_path: "Tileset\" + the tileset's name + the extension; empty outside 0 to 7.
std::string tileset_file_path(int index, const char* extension);

// The palette entries a tileset's colour cycling animates: `count` ranges, each from `first` to `last`
// (both in), the ones whose bit r of `enable_mask` is set turning every 8 ticks. Matching a mod's colour to
// the palette leaves them out, since they change under it.
struct TilesetColourCycles {
    static constexpr int kMostRanges = 3;
    uint16_t             enable_mask = 0;
    int                  count       = 0;
    uint8_t              first[kMostRanges]{};
    uint8_t              last[kMostRanges]{};
};
// tileset_colour_cycles_of: the tileset's cycling; none outside 0 to 7.
const TilesetColourCycles& tileset_colour_cycles_of(int index);

// A tile group's changes; -1 is "not given", else 0 or 1 (height: 0 low, 1 middle, 2 high). pixels: the
// picture reduced to 512 x 32 game pixels of red, green, blue, alpha, rows from the top, the group's 16
// megatiles side by side in the order of its references; empty without an image.
struct PortModTileGroup {
    int32_t              buildable   = -1;
    int32_t              creep       = -1;
    int32_t              walkable    = -1;
    int32_t              blocks_view = -1;
    int32_t              height      = -1;
    std::string          image;
    std::vector<uint8_t> pixels;
};

// A megatile's changes: the masks -1 (not given) or 16 bits, bit row x 4 + column for the mini-tile in that
// row and column (row 0 at the top); heights, when given, one per mini-tile in that order. pixels: 32 x 32.
struct PortModMegatile {
    int32_t                 walkable      = -1;
    int32_t                 blocks_view   = -1;
    bool                    heights_given = false;
    std::array<uint8_t, 16> heights{};
    std::string             image;
    std::vector<uint8_t>    pixels;
};

// One tileset's changes, each map by ascending id: palette entry to 0xRRGGBB, groups, megatiles.
struct PortModTileset {
    std::map<int32_t, uint32_t>         palette;
    std::map<int32_t, PortModTileGroup> groups;
    std::map<int32_t, PortModMegatile>  megatiles;

    bool holds_anything() const { return !palette.empty() || !groups.empty() || !megatiles.empty(); }
};

// mod_tilesets: the eight records by tileset index, empty at start.
std::array<PortModTileset, kModTilesetCount>& mod_tilesets();
// clear_mod_tilesets: the eight records emptied (a mod's data that fails to load, a new load).
void clear_mod_tilesets();

// read_mod_tilesets: types.json's "tilesets" added to the records; the data folder ends with a separator.
// True with nothing read when the member is absent; false with the message at the first fault, the
// tileset being read keeping its earlier record.
bool read_mod_tilesets(const PortJson& types, const std::string& data_folder, std::string* error);
// read_mod_tileset: one tileset's object into `record`; the counts are the base tables' (0: not known,
// every id passes).
bool read_mod_tileset(const PortJson& value, int index, int group_count, int megatile_count,
                      const std::string& data_folder, PortModTileset& record, std::string* error);
// parse_cell_mask: true 0xFFFF, false 0, or four strings of four of "#x X 1" (set) and ". - 0" (clear).
bool parse_cell_mask(const PortJson& value, int32_t* mask);
// check_tileset_id: false with "<path>: <name> <id> is past the tileset's <count>" for an id at or past a
// count that is not 0.
bool check_tileset_id(const std::string& path, const char* name, int64_t id, int count, std::string* error);
// load_tileset_picture: the data folder's picture at `path` for n megatiles (16 or 1) reduced to n x 32 by
// 32 pixels. The path stays inside the folder (no "..", no ":"), is matched case-blind and must be a
// regular file of at most 64 MiB.
bool load_tileset_picture(const std::string& data_folder, const std::string& path, int megatiles,
                          std::vector<uint8_t>& pixels, std::string* error);

// The tables of a loaded tileset the writing changes. palette: 256 entries of red, green, blue and a kept
// byte; groups: 52 bytes each; flags: 16 words per megatile (null: leave them, as a preview does); refs: 16
// words per megatile, bit 0 mirrored, the rest shifted right by one a mini-tile picture's index; pictures:
// 64 bytes each, 8 rows of 8 palette indexes.
struct ModTilesetTables {
    int                         index          = 0;
    uint8_t*                    palette        = nullptr;
    uint8_t*                    groups         = nullptr;
    int64_t                     group_count    = 0;
    uint16_t*                   flags          = nullptr;
    int64_t                     megatile_count = 0;
    uint32_t*                   refs           = nullptr;
    int64_t                     ref_megatiles  = 0;
    const std::vector<uint8_t>* pictures       = nullptr;
};
// write_mod_tileset_tables: the record written into the tables, the new mini-tile pictures appended to
// `new_pictures` (their indexes follow the tables' whole pictures); true when megatile flags changed.
bool write_mod_tileset_tables(const PortModTileset& record, ModTilesetTables& tables,
                              std::vector<uint8_t>& new_pictures);
// set_megatile_flags: a megatile's 16 flag words: a mask that is not -1 sets or clears walkable (0x0001)
// or blocks view (0x0008) by its bits; a height 0 or more (the one height, else heights[k] when given)
// sets the ground level bits 0x0006.
void set_megatile_flags(uint16_t* minis, int32_t walkable, int32_t blocks_view, int32_t height,
                        const uint8_t* heights);
// tileset_colour_index: the palette entry nearest 0xRRGGBB (2 dR^2 + 4 dG^2 + 3 dB^2, the lower index on a
// tie) outside the tileset's colour-cycling ranges; 0 when every entry is left out.
uint8_t tileset_colour_index(const uint8_t* palette, int tileset, uint32_t colour);

// apply_mod_tileset: the load of tileset `index` for a game: with the mod's rules on and changes for it,
// the tables written and the new mini-tile pictures appended; true when megatile flags changed, so that
// the caller derives again what it derived from them. The look flags are cleared first.
bool apply_mod_tileset(int index, uint8_t* palette, uint8_t* groups, int64_t group_count, uint16_t* flags,
                       int64_t megatile_count, void* refs_block, std::vector<uint8_t>& pictures);
// apply_mod_tileset_preview: a map preview's copy of the tileset's files, with a mod's data loaded whatever
// the rules: palette, group flags and pictures (never megatile flags); true when it wrote.
bool apply_mod_tileset_preview(int index, uint8_t* palette, uint8_t* groups, int64_t group_count,
                               uint32_t* refs, int64_t ref_megatiles, std::vector<uint8_t>& pictures);
// mod_tileset_look_changed: the last load of that tileset for a game showed the mods' colours or pictures
// (the HD terrain, drawn from the classic art, then stands aside); false outside 0 to 7.
bool mod_tileset_look_changed(int index);
// mod_tileset_summary: one line per tileset with any change, for the mods log and the mod data summary.
std::vector<std::string> mod_tileset_summary();
