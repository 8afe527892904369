// The unit finder: which units are where, for the whole engine.
//
// Only the finder's check mode lives here so far; the finder itself (the sorted box edges, the grid and the
// queries) is still to be built. The check mode is a diagnostic switch for the fast paths of the finder and
// of the pathfinder: with it on, each fast path is run beside a plain scan and every disagreement is counted
// and logged, while the plain answer is the one used. It exists to find faults in the fast paths on real
// maps, not to change any result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/little_endian.h"

// The environment variable whose presence (with any value, even empty) turns the check mode on.
inline constexpr const char* kFinderCheckVariable = "VANTRELL_FINDER_CHECK";
// The log of differences, in the working folder.
inline constexpr const char* kFinderCheckLogName = "vantrell_finder_check.log";
// Differences past this many are counted but not written: a fast path that is wrong everywhere would
// otherwise fill the disk within minutes.
inline constexpr uint32_t kFinderCheckLoggedMax = 1000;

/*
==========
finder_check_init

Reads the check mode's flag from the environment. Called once at program start; later changes of the
environment are not seen.
==========
*/
void finder_check_init();

// finder_check_mode: the flag; reads the environment itself on first use when finder_check_init has not run.
bool finder_check_mode();

// set_finder_check_mode: overrides the flag (for tests).
void set_finder_check_mode(bool on);

/*
==========
finder_check_log

Counts one difference and, while the count is at most kFinderCheckLoggedMax, appends
"<label> differs at <index>" as a line to the log. A log that cannot be opened is skipped silently: the
check is a diagnostic and never stops the game.
==========
*/
void finder_check_log(const char* label, int32_t index);

// finder_check_differences: the differences counted so far (it stops at the largest 32-bit value).
uint32_t finder_check_differences();

// reset_finder_check_differences: the count back to 0 (for tests), so that a later difference is logged
// again; the count of side checks behind the log's progress lines starts again too.
void reset_finder_check_differences();

// set_finder_check_differences: the count set to a value (for tests of the count's far end).
void set_finder_check_differences(uint32_t count);

// --- the finder
// ----------------------------------------------------------------------------------------------
//
// Every unit on the map is registered with its box (sprite position and its type's bounds, inclusive edges).
// The four edges of every registered unit are kept in two sequences sorted by value, one per axis
// (g_pos_sort_x holds left and right edges, g_pos_sort_y top and bottom edges), each entry with the unit's
// extent on the other axis beside it so a scan of one axis tests the other without reading the unit. Among
// equal values the order is the one the insertions and moves produce, and every query's result order follows
// from it: that order is synchronised game state.
//
// The sequences are positional (queries, walks and the saved finder indices speak of positions 0 .. count),
// but they are not flat arrays: a flat array costs a shift of half the entries and an index update in every
// unit behind it per insertion, which makes creating N units O(N^2). They are runs of at most
// kFinderBlockEntries entries with a Fenwick tree over the run sizes: insertion and deletion touch one run
// (and, when a run splits or empties, the list of runs), a position is found in O(log N), and a move swaps
// neighbours in place. Because of that the unit record's finder indices are not kept up to date entry by
// entry: they are -1 while the unit is not registered and 0 while it is, `finder_unit_positions` gives a
// unit's four positions, and `finder_store_positions` writes the exact positions into every registered
// record (for the saved game's unit section).
//
// A coarse grid of 256 x 256 cells of 128 pixels bounds large queries; query results are null-terminated
// lists in a shared area used as a stack (at most four lists held at once), released newest first with
// `finder_pop_result`.

struct CUnit;

// Entries per run of a sorted sequence: a run splits in halves when full. Larger runs shift more per
// insertion; smaller ones make the list of runs (rebuilt on each split) longer.
inline constexpr int32_t kFinderBlockEntries = 256;
// The room of each sorted sequence: two edges for each of the largest unit table's units.
inline constexpr int32_t kFinderEntryRoom = 2 * 262144;
// The coarse grid.
inline constexpr int32_t kFinderGridSide  = 256;
inline constexpr int32_t kFinderCellShift = 7;
// The query sizes above which the grid answers instead of a walk of the sorted sequences.
inline constexpr int32_t kFinderGridAbove = 192;  // find_units_in_rect: x and y range entries together
// get_units_in_rect: x range entries. Its walk tests each entry from the entry itself and reads memory in
// order; the grid follows each cell's list and sorts what it takes, which costs as much as a walk of a few
// hundred entries (measured over a 256 x 256 game of eight computers).
inline constexpr int32_t kFinderGetGridAbove  = 256;
inline constexpr int32_t kFinderEdgeGridAbove = 64;  // finder_edge_query: entries of its x strip
inline constexpr int32_t kFinderPathGridAbove = 64;  // units_in_move_path: entries walked on one axis

enum FinderAxis : int { kFinderAxisX = 0, kFinderAxisY = 1 };

struct FinderRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// One entry of a sorted sequence with its side entry: the unit's other-axis extent and which edge it is.
struct FinderEdge {
    uint32_t unit;       // 1-based unit index
    int32_t  value;      // the edge
    int32_t  side_low;   // beside x: the unit's top edge; beside y: its left edge
    int32_t  side_high;  // beside x: the unit's bottom edge; beside y: its right edge
    uint32_t kind;       // 0 left (top), 1 right (bottom)
};

// --- registration
// unit_add_to_finder: registers the unit (not a subunit type), marks a grounded building's footprint and
// flags the units under it for an overlap check.
void unit_add_to_finder(CUnit* unit);
// unit_remove_from_finder: the mirror of unit_add_to_finder; nothing for a unit not registered.
void unit_remove_from_finder(CUnit* unit);
// finder_insert: registers the unit's box; nothing for a subunit type or a unit already registered.
void finder_insert(CUnit* unit);
// finder_move: follows a move of the unit's sprite by (dx, dy); nothing when not registered or not moved.
void finder_move(CUnit* unit, int32_t dx, int32_t dy);
// finder_refresh_unit: rewrites the unit's side entries and grid record from its sorted entries.
void finder_refresh_unit(CUnit* unit);
// finder_unit_registered: the unit has entries in the sorted sequences.
bool finder_unit_registered(const CUnit* unit);
// finder_unit_positions: the positions of the unit's left, right, top and bottom entries; false (and -1s)
// when it is not registered.
bool finder_unit_positions(const CUnit* unit, int32_t out[4]);
// finder_write_unit_positions: the same four positions (-1s when not registered) as 32-bit little-endian
// values into out, straight from the sequences (a saved form's bytes without a copy between).
void finder_write_unit_positions(const CUnit* unit, uint8_t out[16]);
// finder_store_positions: writes every registered unit's exact positions into its finder indices.
void finder_store_positions();
// finder_keep_positions: until the next registration or removal, positions are answered from where each run
// of the sequences starts instead of the tree's sums; a walk that asks every unit's positions calls it first.
void finder_keep_positions();

// Where a unit's edge lives in its sequence: the id of its run (stable while the run exists) and its slot.
struct EdgeLoc {
    uint32_t run_id;
    int32_t  slot;
};
inline constexpr uint32_t kNoRun = 0xFFFFFFFFu;

// FinderPositionTables: the sequences' tables finder_write_unit_positions reads, taken once by a walk that
// writes many units' positions after finder_keep_positions and registers, removes or moves no unit until it
// ends: each unit's positions then cost a few loads and no call.
struct FinderPositionTables {
    const EdgeLoc* loc[2][2];   // by axis and edge kind, by unit index
    const int32_t* rank_of[2];  // by run id
    const int32_t* starts[2];   // by rank; null while the run starts are not kept
    uint32_t       units;       // the unit indices the tables hold, from 0

    // write: finder_write_unit_positions' bytes for the unit at `index` (the tables' starts must be kept).
    void write(uint32_t index, uint8_t out[16]) const {
        uint64_t pair[2] = {~uint64_t{0}, ~uint64_t{0}};
        if (index != 0 && index < units && loc[0][0][index].run_id != kNoRun) {
            for (int axis = 0; axis < 2; ++axis) {
                const EdgeLoc& first  = loc[axis][0][index];
                const EdgeLoc& second = loc[axis][1][index];
                pair[axis] = static_cast<uint32_t>(starts[axis][rank_of[axis][first.run_id]] + first.slot) |
                             static_cast<uint64_t>(static_cast<uint32_t>(
                                 starts[axis][rank_of[axis][second.run_id]] + second.slot))
                                 << 32;
            }
        }
        plat::write_le64(out, pair[0]);
        plat::write_le64(out + 8, pair[1]);
    }
};
// finder_position_tables: the tables as they stand (starts null unless finder_keep_positions holds).
FinderPositionTables finder_position_tables();
/*
==========
finder_restore_units

Registers units none of which is registered, each holding in its four finder indices the positions its edges
had when `finder_unit_positions` gave them, so that equal edges come back in their saved order. When those
positions are not every position of both axes once, or do not give edges sorted by the units' boxes (data
not written by this program), the units are registered one by one from the last to the first instead, as a
fresh insertion orders them. Returns true when the saved order was kept.
==========
*/
bool finder_restore_units(CUnit* const* units, size_t count);
// save_finder / restore_finder: the sequences with their maxima for a rewind (the sequences live in runs
// with an index over them, in no block a rewind copies); restore lays them down whole and makes the grid
// again from them. Bytes of another length than their own count needs leave the finder as it was.
void save_finder(std::vector<uint8_t>& out);
void restore_finder(const std::vector<uint8_t>& in);
// mark_building_footprint_at / clear_building_footprint_at: the building-occupancy tile flag over the
// type's placement box placed around (x, y).
void mark_building_footprint_at(const CUnit* unit, int32_t x, int32_t y);
void clear_building_footprint_at(const CUnit* unit, int32_t x, int32_t y);

// --- queries: each returns a null-terminated list that the caller releases with finder_pop_result
// find_units_in_rect: the units whose boxes meet the rectangle (all edges inclusive for a rectangle narrower
// than the largest classic type box; right and bottom exclusive for a wider one), in the order of their
// first x entry.
CUnit** find_units_in_rect(const FinderRect& rect);
// get_units_in_rect: the units with a left or right edge in [left, right) whose vertical extent meets
// [top, bottom), when some edge of any unit lies in [top, bottom); in x order.
CUnit** get_units_in_rect(const FinderRect& rect);
// unit_neighbours: the units close around the unit within (dx, dy) (some more than once); empty for a
// hidden unit.
CUnit** unit_neighbours(CUnit* unit, int32_t dx, int32_t dy);
// units_in_move_path: the units the unit's box would meet after moving by (dx, dy) (some more than once).
CUnit** units_in_move_path(CUnit* unit, int32_t dx, int32_t dy);
// finder_pop_result: releases the newest list.
void finder_pop_result();
// finder_filter_result: keeps, in order, the units of a list that `keep` accepts (all with a null keep); the
// newest list gives back the slots it no longer needs.
void finder_filter_result(CUnit** list, bool (*keep)(CUnit* unit, void* data), void* data);

// --- the sorted sequences
int32_t finder_entry_count();
// finder_edge_at: the entry at a position (0 .. count - 1) of an axis.
FinderEdge finder_edge_at(int axis, int32_t position);
// finder_search: the first position whose value is >= value (at_least) or > value; count when none.
int32_t finder_search(int axis, int32_t value, bool at_least);
// finder_edge_positions: the sorted positions of the chosen edges (left or top; right or bottom with
// far_edges) in [low, high] of the units in the grid cells that can hold such a unit whose other-axis
// extent meets [other_low, other_high]; may hold other units of those cells. Returns the count.
int32_t finder_edge_positions(int axis, bool far_edges, int32_t low, int32_t high, int32_t other_low,
                              int32_t other_high, int32_t* out);
// finder_edge_query: calls visit for every registered unit whose box meets [left, right] x [top, bottom]
// (all inclusive), in the order of its left edge in g_pos_sort_x.
void finder_edge_query(int32_t left, int32_t top, int32_t right, int32_t bottom,
                       void (*visit)(void* data, CUnit* unit), void* data);
// finder_boxes_overlap: the two registered boxes meet (edges inclusive).
bool finder_boxes_overlap(const CUnit* a, const CUnit* b);
// finder_max_coordinate: the largest absolute edge value registered since the last reset.
int32_t finder_max_coordinate();
// finder_widest_box / finder_tallest_box: the largest right - left and bottom - top since the last reset.
int32_t finder_widest_box();
int32_t finder_tallest_box();
// finder_largest_type_box: the largest classic unit type's box width and height (inclusive pixels).
void finder_largest_type_box(int32_t* width, int32_t* height);

// --- life cycle
// finder_reset: empty finder, results and stamps cleared, the largest classic type box recomputed. Called
// whenever units.dat is loaded.
void finder_reset();
void finder_reset_results();
// finder_rebuild_grid: the grid, side entries and maxima made again from the sorted sequences (after a
// snapshot restore).
void finder_rebuild_grid();
// finder_check_side: the check mode's test of the side entry at a position.
void finder_check_side(int axis, int32_t position);
// finder_check_all: every entry's side and position checked (tests, the check mode's full pass).
void finder_check_all();
