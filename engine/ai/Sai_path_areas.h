// Resource areas and region routes for the computer players.
//
// A computer player thinks about the map in resource areas: the start locations and the clusters of mineral
// fields and gas geysers a base can stand by. The table is made once when the computer players are set up
// (from the start locations, then by clustering the resource containers that belong to no start), its totals
// and occupancy are recounted every 450 frames, and the AI chooses its expansions from it. Beside it live the
// region-route measures the AI asks of the pathing data: the danger along a route, whether a route stays in
// regions the AI holds as clear, the nearest enemy base area, and the spreading of the AI's region marks.
//
// Every resource container carries its area's number in its unit record (`variant2.resource.area`, 0 none).
// Everything here runs on the game-logic thread inside the computer players' frame and is game state: ties
// are broken by fixed orders (area numbers, unit list order), never by addresses.
#pragma once

#include <cstdint>
#include <cstdio>

#include "pathing/PathingData.h"

struct CUnit;

// The table holds 250 entries; entry 0 stays empty, so an area byte of 0 in a unit means "none".
inline constexpr int kResourceAreaRoom = 250;
inline constexpr int kResourceAreaMax  = 249;

// What the AI says for "no region": never a real region id, whatever the map's region capacity (a classic
// map may keep up to 5,000 regions, so the classic 2,500 would name a real one).
inline constexpr uint16_t kAiRegionNone = kRegionNone;

// Area flags.
enum : uint8_t {
    kAreaOccupied = 0x1,  // a building stands near it, or a playing player starts there
    kAreaClaimed  = 0x2,  // a computer player's expansion plan holds it
};

struct ResourceArea {
    int32_t  x;  // centre, pixels
    int32_t  y;
    uint8_t  mineral_fields;
    uint8_t  geysers;
    uint8_t  start_location;  // 1 when the area was made from a player's start location
    uint8_t  flags;
    uint32_t minerals;  // resources left in its mineral fields
    uint32_t gas;       // resources left in its geysers
};

struct ResourceAreaTable {
    ResourceArea areas[kResourceAreaRoom];
    int32_t      count;      // areas 1..count are in use
    int32_t      countdown;  // frames to the next refresh
};
extern ResourceAreaTable resource_areas;

// The saved form: 250 entries of 48 bytes, then the count and the countdown: one compressed block.
inline constexpr size_t kSavedResourceAreaSize  = 48;
inline constexpr size_t kSavedResourceAreasSize = kResourceAreaRoom * kSavedResourceAreaSize + 8;

// --- the table's life --------------------------------------------------------------------------------------
// ai_areas_init: builds the table from the start locations and the resource containers on the map.
void ai_areas_init();
// ai_areas_refresh: called every computer-player frame; recounts totals and occupancy every 450 frames.
void ai_areas_refresh();
// ai_areas_encode / ai_areas_decode: the table in its saved form. Decoding refuses (false, table unchanged)
// a count past 249, a countdown past 450, or an entry 0 or an entry past the count that is not empty.
void ai_areas_encode(uint8_t out[kSavedResourceAreasSize]);
bool ai_areas_decode(const uint8_t in[kSavedResourceAreasSize]);
// ai_areas_save: the stored size of the block, 0 on failure. ai_areas_load: 1, or 0 for a damaged block (the
// table is then left as it was).
uint32_t ai_areas_save(FILE* file);
int      ai_areas_load(FILE* file);

// The computer players' set-up and saved chunk call the resource areas by these names.
void init_region_ai();
void refresh_resource_areas();
int  save_region_ai(FILE* file);
int  load_region_ai(uint32_t version, FILE* file);

// --- accessors (an area outside 1..249 reads as an empty one) ---------------------------------------------
int      ai_area_count();
int32_t  area_x(int area);
int32_t  area_y(int area);
uint8_t  area_flags(int area);
int      area_mineral_fields(int area);
int      area_geysers(int area);
uint32_t area_minerals(int area);
uint32_t area_gas(int area);
// area_mineral_unit: the first mineral field of the area in the map's unit list, or null.
CUnit* area_mineral_unit(int area);
// area_geyser_units: up to three geysers of the area, nearest to its centre first; the rest null. Returns
// how many were found.
int area_geyser_units(int area, CUnit* out[3]);
// area_worker_need: with m = minerals / 500, f = mineral fields and w = the player's worker figure (the
// mineral fields of its towns' areas): f when m < w, else 2f when 2f < m, else m. The total adds 3 a geyser.
int area_worker_need(int area, int player);
int area_worker_need_total(int area, int player);

// Iteration over the free areas (neither occupied nor claimed), in number order.
struct AreaIterator {
    int current;
};
bool first_free_area(AreaIterator* it, int* area);
bool next_free_area(AreaIterator* it, int* area);

// claim_area: 0 when the area is occupied or claimed (or not an area), else claims it and returns 1.
int  claim_area(int area);
void unclaim_area(int area);

// area_town_position: where a town hall of the area should stand: 192 pixels from the area's farthest
// resource container towards the centre when that is closer to the container than the centre is, else
// the centre.
void area_town_position(int area, int32_t* x, int32_t* y);

// ai_choose_expansion: the free area the player should expand to from its home area (mode 1 ignores the
// player's resource balance), claimed; 0 when none.
int ai_choose_expansion(int player, int home_area, int mode);

// ai_nearest_area: the area nearest to the player's start location among the first areas (one a player
// slot), or, for a player with the script flag, the area nearest to (x, y) among all; 0 when none.
int ai_nearest_area(int player, int32_t x, int32_t y);

// find_area_for_resource: the first area the container belongs to by the fixed distances, or 0.
int find_area_for_resource(const CUnit* unit);

// --- region routes -----------------------------------------------------------------------------------------
// ai_route_danger: the sum of the AI's danger values along the region route from a to b; 99,999,999 for
// regions in different groups, 100,000,000 when no route is found. The staging region (where an army should
// gather, a region of more than 59 tiles three steps before the first danger) and the first region with
// danger go out.
int32_t ai_route_danger(int player, uint16_t a, uint16_t b, uint16_t* staging, uint16_t* first_danger);
// ai_route_is_clear: false only when a route of more than 2 regions passes a region that is not clear for the
// player.
bool ai_route_is_clear(int player, uint16_t a, uint16_t b);
// ai_nearest_enemy_area: the danger region on the way to the nearest enemy base area, or kAiRegionNone.
uint16_t ai_nearest_enemy_area(int player, uint16_t region, uint16_t* staging);

// The candidate regions between a computer player and its enemies, filled by ai_collect_target_regions and
// read by the build-spot search. A region appears at most once.
struct AiTargetRegions {
    int32_t  count;
    uint16_t regions[kRegionRoom];
};
extern AiTargetRegions ai_target_regions;

void ai_collect_target_regions(int player, uint16_t region, int longest);
// ai_spread_marks: marks the regions around (x, y) up to `depth` steps (2 when no target region was found),
// never entering region 0 and never walking on past a target region.
void ai_spread_marks(int player, int32_t x, int32_t y, int depth);
