// Build-site checks: may a unit type stand with its top-left tile at a given tile?
//
// The answer is one cell code per tile of the type's placement box and the worst of them. The console draws
// its placement box from the cells while the player chooses a site; workers and buildings ask again when
// they arrive; unit creation asks without a builder. A higher code is worse; codes 3, 6, 7 and 8 refuse the
// whole site at once and fill every cell of the box with that code.
//
// The checks read the tile flag words (fog bits, creep, building footprints), the unit finder and the
// pathfinder's reachability. Power fields and the fog's memory of remembered resources answer through their
// own folders' interfaces.
#pragma once

#include <cstddef>
#include <cstdint>

#include "units/core/BuildSiteCodes.h"
#include "units/core/UnitTypeRules.h"

struct CUnit;

// Tile flag bits the checks read.
inline constexpr uint32_t kTileFlagCreep          = 0x00400000;
inline constexpr uint32_t kTileFlagNoBuild        = 0x00800000;
inline constexpr uint32_t kTileFlagBuilding       = 0x08000000;
inline constexpr uint32_t kTileFlagPartlyWalkable = 0x20000000;
inline constexpr uint32_t kTileFlagCreepShown     = 0x40000000;
inline constexpr uint32_t kTileFlagSpecialDoodad  = 0x80000000;

inline constexpr int kPlacementColumns = 6;
inline constexpr int kPlacementRows    = 8;
inline constexpr int kPlacementCells   = kPlacementColumns * kPlacementRows;
inline constexpr int kPlacementBoxes   = 2;

// The cells of the placement boxes: box 0 the game logic's (and the console's add-on), box 1 the console's
// building. Cell (column c, row r) is at r x 6 + c.
extern uint8_t placement_cells[kPlacementBoxes][kPlacementCells];

// The unit that a running spot search stands in for the builder (null when none runs).
extern CUnit* build_site_search_unit;

/*
==========
check_build_site

The worst cell code for `type` with its top-left tile at (x, y) for the player, written into the box's
cells. `view` follows what the player knows (the console's placement box); `cloaked` makes undetected
cloaked units block with code 1 (else they are ignored); `hidden` searches units on tiles a human player
cannot see and applies the creep rule there.
==========
*/
int check_build_site(CUnit* builder, int player, int x, int y, int type, int box, bool view, bool cloaked,
                     bool hidden);
int check_site_without_builder(int player, int x, int y, int type, int box);
int check_landing_site(CUnit* unit, int player, int x, int y, int type);

int check_site_terrain(int type, int x, int y, int player, int box, bool view);
int check_site_terrain_occupied(int type, int x, int y, int box);
int check_site_units(CUnit* builder, int x, int y, int player, int type, int box, bool mobile, bool cloaked,
                     bool hidden);
int check_gas_site(int x, int y, int player, bool view);

// unit_is_walled_in: every tile just outside the unit's box carries a building footprint.
bool unit_is_walled_in(const CUnit* unit);
// find_unit_of_type_at_tile: among the units whose box holds the pixel, the first of the type whose
// position lies in the pixel's tile; null when none.
CUnit* find_unit_of_type_at_tile(int type, int32_t x, int32_t y);
bool   is_resource_container_unit(const CUnit* unit);

// crc32_of_buffer: the reflected CRC-32 register (polynomial 0xEDB88320, started at 0xFFFFFFFF, not
// inverted at the end) after the bytes.
uint32_t crc32_of_buffer(const void* data, size_t length);
