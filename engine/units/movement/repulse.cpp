/*
 * Counts flyers per map cell and bends the planned step of a flyer that is not alone in its cell.
 * Finder events and repulse_update_cell keep the counts, and the cell of each unit slot is
 * remembered so that a unit is taken out of the cell it was counted in, not the one it is over
 * now. In repulse_a the high four bits pick a jitter row and the low three count down the frames
 * until a new direction. The grid must be allocated before counting has any effect, and a reset
 * must come before units are counted again.
 */
#include "units/movement/repulse.h"
#include "units/events/unit_events.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "base/engine_capacities.h"
#include "base/game_random.h"
#include "sprites/CSprite.h"
#include "sprites/direction.h"
#include "units/finder/finder_events.h"
#include "units/record/CUnit.h"
#include "units/record/UnitsDat.h"
#include "world/map_state.h"

namespace {

struct JitterStep {
    int32_t x;
    int32_t y;
};

constexpr JitterStep kJitter[16] = {{-5, -5}, {-5, 5}, {5, -5}, {5, 5},  {5, -5},  {5, 5},
                                    {-5, -5}, {-5, 5}, {-5, 5}, {5, -5}, {-5, -5}, {5, 5},
                                    {-5, 5},  {5, -5}, {5, 5},  {-5, -5}};

uint8_t cone[256];
// Counters per cell. They are wider than the classic byte so that a crowd of more than 255 flyers in one
// cell never counts down to 0 while some of them remain; the push reads them capped at 255, as before.
std::vector<uint32_t> cells;
// The cell of every unit slot, 16 bits a side: the unit record keeps only the low bytes.
std::vector<uint16_t> cell_columns;
std::vector<uint16_t> cell_rows;

int32_t wrap(int32_t v) {
    return normalise_coordinate(v);
}

// Gives null outside the grid or while it is unallocated, and callers then skip the count. With a
// stride of 171, column 3 of row 2 is counter 2 * 171 + 3 = 345.
uint32_t* cell_of(int32_t column, int32_t row) {
    const int32_t stride = repulse_row_stride();
    if (cells.empty() || column < 0 || row < 0 || column >= stride || row >= kRepulseGridSide) {
        return nullptr;
    }
    return &cells[static_cast<size_t>(row) * static_cast<size_t>(stride) + static_cast<size_t>(column)];
}

uint32_t* unit_cell(const CUnit* u) {
    const uint32_t i = unit_index(u);
    if (i >= cell_columns.size()) {
        return nullptr;
    }
    return cell_of(cell_columns[i], cell_rows[i]);
}

void sprite_point(const CUnit* u, int32_t* x, int32_t* y) {
    *x = wrap(u->sprite != nullptr ? u->sprite->x : u->position_x);
    *y = wrap(u->sprite != nullptr ? u->sprite->y : u->position_y);
}

// Only grows the arrays, so the cells remembered for existing slots survive when the unit table
// gets larger.
void ensure_slots() {
    const size_t room = static_cast<size_t>(std::max(unit_table.room, 1));
    if (cell_columns.size() < room) {
        cell_columns.resize(room, 0);
        cell_rows.resize(room, 0);
    }
}

}  // namespace

void repulse_init_cone_table() {
    for (int k = 0; k < 256; ++k) {
        // Maps the difference between the kept direction and the heading to a sideways offset: 10
        // gives 42 and 200 gives -56, stored as 200. Differences below 128 give 32 to 63, the
        // others -64 to -33, so a unit keeps to its side of the heading.
        cone[k] = static_cast<uint8_t>(k < 128 ? (k % 32) + 32 : (k % 32) - 64);
    }
}

void repulse_alloc() {
    cells.assign(static_cast<size_t>(kRepulseGridSide) * kRepulseGridSide, 0);
    cell_columns.assign(static_cast<size_t>(std::max(unit_table.room, 1)), 0);
    cell_rows.assign(cell_columns.size(), 0);
}

// An empty grid makes cell_of return null, so adding, removing and counting do nothing until the
// next repulse_alloc.
void repulse_free() {
    cells.clear();
    cells.shrink_to_fit();
}

void reset_repulse_state() {
    repulse_init_cone_table();
    repulse_alloc();
}

int32_t repulse_row_stride() {
    // The stride follows the map's width alone: a narrow map may be tall, and a wide one with few rows still
    // needs every column of its rows. The width is a size, read whole: 32,768 pixels wrapped to 16 bits
    // would read as a narrow map.
    return map_size.width_pixels <= 8192 ? kRepulseSmallSide : kRepulseGridSide;
}

uint32_t repulse_cell_count(int32_t column, int32_t row) {
    const uint32_t* c = cell_of(column, row);
    return c != nullptr ? *c : 0;
}

// Adding and removing both ask this, so the can-move bit and the type must give the same answer at
// both times or the count stays in the cell.
bool repulse_takes_part(const CUnit* unit) {
    return unit != nullptr && (unit->status & kUnitCanMove) &&
           !(units_dat.flags[unit->unit_type] & kTypeBuilding) && unit->unit_type != 73;
}

void repulse_add_unit(CUnit* unit) {
    if (!repulse_takes_part(unit)) {
        return;
    }
    ensure_slots();
    // An empty high nibble means no jitter row has been drawn yet. One random number supplies both
    // parts: 0x7A34 gives direction 0x34 and row 7. A drawn 0 becomes 15, so that later adds do
    // not draw again.
    if (unit->repulse_a < 16) {
        const int r             = game_random(kRandomRepulse);
        unit->repulse_direction = static_cast<uint8_t>(r & 0xFF);
        const int nibble        = (r >> 12) & 0xF;
        unit->repulse_a         = static_cast<uint8_t>((nibble != 0 ? nibble : 15) << 4);
    }
    // Clearing the countdown makes the next shared frame choose a fresh direction.
    unit->repulse_a = static_cast<uint8_t>(unit->repulse_a & ~0x7);
    int32_t x;
    int32_t y;
    sprite_point(unit, &x, &y);
    const int32_t  column = x / kRepulseCell;
    const int32_t  row    = y / kRepulseCell;
    const uint32_t i      = unit_index(unit);
    unit->repulse_x       = static_cast<uint8_t>(column);
    unit->repulse_y       = static_cast<uint8_t>(row);
    if (i < cell_columns.size()) {
        cell_columns[i] = static_cast<uint16_t>(column);
        cell_rows[i]    = static_cast<uint16_t>(row);
    }
    if (uint32_t* c = cell_of(column, row)) {
        ++*c;
    }
}

namespace {

// The cell number nearest to the one the position gives whose low byte is the saved one.
int32_t restored_cell(int32_t from_position, uint8_t low) {
    // The saved byte is tried in the position's own block of 256 and in both neighbours. Position
    // cell 257 with low byte 255 first gives 511, then 255 wins because it is only 2 away.
    int32_t best = (from_position & ~0xFF) | low;
    for (int32_t candidate : {best - 256, best + 256}) {
        if (candidate >= 0 && std::abs(candidate - from_position) < std::abs(best - from_position)) {
            best = candidate;
        }
    }
    return best < 0 ? low : best;
}

}  // namespace

void repulse_restore_unit(CUnit* unit) {
    if (!repulse_takes_part(unit)) {
        return;
    }
    ensure_slots();
    int32_t x;
    int32_t y;
    sprite_point(unit, &x, &y);
    const int32_t  column = restored_cell(x / kRepulseCell, unit->repulse_x);
    const int32_t  row    = restored_cell(y / kRepulseCell, unit->repulse_y);
    const uint32_t i      = unit_index(unit);
    if (i < cell_columns.size()) {
        cell_columns[i] = static_cast<uint16_t>(column);
        cell_rows[i]    = static_cast<uint16_t>(row);
    }
    if (uint32_t* c = cell_of(column, row)) {
        ++*c;
    }
}

void repulse_remove_unit(CUnit* unit) {
    if (!repulse_takes_part(unit)) {
        return;
    }
    // A count of 0 stays at 0 instead of wrapping round to a huge crowd.
    if (uint32_t* c = unit_cell(unit); c != nullptr && *c > 0) {
        --*c;
    }
}

void repulse_update_cell(CUnit* unit, bool snap, const RepulseStep& step) {
    if (repulse_takes_part(unit)) {
        int32_t x;
        int32_t y;
        sprite_point(unit, &x, &y);
        const uint32_t i = unit_index(unit);
        if (i < cell_columns.size() &&
            (cell_columns[i] != x / kRepulseCell || cell_rows[i] != y / kRepulseCell)) {
            // Removal has to come first, because adding overwrites the remembered cell that
            // removal looks up.
            repulse_remove_unit(unit);
            repulse_add_unit(unit);
        }
    }
    if (snap) {
        const int32_t dx = wrap(unit->move_target_x) - wrap(step.x);
        const int32_t dy = wrap(unit->move_target_y) - wrap(step.y);
        // A target this close to the pushed position is moved onto it; otherwise a unit shoved off
        // its goal would keep steering back to it.
        if (dx >= -23 && dx <= 23 && dy >= -23 && dy <= 23) {
            unit->move_target_x   = step.x;
            unit->move_target_y   = step.y;
            unit->next_waypoint_x = step.x;
            unit->next_waypoint_y = step.y;
        }
    }
}

void repulse_choose_direction(CUnit* unit) {
    int32_t x;
    int32_t y;
    sprite_point(unit, &x, &y);
    uint8_t c = unit->repulse_direction;
    if (x != wrap(unit->move_target_x) || y != wrap(unit->move_target_y)) {
        const uint8_t d = direction_to_point(x, y, wrap(unit->move_target_x), wrap(unit->move_target_y));
        // At the target itself there is no heading, so the old direction is kept. Elsewhere,
        // heading 64 with old direction 74 gives 64 + 42 = 106.
        c               = static_cast<uint8_t>(d + cone[static_cast<uint8_t>(c - d)]);
    }
    const UnitBounds& b        = units_dat.bounds[unit->unit_type];
    auto              clear_hi = [&] { unit->repulse_a = static_cast<uint8_t>(unit->repulse_a & 0x0F); };
    // Directions from 128 up point left, so near the left edge 200 is mirrored to 56. Emptying the
    // high nibble also makes the next repulse_add_unit draw a new direction and jitter row.
    if (x < b.left + 32) {
        clear_hi();
        if (c >= 128) {
            c = static_cast<uint8_t>(-c);
        }
    } else if (x > map_size.width_pixels - b.right - 33) {
        clear_hi();
        if (c < 128) {
            c = static_cast<uint8_t>(-c);
        }
    } else if (y < b.up + 32) {
        // Directions 192 to 255 and 0 to 63 point up. Near the top edge 30 becomes 98, and the
        // bottom edge does the reverse. The side edges are tested first, and one call mirrors at
        // one edge.
        clear_hi();
        if (static_cast<uint8_t>(c - 64) & 128) {
            c = static_cast<uint8_t>(128 - c);
        }
    } else if (y > map_size.height_pixels - b.down - 33) {
        clear_hi();
        if (!(static_cast<uint8_t>(c - 64) & 128)) {
            c = static_cast<uint8_t>(128 - c);
        }
    }
    unit->repulse_direction = c;
}

bool repulse_push(CUnit* unit, RepulseStep* step) {
    if (!repulse_takes_part(unit) || (unit->status & kUnitOrderLock)) {
        return false;
    }
    const uint32_t* cell = unit_cell(unit);
    const uint32_t  n    = cell != nullptr ? std::min<uint32_t>(*cell, 255) : 0;
    // The count includes the unit itself, so 1 means it is alone.
    if (n <= 1) {
        unit->repulse_a = static_cast<uint8_t>(unit->repulse_a & ~0x7);
        return false;
    }
    if ((unit->repulse_a & 0x7) == 0) {
        unit->repulse_a = static_cast<uint8_t>(unit->repulse_a | 0x7);
        repulse_choose_direction(unit);
    } else {
        // The low bits are not 0 here, so the decrement cannot borrow from the jitter row.
        // Choosing sets 7 and seven decrements follow, which makes eight frames per direction.
        --unit->repulse_a;
    }
    const DirectionVector& v = kDirectionTable[unit->repulse_direction];
    int32_t                x = v.x / 2;
    int32_t                y = v.y / 2;
    if (unit->position_x == unit->move_target_x && unit->position_y == unit->move_target_y) {
        // A unit resting on its target is pushed harder the fuller the cell: 2 units scale the
        // push by 1/2, 8 units by 3/2.
        const int32_t k = static_cast<int32_t>(n / 4 + 1);
        x               = x * k / 2;
        y               = y * k / 2;
    }
    const JitterStep& j      = kJitter[unit->repulse_a >> 4];
    auto              jitter = [](int32_t p, int32_t q) {
        // A zero component stays zero, so a push along one axis gains no drift on the other. With
        // q = 5, 10 becomes 15 and 100 becomes 95.
        if (p == 0) {
            return p;
        }
        if (p > 4 * q) {
            return p - q;
        }
        if (p > 0 && p <= 4 * q) {
            return p + q;
        }
        if (p < 0 && p >= -4 * q) {
            return p - q;
        }
        return p + q;
    };
    x = jitter(x, j.x);
    y = jitter(y, j.y);
    // The exact position carries 8 fraction bits, so small pushes add up over frames before the
    // pixel position changes.
    step->exact_x += x;
    step->exact_y += y;
    // The game's position width, not 16 bits: a 1,024-tile map's far side lies past 32,767.
    step->x = wrap(step->exact_x / 256);
    step->y = wrap(step->exact_y / 256);
    return true;
}

namespace {

// Flyers entering or leaving the finder enter or leave their push cells.
void entered_finder_heard(const UnitEnteredFinder& entered, void*) {
    if (entered.unit->status & kUnitInAir) {
        repulse_add_unit(entered.unit);
    }
}
void left_finder_heard(const UnitLeftFinder& left, void*) {
    if (left.unit->status & kUnitInAir) {
        repulse_remove_unit(left.unit);
    }
}
// The initialiser exists for its side effect: it registers both listeners when the program starts.
[[maybe_unused]] const bool kFinderHeard =
    (unit_entered_finder.listen(UnitEnteredFinderPlace::air_push, entered_finder_heard),
     unit_left_finder.listen(UnitLeftFinderPlace::air_push, left_finder_heard), true);

}  // namespace

namespace {

// Emptying the unit table or starting to read saved tables zeroes the grid; each restored flyer is
// then counted back in. A reset after that would wipe those counts.
[[maybe_unused]] const bool kTablesHeard =
    (unit_table_emptied.listen(UnitTableEmptiedPlace::air_push,
                               [](const UnitTableEmptied&, void*) { repulse_alloc(); }),
     unit_restored_to_finder.listen(UnitRestoredToFinderPlace::air_push,
                                    [](const UnitRestoredToFinder& restored, void*) {
                                        if (restored.unit->status & kUnitInAir) {
                                            repulse_restore_unit(restored.unit);
                                        }
                                    }),
     unit_tables_reading.listen(UnitTablesReadingPlace::air_push,
                                [](const UnitTablesReading&, void*) { reset_repulse_state(); }),
     true);

}  // namespace
