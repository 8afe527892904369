// A map read for a game mode: its size, its start locations, its resource units gathered into clusters, and a
// walk grid at mini-tile resolution from which it answers walking distances. A mode's set-up functions, its
// run set-up and its generate ask for it; the script sandbox hands it to the mode's functions as ctx.map's
// table, whose walk and walkable ask mode_map_walk and mode_map_walkable.
//
// One analysis is kept at a time, for the map it was made from, with at most four distance maps. Maps are
// anyone's files and the analysis runs inside generate's budget on every copy of a game, so a map stating a
// side past the engine's largest is refused before any room is made for it, every sum is taken in 64 bits,
// and the clusters and distances are found in time linear in the map. Everything here runs on the main
// thread; the log lines go to the mods log ("vantrell_mods.log").
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "port/data/port_generate.h"

// --- the map's preview data
// ---------------------------------------------------------------------------------

// A start location of the scenario: its owner (the player number of the unit) and its place in pixels.
struct PortMapStart {
    int32_t owner = 0;
    int32_t x     = 0;
    int32_t y     = 0;
};
// A mineral field or geyser of the scenario: its unit type, its place in pixels, whether it is a geyser and
// its amount (the stored one when the entry marks it valid, else 5,000 for a geyser and 1,500 for a field).
struct PortMapResource {
    int32_t  type   = 0;
    int32_t  x      = 0;
    int32_t  y      = 0;
    bool     geyser = false;
    uint16_t amount = 0;
};
// Any other unit of the scenario: its place and size in pixels (from the unit table's extents, 32 x 32 for a
// type without an entry) and its owner.
struct PortMapUnit {
    uint16_t x = 0, y = 0, width = 0, height = 0;
    uint8_t  owner = 0;
};
// What a map's scenario gives its preview: the size in tiles (0 when it states none, or one past the
// engine's largest), the tileset's number, the tile values row by row (width x height, tile 0 past the
// section's end), the start locations, the resources and the other units in the scenario's order.
// stated_width and stated_height keep the size the map states even when it is refused; era_read and
// tiles_read tell whether the map has those sections; units_cut is set when the map holds more unit entries
// than the largest unit table and the rest were left unread.
//
// The front end's previews add the map's name and their picture: the picture-atlas slot the picture goes
// into (negative: none), set by the caller and kept when the record is filled again, and whether the picture
// was put there.
struct PortMapPreview {
    std::string                  name;
    int32_t                      picture_slot  = -1;
    bool                         picture_made  = false;
    int32_t                      width         = 0;
    int32_t                      height        = 0;
    int32_t                      tileset       = 0;
    uint32_t                     stated_width  = 0;
    uint32_t                     stated_height = 0;
    bool                         era_read      = false;
    bool                         tiles_read    = false;
    bool                         units_cut     = false;
    std::vector<uint16_t>        tiles;
    std::vector<PortMapStart>    starts;
    std::vector<PortMapResource> resources;
    std::vector<PortMapUnit>     units;
};
// The most unit entries a preview reads, the largest unit table's room.
inline constexpr size_t kPreviewUnitEntriesMax = 262144;

// preview_walk_grid: 4 x 4 bytes per tile, row by row, 1 where bit 0 of the mini-tile's flags in the
// tileset's ".vf4" is set through the tile's ".cv5" entry; a tile whose group or megatile the tileset lacks
// is not walkable. False when the tileset's files do not read or the preview has no tiles.
bool preview_walk_grid(const PortMapPreview& preview, std::vector<uint8_t>* grid);

// What the analysis needs of the map layer above this folder, which defines the table (engine/map).
struct ModeMapCalls {
    // The scenario bytes of the map archive at `path`, the current map's own archive set aside for the read
    // and kept open; false when the archive holds none.
    bool (*read_scenario)(const std::string& path, std::vector<uint8_t>* bytes);
    // The replay's map while a replay plays back and its scenario is loaded; false otherwise.
    bool (*replay_map)(std::vector<uint8_t>* bytes);
    // map_preview_from_chk: the preview of scenario bytes.
    PortMapPreview (*map_preview_from_chk)(const uint8_t* bytes, size_t size);
};
extern const ModeMapCalls mode_map_calls;

// --- the analysis
// ---------------------------------------------------------------------------------------------

// x, y in pixels; tile_x, tile_y the pixel place divided by 32.
struct PortModeStart {
    int32_t x = 0, y = 0, tile_x = 0, tile_y = 0, owner = 0;
};
// x, y the mean place of the members, fields their count, spread the distance in pixels from the mean to the
// farthest member (truncated).
struct PortModeCluster {
    int32_t x = 0, y = 0, tile_x = 0, tile_y = 0, fields = 0, spread = 0;
};
// The distances from one start cell, one per cell of the walk grid: 10 a straight step, 14 a diagonal one
// (40 is one tile), kModeMapUnreached where no way leads.
struct PortModeDistanceMap {
    int32_t               column = 0;
    int32_t               row    = 0;
    std::vector<uint16_t> distances;
};
inline constexpr uint16_t kModeMapUnreached = 65535;
// The highest level the search spreads to: a distance past it stays unreached.
inline constexpr int32_t kModeMapLastLevel     = 65534;
inline constexpr size_t  kModeMapKeptDistances = 4;
// Cells searched round an unwalkable one for the nearest walkable.
inline constexpr int32_t kModeMapNearestRings = 24;
// Two resources this near (squared pixels, seven tiles) are of one cluster.
inline constexpr int64_t kModeMapClusterReach2 = 224 * 224;

struct PortModeMap {
    bool                             valid = false;
    std::string                      name;  // the map path given, or "the replay's map"
    int32_t                          width  = 0;
    int32_t                          height = 0;
    std::vector<PortModeStart>       starts;     // by y, then x
    std::vector<PortModeCluster>     clusters;   // by y, then x
    std::vector<uint8_t>             walk;       // 4 width x 4 height cells, row by row, 1 walkable
    std::vector<PortModeDistanceMap> distances;  // newest first
};

// The analysis kept now (valid false when none).
const PortModeMap& mode_map();

// read_map_for_mode: the scenario bytes and the map's name: an empty or absent path reads the replay's map
// while one plays back ("the replay's map"), else the current map; false when there is no map or its
// archive holds no scenario.
bool read_map_for_mode(const std::string* path, std::vector<uint8_t>* bytes, std::string* name);
/*
==========
analyse_map_for_mode

The analysis of the map at `path` (null or empty: the replay's or the current map): the one kept when its name
is the map's, else one made from its scenario; null when the map does not read (the kept analysis when no path
was given and one is valid) or states no size within the engine's.
==========
*/
const PortModeMap* analyse_map_for_mode(const std::string* path);
// analyse_scenario_for_mode: the analysis of scenario bytes under `name` (the kept one when its name is
// that), as analyse_map_for_mode makes it once the map is read.
const PortModeMap* analyse_scenario_for_mode(const std::string& name, const uint8_t* bytes, size_t size);
// reset_mode_map: no analysis, no walk grid and no distance map kept.
void reset_mode_map();

// cluster_map_resources: the resources gathered into clusters: two within 224 pixels are of one, and a chain
// of such links makes one; sorted by y, then x, equal ones in the order their first member had.
std::vector<PortModeCluster> cluster_map_resources(const std::vector<PortMapResource>& resources);

// nearest_walkable_cell: a walkable cell of the grid stays; else the first walkable cell in rings 1 to
// `rings` round it (each ring's rows from the top, each row's cells from the left); none found leaves it as
// it was.
void nearest_walkable_cell(const std::vector<uint8_t>& grid, int32_t columns, int32_t rows, int32_t* column,
                           int32_t* row, int32_t rings = kModeMapNearestRings);
// walk_distances: the distances over the grid from the start cell (every one unreached when the start is
// outside the grid or not walkable) by a bucket queue of 15 buckets; the number of cells it expanded.
int64_t walk_distances(const uint8_t* grid, int32_t columns, int32_t rows, int32_t column, int32_t row,
                       std::vector<uint16_t>* distances);
// walk_distance_map: the distance map of the kept analysis from the pixel place (its cell moved to the
// nearest walkable one), the kept one for that start cell or a new one at the front (the oldest past four
// dropped); `visited` (optional) the cells the new map expanded, 0 for a kept one. Null without a walk grid.
const PortModeDistanceMap* walk_distance_map(int32_t x, int32_t y, int64_t* visited = nullptr);
// mode_map_walk: the walking distance in whole tiles between two pixel places, -1 without an analysis or a
// way.
int32_t mode_map_walk(int32_t from_x, int32_t from_y, int32_t to_x, int32_t to_y, int64_t* visited = nullptr);
// mode_map_walkable: whether any of the tile's 16 cells is walkable; false without an analysis or outside it.
bool mode_map_walkable(int32_t tile_x, int32_t tile_y);

// mode_map_description: the kept analysis as the modes' scripts see it (starts with their owners as slots,
// clusters as bases, the size); mode_map_walk_grid: the walk grid that answers their walk and walkable.
GenerateMap       mode_map_description();
GenerateWalkGrid* mode_map_walk_grid();
