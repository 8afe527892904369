// Air-unit repulsion: flyers that share a spot drift apart.
//
// The map is cut into cells of 48 x 48 pixels and each cell counts the pushable units in it (no lists, only
// counts). A unit that shares its cell with others is pushed a little each frame in a direction it keeps for
// eight frames and then renews: away from the straight line to its move target by a cone of 32 to 64
// direction steps, mirrored off the map edges. The movement of flyers calls the push between planning a step
// and applying it, and keeps the counts up to date as units are placed, move and go.
#pragma once

#include <cstdint>

struct CUnit;

// The cells: 683 x 683 counters cover the largest map (32,768 pixels a side).
inline constexpr int32_t kRepulseCell      = 48;
inline constexpr int32_t kRepulseGridSide  = 683;
inline constexpr int32_t kRepulseSmallSide = 171;  // the row stride of maps up to 8,192 pixels wide
inline constexpr uint8_t kRandomRepulse    = 37;   // the synced random caller id of the directions

// The planned motion step the push changes: the next exact position (8.8) and the next pixel position.
struct RepulseStep {
    int32_t exact_x;
    int32_t exact_y;
    int32_t x;
    int32_t y;
};

// reset_repulse_state: the cone table built and every cell emptied (units.dat loading, a new game).
void reset_repulse_state();
// repulse_init_cone_table: the 256 offsets of the direction cone.
void repulse_init_cone_table();
// repulse_alloc / repulse_free: the grid, with the map's tileset.
void repulse_alloc();
void repulse_free();
// repulse_row_stride: the cells per row of the current map.
int32_t repulse_row_stride();
// repulse_cell_count: the units counted in the cell of (column, row); 0 outside the grid.
uint32_t repulse_cell_count(int32_t column, int32_t row);
// repulse_takes_part: a unit that can move, of a type that is not a building and not type 73.
bool repulse_takes_part(const CUnit* unit);
void repulse_add_unit(CUnit* unit);
void repulse_remove_unit(CUnit* unit);
// repulse_restore_unit: counts a loaded unit again in the cell its record names (the record's low bytes of
// the cell, the high ones from its position), keeping its push direction: no random number is drawn.
void repulse_restore_unit(CUnit* unit);
// repulse_update_cell: the counts follow a unit that left its cell; with snap a move target within 23 pixels
// of the step's next position becomes that position.
void repulse_update_cell(CUnit* unit, bool snap, const RepulseStep& step);
// repulse_push: pushes the planned step of a unit that shares its cell; true when it was pushed.
bool repulse_push(CUnit* unit, RepulseStep* step);
// repulse_choose_direction: the unit's next push direction.
void repulse_choose_direction(CUnit* unit);
