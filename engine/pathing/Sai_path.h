// Path searches and the units' path records.
//
// A ground unit's path is found in two layers. The region search (A* over the region graph) gives the chain
// of regions towards the destination, or towards the reachable region closest to it; GetClosestReachable
// walks that chain a stretch at a time and asks the local search (A* over corner points of the free space
// around the obstacle contours, widened by the unit's size) for the waypoints of the next stretch. Every
// search has fixed node budgets, so one search costs bounded time and answers with its best node when a
// budget runs out. A unit keeps its result in a 128-byte path record from one fixed table.
//
// Game-logic thread only: the node pools, heaps and search links are shared scratch.
#pragma once

#include <cstdint>

#include "motion/approx_distance.h"

struct CUnit;

// point_distance: the engine's approximate distance between two points.
inline int32_t point_distance(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    return approx_distance(x1, x2, y1, y2);
}

inline constexpr int kPathChainMax  = 50;
inline constexpr int kPathPointsMax = 50;

// A point packed as the path records keep it: x in the low 16 bits, y in the high 16 bits.
inline uint32_t pack_point(int32_t x, int32_t y) {
    return (static_cast<uint32_t>(y) << 16) | (static_cast<uint32_t>(x) & 0xFFFF);
}
inline int32_t point_x(uint32_t p) {
    return static_cast<int32_t>(p & 0xFFFF);
}
inline int32_t point_y(uint32_t p) {
    return static_cast<int32_t>(p >> 16);
}

struct PathSearch {
    CUnit*   unit;
    int32_t  source_x;
    int32_t  source_y;
    int32_t  destination_x;
    int32_t  destination_y;
    CUnit*   target_unit;
    int32_t  target_box[4];  // left, top, right, bottom
    int32_t  waypoint_x;
    int32_t  waypoint_y;
    bool     partial;
    bool     local_stopped;
    bool     take_path_end;
    bool     destination_unreachable;
    uint16_t regions[kPathChainMax];
    int16_t  region_index;
    int16_t  region_count;
    uint32_t points[kPathPointsMax];
    int16_t  point_index;
    int16_t  point_count;
    int32_t  chain_length;
    int32_t  unit_extents[4];  // -left, -top, right, bottom
    uint16_t source_region;
    uint16_t destination_region;
    uint16_t region_nodes_used;
    uint16_t local_nodes_used;
    uint16_t largest_region_open;
    uint16_t largest_local_open;
};

struct PathSearchCounters {
    uint32_t region_searches;
    uint32_t region_exhausted;
    uint32_t region_open_empty;
    uint64_t
        region_nodes_total;  // the nodes of every run of the region search, a way back and forth two runs
    uint32_t local_searches;
    uint32_t local_exhausted;
    uint32_t local_nearest_fallbacks;
    uint64_t local_nodes_total;
};
extern PathSearchCounters path_search_counters;

// --- the region search ---------------------------------------------------------------------------------
bool     region_search(PathSearch* search);
bool     start_path_search(PathSearch* search);
bool     continue_path_search(PathSearch* search);
bool     GetClosestReachable(PathSearch* search);
void     find_point_in_region(PathSearch* search, uint16_t region);
bool     find_free_spot(const PathSearch* search, int32_t* x, int32_t* y);
uint16_t region_path_next_region(CUnit* unit, int32_t from_x, int32_t from_y, int32_t to_x, int32_t to_y);
int32_t  unit_path_distance(CUnit* unit, int32_t x, int32_t y);
int32_t  region_path_tiles(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// init_search_for_points: a search without a unit between two points, with the given extents.
void init_search_for_points(PathSearch* search, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                            const int32_t extents[4]);

// --- the local search ----------------------------------------------------------------------------------
// local_path_search: waypoints from the search's source towards the aim point; true when there are any.
bool local_path_search(PathSearch* search, uint16_t next_region, int32_t aim_x, int32_t aim_y);

// --- unit path records ---------------------------------------------------------------------------------
inline constexpr int kPathRecordSize = 128;

struct PathRecord {
    int16_t  start_x;  // free record: the first 4 bytes hold the 1-based number of the next free one
    int16_t  start_y;
    uint32_t waypoint;
    int16_t  destination_x;
    int16_t  destination_y;
    uint32_t frame;
    uint32_t blocker;      // the UnitId of the unit that blocked the walk (movement)
    int32_t  saved_speed;  // the speed kept while waiting or sliding past it, 8.8
    uint8_t  repath;       // the move target changed since the path was made
    uint8_t  delay;
    uint8_t  slide_direction;
    uint8_t  chain_length;
    uint8_t  region_count;
    uint8_t  region_index;
    uint8_t  point_count;
    uint8_t  point_index;
    uint8_t  data[96];  // point_count points (4 bytes), then region_count regions (2 bytes)
};
static_assert(sizeof(PathRecord) == kPathRecordSize);

extern PathRecord* path_records;          // the table, or null
extern int32_t     path_record_capacity;  // records in the table
extern int32_t     path_free_head;        // 1-based, 0 when the free list is empty

bool        alloc_path_records();
bool        ensure_path_records();
bool        init_path_records();
void        free_path_records();
PathRecord* path_record_at(int32_t number);  // 1-based; null when out of range
int32_t     take_path_record(int* region_count, int* point_count);
void        free_path_record(int32_t number);
void        release_path_record(CUnit* unit);
int         path_delay_tick(CUnit* unit);
void        set_path_delay(CUnit* unit, int n);
bool        path_waypoint_still_valid(CUnit* unit, int32_t target_x, int32_t target_y);
bool        unit_path_update(CUnit* unit, int32_t* waypoint_x, int32_t* waypoint_y, int32_t target_x,
                             int32_t target_y);
bool        unit_path_step(CUnit* unit, int32_t target_x, int32_t target_y);
void        set_straight_path(CUnit* unit, int32_t waypoint_x, int32_t waypoint_y, int32_t destination_x,
                              int32_t destination_y);
bool        clip_segment_to_rect(int32_t* ax, int32_t* ay, int32_t* bx, int32_t* by, const int32_t rect[4]);

uint32_t path_record_point(const PathRecord& r, int i);
uint16_t path_record_region(const PathRecord& r, int i);
