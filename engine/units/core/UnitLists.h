// The lists threaded through the unit records that no one unit stands for: the cloak list and the power
// sources' list. Combat steps the one and the races' power fields the other, but the lists are the records'
// own links, so they live beside the records: saving, loading, cloaking and removing a unit read and change
// them here. The power fields' shape lives beside the sources' list, so that the economy's build sites and
// the races read whether a point is powered alike.
#pragma once

#include <cstdint>

#include "base/UnitId.h"

struct CUnit;

// The head of the cloak list (linked through the records' cloak links).
extern CUnit* cloak_list_head;
// cloak_list_count_source: counts one more source of the frame; a unit gaining its first, not cloaked yet
// and in no list, is linked at the list's head (true).
bool cloak_list_count_source(CUnit* unit);
// unit_add_cloak_source: the same, the console redrawn when the unit joined the list.
void unit_add_cloak_source(CUnit* unit);
// unit_leave_cloak_list: a unit with no source left leaves the list and its field cloak (false while it
// still counts a source).
bool unit_leave_cloak_list(CUnit* unit);
// The saved form of the list head: its id; read back by index alone.
UnitId save_cloak_list_head();
void   load_cloak_list_head(UnitId id);

// The power sources' list (linked through the third variant block's power links) and what it has made of
// it: game state, which a rewind brings back with the unit records whose links it heads.
struct PowerSources {
    CUnit* head         = nullptr;
    bool   dirty        = false;  // which buildings are powered is to be worked out again
    bool   fields_shown = false;  // the local player's fields are shown
};
extern PowerSources power_sources;

void   mark_power_dirty();
bool   power_is_dirty();
CUnit* power_list_head();
// A saved game keeps the power list as it stands: each source's links and field sprite in its own record,
// the list's head and whether the buildings' power is yet to be worked out here. restore_power_list puts
// them back once the units are loaded; false, with the list left empty, for a head that is no power source
// or a list that loops or breaks its back links.
bool restore_power_list(CUnit* head, bool dirty);

// The shape of one power field, made once a game from the field's picture by the races
// (units/races/CUnitAurelic.h's build_power_grid): a cell is powered where the picture is opaque.
struct PowerGrid {
    uint8_t* cells     = nullptr;  // rows 2b x columns 2a
    int32_t  half_cols = 0;        // a
    int32_t  half_rows = 0;        // b
};
extern PowerGrid power_grid;
// The side of one cell of the grid, in pixels.
inline constexpr int32_t kPowerGridCell = 32;
// position_is_powered: true for a type that needs no power; else whether a field of the player covers the
// point.
bool position_is_powered(int type, int32_t x, int32_t y, int player);
