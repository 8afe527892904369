// The build-spot search of the computer players.
//
// A worker that is to construct a building needs a legal spot near a point that keeps walkways open, keeps
// distance from other buildings and resources and can be reached on foot. The search fills a 64 x 64 grid of
// candidate tiles around the point with the placement check, filters it in a fixed order and takes the
// candidate with the shortest walk. A soft filter that would leave no candidate is undone, so a spot that
// breaks a soft rule wins over no spot at all; the hard ones (another island, a region the AI refuses, too
// far to walk) are never undone.
//
// Cost: the placement check runs once for each cell of the limit x limit square (at most the whole grid),
// and one region walk (region_path_tiles) for each candidate left after the checks, twice at most: the grid
// never grows past 4,096 cells whatever the caller asks.
//
// Game-logic thread only: the grid and its saved copies are shared scratch. Ties go to the first cell in row
// order.
#pragma once

#include <cstdint>

struct CUnit;

inline constexpr int kBuildGridSide = 64;
inline constexpr int kBuildGridHalf = 32;

// One byte per cell; cell (row r, column c) places the building's top-left tile at (centre tile x - 32 + c,
// centre tile y - 32 + r). Nonzero: a candidate.
struct BuildGrid {
    uint8_t cells[kBuildGridSide][kBuildGridSide];
};

// find_build_spot: 1 with the building's placement position (top-left tile x 32 plus half its placement
// box), or 0 when no spot is found.
int find_build_spot(CUnit* worker, int type, int32_t x, int32_t y, int32_t* out_x, int32_t* out_y, int limit);
// find_build_spot_near_worker: around the worker, within 40 tiles for type 124 and 3 for any other. With
// `check`, a player whose last checked search failed gives up at once, and a failure marks the player so.
int find_build_spot_near_worker(CUnit* worker, int type, int32_t* out_x, int32_t* out_y, bool check);
// find_build_spot_for_unit: around a given point (within 40 tiles for type 124, else `limit`).
int find_build_spot_for_unit(CUnit* worker, int type, int32_t x, int32_t y, int32_t* out_x, int32_t* out_y,
                             bool check, int limit);
// fill_build_grid: fills the grid for the building type around the point and runs the filters. The region
// chosen by the far-region rule (types 125 and 143) goes out, kAiRegionNone when none was.
void fill_build_grid(int type, BuildGrid* grid, int player, int32_t x, int32_t y, int limit,
                     uint16_t* far_region);
// keep_lanes_open: clears the fixed lanes one after another; a lane that would leave no candidate puts the
// grid back as it was before the first lane and stops.
void keep_lanes_open(BuildGrid* grid);
// pick_far_region: the candidate region farthest (by its nearest walk) from the player's buildings of types
// 125, 143 and 146; false when the AI has no candidate regions.
bool pick_far_region(int player, uint16_t* region);

// ai_build_failed / ai_set_build_failed: the player's AI record says its last checked search failed.
bool ai_build_failed(int player);
void ai_set_build_failed(int player);
