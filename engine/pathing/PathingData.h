// The pathfinder's data block for the current map: regions, split tiles and the obstacle contours.
//
// Ground units find their way in two layers. The map is cut into regions (connected groups of 32-pixel tiles
// of one kind); regions that can reach each other by ground share a group number, so "can I get there" is
// one comparison. Tiles that are only partly walkable are split between a walkable and a blocked region at
// the resolution of the 8-pixel mini-tiles. The region search walks region neighbour lists; the local search
// steers around the obstacle outlines (contours) inside one stretch.
//
// The block is built once per map (sai_PathCreate), or restored from a saved game (sai_LoadSave), and
// nothing changes it while a game runs except the search scratch links, which every search clears again.
// Everything here runs on the game-logic thread only.
#pragma once

#include <cstdint>

struct CUnit;
struct ContourSet;

// Region ids and region kinds. Region ids are below 0x2000; tile-map values at 0x2000 and up name split
// tiles.
inline constexpr uint16_t kKindMiddleGround = 0x1FF9;
inline constexpr uint16_t kKindHighGround   = 0x1FFA;
inline constexpr uint16_t kKindOtherGround  = 0x1FFB;
inline constexpr uint16_t kKindInaccessible = 0x1FFD;
inline constexpr uint16_t kKindEmpty        = 0x1FFF;
inline constexpr uint16_t kRegionNoNext     = 0x1FFE;
inline constexpr uint16_t kRegionNone       = 0x1FFF;
inline constexpr uint16_t kSplitTileBase    = 0x2000;
inline constexpr uint16_t kRegionZeroGroup  = 0x4000;

// Fixed room of the block. Room is the same for classic and large maps so that one layout serves both; the
// limits below say how much of it a map may use.
inline constexpr int kTileMapSide      = 1024;
inline constexpr int kSplitRecordRoom  = 57344;
inline constexpr int kSplitRecordMax   = 57343;  // the last slot is never filled
inline constexpr int kRegionRoom       = 8192;
inline constexpr int kNeighborPoolRoom = 80000;
inline constexpr int kInlineNeighbors  = 10;
inline constexpr int kClassicMapSide   = 256;  // a map with both sides at most this uses the classic limits

struct PathingLimits {
    int32_t map_width;   // tiles
    int32_t map_height;  // tiles
    int32_t stride;      // tile-map row stride in tiles: 256 classic, 1024 large
    int32_t region_capacity;
    int32_t build_mode;  // 1 classic, 2 large
    int32_t region_search_nodes;
    int32_t region_search_open;
    int32_t local_search_nodes;
    int32_t local_search_open;
    // A stretch aims at the destination itself once fewer than this many regions of the chain lie ahead of
    // the unit's (the classic 4). A large map's merged regions are many times a classic map's, and one local
    // search's budget does not walk across four of them: aimed that far, it ran out short of the
    // destination and called it unreachable, so its end is nearer.
    int32_t final_stretch_regions;
    // Whether a stretch aims at the destination only on a chain kept whole: the last regions of a chain cut
    // to fit the search or the path record are not the destination's. The classic rules aimed there anyway.
    bool final_stretch_whole_chain;
};

extern PathingLimits pathing_limits;

// One split tile: bit (row * 4 + column) of the mask is set when that mini-tile is not walkable.
struct SplitTile {
    uint16_t mask;
    uint16_t walkable_region;
    uint16_t blocked_region;
};

struct PathRegion {
    uint16_t  kind;
    uint16_t  group;
    uint16_t  tile_count;
    uint8_t   walkable_neighbor_count;
    uint8_t   neighbor_count;
    void*     search_link;  // search scratch; null between searches
    uint16_t* neighbors;    // a stretch of the neighbour pool, or null for inline_neighbors
    int32_t   center_x;     // 8.8 pixels
    int32_t   center_y;
    int32_t   left;  // pixels; right and bottom exclusive
    int32_t   top;
    int32_t   right;
    int32_t   bottom;
    uint8_t   obstacle_groups;
    int8_t    region0_neighbors;
    uint16_t  inline_neighbors[kInlineNeighbors];
};

// A region's centre and group side by side: the region search reads them for each neighbour it meets first,
// and a large map's table of these (96 KiB) stays in the cache where the 72-byte records, strewn over half a
// megabyte, do not. It mirrors the records: whatever writes a record's centre or group (the build, the load)
// refills it through index_region_points before any search runs.
struct RegionPoint {
    int32_t  x;  // 8.8 pixels
    int32_t  y;
    uint16_t group;
};
static_assert(sizeof(RegionPoint) == 12);

struct PathingData {
    int16_t     region_count;
    uint16_t*   neighbor_cursor;
    SplitTile*  split_cursor;
    uint16_t    tile_map[kTileMapSide * kTileMapSide];
    SplitTile   splits[kSplitRecordRoom];
    PathRegion  regions[kRegionRoom];
    RegionPoint points[kRegionRoom];
    uint16_t    neighbor_pool[kNeighborPoolRoom];
    ContourSet* contours;
};

// region_neighbors: the region's neighbour list wherever it is kept. Records move when regions are compacted,
// so an inline list is named by null rather than by a pointer into the record itself.
inline const uint16_t* region_neighbors(const PathRegion& r) {
    return r.neighbors != nullptr ? r.neighbors : r.inline_neighbors;
}
inline uint16_t* region_neighbors(PathRegion& r) {
    return r.neighbors != nullptr ? r.neighbors : r.inline_neighbors;
}

// Copies every region's centre and group into data.points, and counts one more indexing in
// region_points_generation: whatever keeps a value reckoned from the points knows by it when they changed.
void            index_region_points(PathingData& data);
extern uint32_t region_points_generation;

// The one block of the current map, or null when no map is loaded.
extern PathingData* pathing_data;

// Milliseconds the last region build took, for diagnostics.
extern uint32_t path_build_milliseconds;

/*
==========
set_pathing_limits

Fills pathing_limits from the current map's size (and the rules flags for the large search budgets).
==========
*/
void set_pathing_limits();

/*
==========
alloc_pathing_data

Sets the limits and replaces any block by a fresh zero-filled one. Returns false when no map is current.
==========
*/
bool alloc_pathing_data();

/*
==========
free_pathing_data

Frees the path-record table, the contours and the block; safe to call when nothing exists.
==========
*/
void free_pathing_data();

/*
==========
build_map_regions

Builds the regions of the current map; false when the map was refused (the error has been reported).
==========
*/
bool build_map_regions();

// Accessors. Positions off the map are clamped to the nearest tile; region ids out of range answer as region
// kRegionNone would (no group, inaccessible, no neighbours), so a bad id never reads outside the block.
uint16_t region_at(int32_t x, int32_t y);
uint16_t region_at_tile(int32_t x, int32_t y);
uint16_t unit_region(const CUnit* unit);
uint16_t region_group(uint16_t region);
int      region_count();
bool     region_is_valid(uint16_t region);
void     region_center(uint16_t region, int16_t* x, int16_t* y);
void     region_center_xy(uint16_t region, int32_t* x, int32_t* y);
// region_bounds: left, top, right (exclusive), bottom (exclusive) in pixels. 32-bit because the right edge of
// a 1,024-tile map is 32,768, one past what 16 bits hold.
void region_bounds(uint16_t region, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom);
// region_neighbor_list: returns the walkable neighbour count and points at the list.
int region_neighbor_list(uint16_t region, const uint16_t** list);
// region_neighbor_list_all: returns the neighbour count without the trailing region-0 entries.
int  region_neighbor_list_all(uint16_t region, const uint16_t** list);
int  region_obstacle_groups(uint16_t region);
bool region_is_inaccessible(uint16_t region);
// region_size: the region's size in tiles, the measure the computer players compare with fixed sizes; 0 for
// an id outside the map's regions.
uint16_t region_size(uint16_t region);
bool     position_is_inaccessible(int32_t x, int32_t y);
bool     tile_value_is_inaccessible(uint16_t value);
bool     units_in_same_region_group(const CUnit* a, const CUnit* b);
bool     unit_region_group_matches(const CUnit* unit, int32_t x, int32_t y);
bool     unit_can_reach_point(const CUnit* unit, int32_t x, int32_t y);

// Raw tile-map entry at tile (tx, ty), clamped to the map; kRegionNone when no block exists.
uint16_t tile_map_value(int32_t tx, int32_t ty);
