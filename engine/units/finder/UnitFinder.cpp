#include "units/finder/UnitFinder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "base/engine_capacities.h"
#include "platform/little_endian.h"
#include "sprites/CSprite.h"
#include "svc/svc_unit_parts.h"
#include "units/finder/UnitFinderEdges.h"
#include "units/finder/finder_events.h"
#include "units/record/CUnit.h"
#include "units/record/UnitsDat.h"
#include "world/map_state.h"

namespace {

enum class CheckFlag : uint8_t { kUnread, kOff, kOn };

CheckFlag check_flag        = CheckFlag::kUnread;
uint32_t  check_differences = 0;
// The side checks made since the start or the last reset; every 1,048,576th writes a progress line.
uint64_t side_checks = 0;

}  // namespace

void finder_check_init() {
    check_flag = std::getenv(kFinderCheckVariable) != nullptr ? CheckFlag::kOn : CheckFlag::kOff;
}

bool finder_check_mode() {
    if (check_flag == CheckFlag::kUnread) {
        finder_check_init();
    }
    return check_flag == CheckFlag::kOn;
}

void set_finder_check_mode(bool on) {
    check_flag = on ? CheckFlag::kOn : CheckFlag::kOff;
}

void finder_check_log(const char* label, int32_t index) {
    // The count stops at its far end instead of wrapping: a wrapped count would both misreport and start
    // writing the log again.
    if (check_differences != std::numeric_limits<uint32_t>::max()) {
        ++check_differences;
    }
    if (check_differences > kFinderCheckLoggedMax) {
        return;
    }
    // Opened per line in append mode, so that every line written is on disk even when the program dies
    // right after it: the log is read after a crash more often than after a clean exit.
    std::FILE* log = std::fopen(kFinderCheckLogName, "a");
    if (log == nullptr) {
        return;
    }
    std::fprintf(log, "%s differs at %d\n", label != nullptr ? label : "", static_cast<int>(index));
    std::fclose(log);
}

uint32_t finder_check_differences() {
    return check_differences;
}

void reset_finder_check_differences() {
    check_differences = 0;
    side_checks       = 0;
}

void set_finder_check_differences(uint32_t count) {
    check_differences = count;
}

// --- the finder
// ----------------------------------------------------------------------------------------------

namespace {

struct GridRecord {
    int32_t left;
    int32_t right;
    int32_t top;
    int32_t bottom;
    int32_t cell;  // cell number + 1, 0 when not linked
    int32_t prev;
    int32_t next;
};

constexpr int32_t kResultStackRoom = 16;
// The tile flag of a grounded building's footprint.
constexpr uint32_t kTileBuildingOccupied = 0x08000000;

EdgeSequence            g_pos_sort_x;
EdgeSequence            g_pos_sort_y;
std::vector<int32_t>    grid_heads(static_cast<size_t>(kFinderGridSide) * kFinderGridSide, 0);
std::vector<GridRecord> grid_records;
int32_t                 widest_box      = 0;
int32_t                 tallest_box     = 0;
int32_t                 largest_abs     = 0;
int32_t                 largest_type_w  = 0;
int32_t                 largest_type_h  = 0;
int32_t                 finder_capacity = 0;

std::vector<CUnit*> result_area;
int32_t             result_position = 0;
int32_t             result_stack[kResultStackRoom];
int32_t             result_depth = 0;

std::vector<uint32_t> stamps;
uint32_t              stamp_counter = 0;

// The grid paths' candidates: sort key (an order_of, which orders entries as their positions do) and unit
// index; kept between queries.
std::vector<std::pair<int32_t, uint32_t>> candidates;
std::vector<CUnit*>                       check_list;
// The strip walks' indices of the entries that passed their first test (see strip_room), a stack: a walk
// whose visits may ask the finder again keeps its part below strip_top while they run.
std::vector<uint32_t> strip_units;
size_t                strip_top = 0;
// finder_edge_query's grid answers, each query's above those of the queries it was asked within.
std::vector<std::pair<int32_t, uint32_t>> edge_query_units;
// units_in_move_path's grid answer of one axis: an entry's order_of and its unit.
std::vector<std::pair<int32_t, uint32_t>> move_path_entries;

EdgeSequence& axis_sequence(int axis) {
    return axis == kFinderAxisX ? g_pos_sort_x : g_pos_sort_y;
}

int32_t wrap(int64_t value) {
    return normalise_coordinate(static_cast<int32_t>(static_cast<uint32_t>(value)));
}

int32_t masked(int32_t value) {
    return static_cast<int32_t>(static_cast<uint32_t>(value) & engine_capacities.position_mask);
}

int32_t cell_of(int32_t v) {
    if (v < 0) {
        return 0;
    }
    if (v > 32767) {
        return kFinderGridSide - 1;
    }
    return v >> kFinderCellShift;
}

struct Box {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

void sprite_position(const CUnit* u, int32_t* x, int32_t* y) {
    if (u->sprite != nullptr) {
        *x = wrap(u->sprite->x);
        *y = wrap(u->sprite->y);
    } else {
        *x = wrap(u->position_x);
        *y = wrap(u->position_y);
    }
}

Box unit_box(const CUnit* u) {
    int32_t x;
    int32_t y;
    sprite_position(u, &x, &y);
    const UnitBounds& b = units_dat.bounds[u->unit_type];
    return Box{x - b.left, y - b.up, x + b.right, y + b.down};
}

bool is_subunit(const CUnit* u) {
    return (units_dat.flags[u->unit_type] & kTypeSubunit) != 0;
}

bool hidden(const CUnit* u) {
    return u->sprite != nullptr && (u->sprite->flags & kSpriteHidden) != 0;
}

// --- the result stack

void push_result() {
    if (result_depth < kResultStackRoom) {
        result_stack[result_depth] = result_position;
    }
    ++result_depth;
}

void report(CUnit* u) {
    // The last slot is kept for the null that ends the list: a caller past the documented limit of lists
    // gets a short list, never a write past the area.
    if (result_position + 1 < static_cast<int32_t>(result_area.size())) {
        result_area[static_cast<size_t>(result_position++)] = u;
    }
}

CUnit** end_result() {
    const int32_t start                                 = result_depth > 0 && result_depth <= kResultStackRoom
                                                              ? result_stack[result_depth - 1]
                                                              : result_position;
    result_area[static_cast<size_t>(result_position++)] = nullptr;
    return result_area.data() + start;
}

// Room for n unit indices at the top of the strip walks' scratch, which grows to fit. A walk writes each
// entry it passes there and moves on by one only for an entry that qualifies: the test of an entry is then
// no jump, where a jump was mispredicted for about every other entry of a strip across the map.
uint32_t* strip_room(size_t n) {
    if (strip_units.size() < strip_top + n) {
        strip_units.resize(strip_top + n);
    }
    return strip_units.data() + strip_top;
}

// Reports each unit of the kept indices at its first place, in their order, and stamps it. Every kept index
// is written to the list and the list moves on only past a fresh one: which of a unit's two entries comes
// first is no more predictable than the entries' tests were.
void report_first_of_each(const uint32_t* kept, int32_t count) {
    const UnitRecords records;
    const uint32_t    stamp = stamp_counter;
    if (static_cast<size_t>(result_position) + static_cast<size_t>(count) + 1 > result_area.size()) {
        for (int32_t i = 0; i < count; ++i) {
            if (stamps[kept[i]] != stamp) {
                stamps[kept[i]] = stamp;
                report(records(kept[i]));
            }
        }
        return;
    }
    CUnit** out = result_area.data() + result_position;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t index = kept[i];
        const bool     fresh = stamps[index] != stamp;
        stamps[index]        = stamp;
        *out                 = records(index);
        out += fresh;
    }
    result_position = static_cast<int32_t>(out - result_area.data());
}

// Drops the list being built (the check mode's second answer) and starts again at the same place.
void restart_result() {
    result_position = result_stack[result_depth - 1];
}

// --- the grid

void grid_unlink(uint32_t index) {
    GridRecord& r = grid_records[index];
    if (r.cell == 0) {
        return;
    }
    if (r.prev != 0) {
        grid_records[static_cast<size_t>(r.prev)].next = r.next;
    } else {
        grid_heads[static_cast<size_t>(r.cell - 1)] = r.next;
    }
    if (r.next != 0) {
        grid_records[static_cast<size_t>(r.next)].prev = r.prev;
    }
    r.cell = 0;
    r.prev = 0;
    r.next = 0;
}

void refresh_index(uint32_t index) {
    FinderEdge& l = g_pos_sort_x.edge_of(index, 0);
    FinderEdge& r = g_pos_sort_x.edge_of(index, 1);
    FinderEdge& t = g_pos_sort_y.edge_of(index, 0);
    FinderEdge& b = g_pos_sort_y.edge_of(index, 1);
    l.side_low    = t.value;
    l.side_high   = b.value;
    r.side_low    = t.value;
    r.side_high   = b.value;
    t.side_low    = l.value;
    t.side_high   = r.value;
    b.side_low    = l.value;
    b.side_high   = r.value;

    GridRecord& g = grid_records[index];
    g.left        = l.value;
    g.right       = r.value;
    g.top         = t.value;
    g.bottom      = b.value;
    widest_box    = std::max(widest_box, g.right - g.left);
    tallest_box   = std::max(tallest_box, g.bottom - g.top);
    for (int32_t v : {g.left, g.right, g.top, g.bottom}) {
        largest_abs = std::max(largest_abs, v < 0 ? -v : v);
    }
    const int32_t cell = cell_of(g.top) * kFinderGridSide + cell_of(g.left);
    if (cell + 1 != g.cell) {
        grid_unlink(index);
        g.cell = cell + 1;
        g.prev = 0;
        g.next = grid_heads[static_cast<size_t>(cell)];
        if (g.next != 0) {
            grid_records[static_cast<size_t>(g.next)].prev = static_cast<int32_t>(index);
        }
        grid_heads[static_cast<size_t>(cell)] = static_cast<int32_t>(index);
    }
}

template <typename Visit>
void visit_cells(int32_t col_lo, int32_t col_hi, int32_t row_lo, int32_t row_hi, Visit visit) {
    for (int32_t row = row_lo; row <= row_hi; ++row) {
        for (int32_t col = col_lo; col <= col_hi; ++col) {
            for (int32_t i = grid_heads[static_cast<size_t>(row * kFinderGridSide + col)]; i != 0;
                 i         = grid_records[static_cast<size_t>(i)].next) {
                visit(static_cast<uint32_t>(i), grid_records[static_cast<size_t>(i)]);
            }
        }
    }
}

// A stamp no unit holds yet, for a query that marks the units it has taken. When the count comes round, every
// stamp is cleared first: a unit still holding the new stamp from long ago would be passed over.
void next_stamp() {
    if (++stamp_counter == 0) {
        std::fill(stamps.begin(), stamps.end(), 0);
        stamp_counter = 1;
    }
}

// Writes the sorted candidates into the result list being built.
void report_candidates(bool stamp) {
    std::sort(candidates.begin(), candidates.end());
    for (const auto& [key, index] : candidates) {
        (void)key;
        if (stamp) {
            stamps[index] = stamp_counter;
        }
        report(unit_by_index(index));
    }
}

// The check mode's comparison of a grid answer (in check_list) with the walk's answer at `list`.
void compare_lists(const char* label, CUnit** list) {
    int32_t length = 0;
    while (list[length] != nullptr) {
        ++length;
    }
    bool same = static_cast<size_t>(length) == check_list.size();
    for (int32_t i = 0; same && i < length; ++i) {
        same = check_list[static_cast<size_t>(i)] == list[i];
    }
    if (!same) {
        finder_check_log(label, length);
    }
}

void largest_classic_type_box() {
    largest_type_w = 0;
    largest_type_h = 0;
    for (int t = 0; t < 228; ++t) {
        const UnitBounds& b = units_dat.bounds[t];
        largest_type_w      = std::max<int32_t>(largest_type_w, static_cast<int16_t>(b.left + b.right + 1));
        largest_type_h      = std::max<int32_t>(largest_type_h, static_cast<int16_t>(b.up + b.down + 1));
    }
}

}  // namespace

// --- registration

bool finder_unit_registered(const CUnit* unit) {
    const uint32_t index = unit_index(unit);
    return index != 0 && index < grid_records.size() && g_pos_sort_x.registered(index, 0);
}

void finder_insert(CUnit* unit) {
    if (unit == nullptr || is_subunit(unit) || finder_unit_registered(unit)) {
        return;
    }
    const uint32_t index = unit_index(unit);
    if (index == 0 || index >= grid_records.size()) {
        return;
    }
    const Box b = unit_box(unit);
    // Every edge goes before the equal values already there, so a zero-width box has its right entry
    // before its left entry.
    g_pos_sort_x.insert(FinderEdge{index, b.left, b.top, b.bottom, 0});
    g_pos_sort_y.insert(FinderEdge{index, b.top, b.left, b.right, 0});
    g_pos_sort_x.insert(FinderEdge{index, b.right, b.top, b.bottom, 1});
    g_pos_sort_y.insert(FinderEdge{index, b.bottom, b.left, b.right, 1});
    unit->finder_left   = 0;
    unit->finder_right  = 0;
    unit->finder_top    = 0;
    unit->finder_bottom = 0;
    refresh_index(index);
}

namespace {

void move_axis(EdgeSequence& seq, uint32_t index, int32_t delta) {
    if (delta == 0) {
        return;
    }
    seq.edge_of(index, 0).value += delta;
    seq.edge_of(index, 1).value += delta;
    if (delta < 0) {
        seq.move_back_past_greater(index, 0);
        seq.move_back_past_greater(index, 1);
    } else {
        seq.move_forward_past_smaller(index, 1);
        seq.move_forward_past_smaller(index, 0);
    }
}

}  // namespace

void finder_move(CUnit* unit, int32_t dx, int32_t dy) {
    if (!finder_unit_registered(unit) || (dx == 0 && dy == 0)) {
        return;
    }
    const uint32_t index = unit_index(unit);
    move_axis(g_pos_sort_x, index, dx);
    move_axis(g_pos_sort_y, index, dy);
    refresh_index(index);
}

void finder_refresh_unit(CUnit* unit) {
    if (finder_unit_registered(unit)) {
        refresh_index(unit_index(unit));
    }
}

namespace {

void finder_delete(CUnit* unit) {
    const uint32_t index = unit_index(unit);
    grid_unlink(index);
    g_pos_sort_x.erase(index, 1);
    g_pos_sort_y.erase(index, 1);
    g_pos_sort_x.erase(index, 0);
    g_pos_sort_y.erase(index, 0);
    unit->finder_left   = -1;
    unit->finder_right  = -1;
    unit->finder_top    = -1;
    unit->finder_bottom = -1;
}

void footprint_at(const CUnit* unit, int32_t x, int32_t y, bool set) {
    const UnitPlacementBox box   = unit_placement_box(unit->unit_type);
    const int32_t          col0  = wrap(x) / 32 - box.width / 64;
    const int32_t          row0  = wrap(y) / 32 - box.height / 64;
    const int32_t          cols  = box.width / 32;
    const int32_t          rows  = box.height / 32;
    const int32_t          width = map_size.width_tiles;
    for (int32_t row = row0; row < row0 + rows; ++row) {
        for (int32_t col = col0; col < col0 + cols; ++col) {
            // Tiles outside the map have no flag word: a footprint that pokes out marks what lies inside.
            if (row < 0 || col < 0 || col >= width || row >= map_size.height_tiles) {
                continue;
            }
            const size_t at =
                static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(col);
            if (at >= map_tile_flags.size()) {
                continue;
            }
            if (set) {
                map_tile_flags[at] |= kTileBuildingOccupied;
            } else {
                map_tile_flags[at] &= ~kTileBuildingOccupied;
            }
            note_map_tile_written(kMapGridFlags, at);
        }
    }
}

}  // namespace

void mark_building_footprint_at(const CUnit* unit, int32_t x, int32_t y) {
    footprint_at(unit, x, y, true);
}

void clear_building_footprint_at(const CUnit* unit, int32_t x, int32_t y) {
    footprint_at(unit, x, y, false);
}

void unit_add_to_finder(CUnit* unit) {
    finder_insert(unit);
    int32_t x;
    int32_t y;
    sprite_position(unit, &x, &y);
    if (unit->status & kUnitGroundedBuilding) {
        mark_building_footprint_at(unit, x, y);
    }
    unit_entered_finder.raise({unit});
}

void unit_remove_from_finder(CUnit* unit) {
    if (finder_unit_registered(unit)) {
        finder_delete(unit);
    }
    int32_t x;
    int32_t y;
    sprite_position(unit, &x, &y);
    if (unit->status & kUnitGroundedBuilding) {
        clear_building_footprint_at(unit, x, y);
    }
    unit_left_finder.raise({unit});
}

bool finder_unit_positions(const CUnit* unit, int32_t out[4]) {
    if (!finder_unit_registered(unit)) {
        out[0] = out[1] = out[2] = out[3] = -1;
        return false;
    }
    const uint32_t index = unit_index(unit);
    out[0]               = g_pos_sort_x.position_of(index, 0);
    out[1]               = g_pos_sort_x.position_of(index, 1);
    out[2]               = g_pos_sort_y.position_of(index, 0);
    out[3]               = g_pos_sort_y.position_of(index, 1);
    return true;
}

void finder_write_unit_positions(const CUnit* unit, uint8_t out[16]) {
    uint64_t x = ~uint64_t{0};
    uint64_t y = ~uint64_t{0};
    if (finder_unit_registered(unit)) {
        // Each pair joined in a register and stored whole: built in a stack array and copied, the copy's
        // wide load waited for the narrow stores before it.
        const uint32_t index = unit_index(unit);
        x                    = static_cast<uint32_t>(g_pos_sort_x.position_of(index, 0)) |
            static_cast<uint64_t>(static_cast<uint32_t>(g_pos_sort_x.position_of(index, 1))) << 32;
        y = static_cast<uint32_t>(g_pos_sort_y.position_of(index, 0)) |
            static_cast<uint64_t>(static_cast<uint32_t>(g_pos_sort_y.position_of(index, 1))) << 32;
    }
    plat::write_le64(out, x);
    plat::write_le64(out + 8, y);
}

FinderPositionTables finder_position_tables() {
    FinderPositionTables t{};
    const EdgeSequence*  axes[2] = {&g_pos_sort_x, &g_pos_sort_y};
    for (int axis = 0; axis < 2; ++axis) {
        t.loc[axis][0]  = axes[axis]->locations(0);
        t.loc[axis][1]  = axes[axis]->locations(1);
        t.rank_of[axis] = axes[axis]->ranks();
        t.starts[axis]  = axes[axis]->kept_starts();
    }
    // As finder_unit_registered: an index past the grid's records or the sequences' is not registered.
    t.units = std::min(static_cast<uint32_t>(grid_records.size()), g_pos_sort_x.location_count());
    return t;
}

void finder_keep_positions() {
    g_pos_sort_x.keep_run_starts();
    g_pos_sort_y.keep_run_starts();
}

void finder_store_positions() {
    for (int axis = 0; axis < 2; ++axis) {
        EdgeSequence& seq = axis_sequence(axis);
        EdgeCursor    c   = seq.cursor_at(0);
        for (int32_t p = 0; p < seq.count(); ++p, seq.next(&c)) {
            const FinderEdge& e = seq.at(c);
            CUnit*            u = unit_by_index(e.unit);
            if (axis == kFinderAxisX) {
                (e.kind == 0 ? u->finder_left : u->finder_right) = p;
            } else {
                (e.kind == 0 ? u->finder_top : u->finder_bottom) = p;
            }
        }
    }
}

namespace {

// The edges of one axis by saved position, or false when the positions are not 0 .. 2n - 1 once each or the
// boxes they give are not sorted.
bool saved_axis_order(CUnit* const* units, size_t count, int axis, std::vector<FinderEdge>& order) {
    order.assign(2 * count, FinderEdge{0, 0, 0, 0, 2});
    for (size_t i = 0; i < count; ++i) {
        const CUnit*  u     = units[i];
        const Box     b     = unit_box(u);
        const int32_t at[2] = {axis == kFinderAxisX ? u->finder_left : u->finder_top,
                               axis == kFinderAxisX ? u->finder_right : u->finder_bottom};
        for (uint32_t kind = 0; kind < 2; ++kind) {
            if (at[kind] < 0 || static_cast<size_t>(at[kind]) >= order.size() ||
                order[static_cast<size_t>(at[kind])].kind != 2) {
                return false;
            }
            const int32_t value =
                axis == kFinderAxisX ? (kind == 0 ? b.left : b.right) : (kind == 0 ? b.top : b.bottom);
            order[static_cast<size_t>(at[kind])] = FinderEdge{unit_index(u), value, 0, 0, kind};
        }
    }
    for (size_t p = 1; p < order.size(); ++p) {
        if (order[p - 1].value > order[p].value) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool finder_restore_units(CUnit* const* units, size_t count) {
    std::vector<FinderEdge> x_order;
    std::vector<FinderEdge> y_order;
    bool                    exact = true;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t index = unit_index(units[i]);
        if (index == 0 || index >= grid_records.size() || is_subunit(units[i]) ||
            finder_unit_registered(units[i])) {
            exact = false;
        }
    }
    exact = exact && saved_axis_order(units, count, kFinderAxisX, x_order) &&
            saved_axis_order(units, count, kFinderAxisY, y_order);
    if (!exact) {
        for (size_t i = count; i-- > 0;) {
            units[i]->finder_left = units[i]->finder_right = units[i]->finder_top = units[i]->finder_bottom =
                -1;
            finder_insert(units[i]);
        }
        return false;
    }
    // Into an empty finder the sequences are laid down whole; otherwise from the last position to the first,
    // each edge going before the equal ones already in, which are the ones that followed it.
    if (g_pos_sort_x.count() == 0 && g_pos_sort_y.count() == 0) {
        g_pos_sort_x.assign(x_order);
        g_pos_sort_y.assign(y_order);
    } else {
        for (size_t p = x_order.size(); p-- > 0;) {
            g_pos_sort_x.insert(x_order[p]);
            g_pos_sort_y.insert(y_order[p]);
        }
    }
    for (size_t i = 0; i < count; ++i) {
        CUnit* u         = units[i];
        u->finder_left   = 0;
        u->finder_right  = 0;
        u->finder_top    = 0;
        u->finder_bottom = 0;
        refresh_index(unit_index(u));
    }
    return true;
}

// --- the sorted sequences

int32_t finder_entry_count() {
    return g_pos_sort_x.count();
}

FinderEdge finder_edge_at(int axis, int32_t position) {
    const EdgeSequence& seq = axis_sequence(axis);
    if (position < 0 || position >= seq.count()) {
        return FinderEdge{0, -1, 0, 0, 0};
    }
    return seq.at(seq.cursor_at(position));
}

int32_t finder_search(int axis, int32_t value, bool at_least) {
    return axis_sequence(axis).lower_bound(value, at_least, nullptr);
}

bool finder_boxes_overlap(const CUnit* a, const CUnit* b) {
    if (!finder_unit_registered(a) || !finder_unit_registered(b)) {
        return false;
    }
    const GridRecord& p = grid_records[unit_index(a)];
    const GridRecord& q = grid_records[unit_index(b)];
    return p.right >= q.left && q.right >= p.left && p.bottom >= q.top && q.bottom >= p.top;
}

int32_t finder_max_coordinate() {
    return largest_abs;
}

int32_t finder_widest_box() {
    return widest_box;
}

int32_t finder_tallest_box() {
    return tallest_box;
}

void finder_largest_type_box(int32_t* width, int32_t* height) {
    *width  = largest_type_w;
    *height = largest_type_h;
}

// --- queries

void finder_pop_result() {
    if (result_depth <= 0) {
        return;
    }
    --result_depth;
    if (result_depth < kResultStackRoom) {
        result_position = result_stack[result_depth];
    }
}

namespace {

// The scan path of find_units_in_rect, writing into the list being built: the units with an x entry in
// the x range (from xc, xn entries) and a y edge in [rect.top, y_end), in the order of their first such x
// entry. A y edge lies in that range exactly when its entry lies in the y range, and every x entry carries
// its unit's y edges beside it: so one walk of the x range answers, without the walk of the y range.
void find_scan(const FinderRect& rect, bool narrow_x, bool narrow_y, EdgeCursor xc, int32_t xn,
               int32_t y_end) {
    next_stamp();
    // Whether a unit is taken is the same at both its x entries: its y edges and its box's left edge.
    uint32_t*     kept   = strip_room(static_cast<size_t>(xn));
    int32_t       k      = 0;
    const int32_t top    = rect.top;
    const int32_t bottom = narrow_y ? rect.bottom : INT32_MAX;
    g_pos_sort_x.for_each_from(xc, xn, [&](const FinderEdge& e) {
        const int32_t in_y =
            (static_cast<int32_t>(e.side_low >= top) & static_cast<int32_t>(e.side_low < y_end)) |
            (static_cast<int32_t>(e.side_high >= top) & static_cast<int32_t>(e.side_high < y_end));
        kept[k] = e.unit;
        k += in_y & static_cast<int32_t>(e.side_low <= bottom);
    });
    if (narrow_x) {
        // From the grid record: the values of the sprite's box, without reading the unit.
        int32_t taken = 0;
        for (int32_t i = 0; i < k; ++i) {
            kept[taken] = kept[i];
            taken += static_cast<int32_t>(grid_records[kept[i]].left <= rect.right);
        }
        k = taken;
    }
    report_first_of_each(kept, k);
}

}  // namespace

CUnit** find_units_in_rect(const FinderRect& rect) {
    push_result();
    const bool    narrow_x = static_cast<int64_t>(rect.right) - rect.left + 1 < largest_type_w;
    const bool    narrow_y = static_cast<int64_t>(rect.bottom) - rect.top + 1 < largest_type_h;
    const int32_t x_end =
        masked(narrow_x ? wrap(static_cast<int64_t>(wrap(rect.left)) + largest_type_w - 1) : rect.right);
    const int32_t y_end =
        masked(narrow_y ? wrap(static_cast<int64_t>(wrap(rect.top)) + largest_type_h - 1) : rect.bottom);
    EdgeCursor xc{};
    EdgeCursor yc{};
    // Each range's end is searched from its start: a range whose end lies before its start (an end the wrap
    // put below it) is empty either way.
    const int32_t x_lo = g_pos_sort_x.lower_bound(rect.left, true, &xc);
    const int32_t x_hi = g_pos_sort_x.lower_bound_from(xc, x_lo, x_end, true, nullptr);
    if (x_lo >= x_hi) {
        return end_result();
    }
    const int32_t y_lo = g_pos_sort_y.lower_bound(rect.top, true, &yc);
    const int32_t y_hi = g_pos_sort_y.lower_bound_from(yc, y_lo, y_end, true, nullptr);
    if (y_lo >= y_hi) {
        return end_result();
    }
    const int32_t xn = x_hi - x_lo;
    const int32_t yn = y_hi - y_lo;
    // The grid answers every large range, from a game's first query on: its list is the walk's list, and a
    // walk over the entries of a crowded map grows with the number of units.
    if (xn + yn > kFinderGridAbove) {
        const int32_t first_x = g_pos_sort_x.at(xc).value;
        const int32_t last_x  = g_pos_sort_x.at(g_pos_sort_x.cursor_at(x_hi - 1)).value;
        const int32_t first_y = g_pos_sort_y.at(yc).value;
        const int32_t last_y  = g_pos_sort_y.at(g_pos_sort_y.cursor_at(y_hi - 1)).value;
        candidates.clear();
        // A position lies in [lower_bound(a), lower_bound(b)) exactly when its value lies in [a, b).
        auto in_x = [&](int32_t v) { return v >= rect.left && v < x_end; };
        auto in_y = [&](int32_t v) { return v >= rect.top && v < y_end; };
        visit_cells(cell_of(first_x - widest_box), cell_of(last_x), cell_of(first_y - tallest_box),
                    cell_of(last_y), [&](uint32_t index, const GridRecord& g) {
                        const bool l_in = in_x(g.left);
                        const bool r_in = in_x(g.right);
                        if (!(l_in || r_in) || !(in_y(g.top) || in_y(g.bottom))) {
                            return;
                        }
                        if ((narrow_x && g.left > rect.right) || (narrow_y && g.top > rect.bottom)) {
                            return;
                        }
                        int32_t key = l_in ? g_pos_sort_x.order_of(index, 0) : INT32_MAX;
                        if (r_in) {
                            key = std::min(key, g_pos_sort_x.order_of(index, 1));
                        }
                        candidates.emplace_back(key, index);
                    });
        report_candidates(false);
        if (!finder_check_mode()) {
            return end_result();
        }
        CUnit** grid = end_result();
        check_list.clear();
        for (CUnit** at = grid; *at != nullptr; ++at) {
            check_list.push_back(*at);
        }
        restart_result();
        find_scan(rect, narrow_x, narrow_y, xc, xn, y_end);
        CUnit** scan = end_result();
        compare_lists("find_units_in_rect's grid", scan);
        return scan;
    }
    find_scan(rect, narrow_x, narrow_y, xc, xn, y_end);
    return end_result();
}

CUnit** get_units_in_rect(const FinderRect& rect) {
    push_result();
    next_stamp();
    EdgeCursor    yc{};
    const int32_t y_lo = g_pos_sort_y.lower_bound(rect.top, true, &yc);
    if (y_lo >= g_pos_sort_y.count() || g_pos_sort_y.at(yc).value >= rect.bottom) {
        return end_result();
    }
    EdgeCursor    xc{};
    const int32_t x_lo  = g_pos_sort_x.lower_bound(rect.left, true, &xc);
    const bool    check = finder_check_mode();
    // Only whether the x range is long counts, and a right end before the left gives an empty range either
    // way.
    const int32_t x_hi = g_pos_sort_x.lower_bound_from(xc, x_lo, rect.right, true, nullptr);
    const bool    grid = x_hi - x_lo > kFinderGetGridAbove;
    if (grid || check) {
        candidates.clear();
        visit_cells(cell_of(rect.left - widest_box), cell_of(rect.right - 1), cell_of(rect.top - tallest_box),
                    cell_of(rect.bottom - 1), [&](uint32_t index, const GridRecord& g) {
                        const bool l_in = g.left >= rect.left && g.left < rect.right;
                        const bool r_in = g.right >= rect.left && g.right < rect.right;
                        if (!(l_in || r_in) || g.bottom < rect.top || g.top >= rect.bottom) {
                            return;
                        }
                        int32_t key = l_in ? g_pos_sort_x.order_of(index, 0) : INT32_MAX;
                        if (r_in) {
                            key = std::min(key, g_pos_sort_x.order_of(index, 1));
                        }
                        candidates.emplace_back(key, index);
                    });
        if (!check) {
            report_candidates(true);
            return end_result();
        }
        std::sort(candidates.begin(), candidates.end());
        check_list.clear();
        for (const auto& kv : candidates) {
            check_list.push_back(unit_by_index(kv.second));
        }
    }
    if (!check) {
        // The strip's units that meet the rectangle's height, then each at its first entry. Whether a unit
        // meets the height is the same at both its entries, so one that does not needs no stamp: the strip
        // runs the map's full height, and most of its units lie above or below.
        const int32_t n    = x_hi - x_lo;
        uint32_t*     kept = strip_room(static_cast<size_t>(n));
        int32_t       k    = 0;
        const int32_t top  = rect.top;
        const int32_t bot  = rect.bottom;
        g_pos_sort_x.for_each_from(xc, n, [&](const FinderEdge& e) {
            kept[k] = e.unit;
            k += static_cast<int32_t>(e.side_high >= top) & static_cast<int32_t>(e.side_low < bot);
        });
        report_first_of_each(kept, k);
        return end_result();
    }
    // The check mode's walk, entry by entry, with its tests of the side entries against the y range.
    const int32_t y_hi = g_pos_sort_y.lower_bound(rect.bottom, true, nullptr);
    EdgeCursor    c    = xc;
    for (int32_t p = x_lo; p < g_pos_sort_x.count(); ++p, g_pos_sort_x.next(&c)) {
        const FinderEdge& e = g_pos_sort_x.at(c);
        if (e.value >= rect.right) {
            break;
        }
        if (stamps[e.unit] == stamp_counter) {
            continue;
        }
        stamps[e.unit]         = stamp_counter;
        const bool vertical    = e.side_high >= rect.top && e.side_low < rect.bottom;
        const bool by_position = g_pos_sort_y.position_of(e.unit, 1) >= y_lo &&
                                 g_pos_sort_y.position_of(e.unit, 0) < std::max(y_hi, y_lo);
        finder_check_side(kFinderAxisX, p);
        if (by_position != vertical) {
            finder_check_log("get_units_in_rect", p);
        }
        if (vertical) {
            report(unit_by_index(e.unit));
        }
    }
    CUnit** list = end_result();
    compare_lists("get_units_in_rect's grid", list);
    return list;
}

CUnit** unit_neighbours(CUnit* unit, int32_t dx, int32_t dy) {
    push_result();
    if (hidden(unit) || !finder_unit_registered(unit)) {
        return end_result();
    }
    const uint32_t   index = unit_index(unit);
    const GridRecord g     = grid_records[index];
    // The limits take the game's position width: 16-bit sums would wrap at the far edges of a large map.
    auto across_x = [&](const FinderEdge& e) {
        return e.side_high >= wrap(static_cast<int64_t>(g.top) - dy) &&
               e.side_low < wrap(static_cast<int64_t>(g.bottom) + dy);
    };
    auto across_y = [&](const FinderEdge& e) { return e.side_high >= g.left && e.side_low < g.right; };
    auto take     = [&](const FinderEdge& e, bool meets) {
        if (e.unit != index && meets) {
            report(unit_by_index(e.unit));
        }
    };
    EdgeCursor c = g_pos_sort_x.cursor_of(index, 1);
    for (int32_t limit = wrap(static_cast<int64_t>(g.right) + dx); g_pos_sort_x.next(&c);) {
        const FinderEdge& e = g_pos_sort_x.at(c);
        if (e.value >= limit) {
            break;
        }
        take(e, across_x(e));
    }
    c = g_pos_sort_x.cursor_of(index, 0);
    for (int32_t limit = wrap(static_cast<int64_t>(g.left) - dx); g_pos_sort_x.prev(&c);) {
        const FinderEdge& e = g_pos_sort_x.at(c);
        if (e.value < limit) {
            break;
        }
        take(e, across_x(e));
    }
    c = g_pos_sort_y.cursor_of(index, 1);
    for (int32_t limit = wrap(static_cast<int64_t>(g.bottom) + dy); g_pos_sort_y.next(&c);) {
        const FinderEdge& e = g_pos_sort_y.at(c);
        if (e.value >= limit) {
            break;
        }
        take(e, across_y(e));
    }
    c = g_pos_sort_y.cursor_of(index, 0);
    for (int32_t limit = wrap(static_cast<int64_t>(g.top) - dy); g_pos_sort_y.prev(&c);) {
        const FinderEdge& e = g_pos_sort_y.at(c);
        if (e.value < limit) {
            break;
        }
        take(e, across_y(e));
    }
    return end_result();
}

namespace {

// One axis of units_in_move_path: from the unit's leading edge over the equal values behind it, then
// forward while the entries lie within the moved edge. With a walk limit, a walk that passes it takes
// back what it reported and answers false.
template <typename Meets>
bool move_path_axis(EdgeSequence& seq, uint32_t index, int32_t delta, int32_t low_edge, int32_t high_edge,
                    Meets meets, int32_t walk_limit) {
    if (delta == 0) {
        return true;
    }
    const bool    up    = delta > 0;
    const int32_t limit = wrap(static_cast<int64_t>(up ? high_edge : low_edge) + delta);
    EdgeCursor    c     = seq.cursor_of(index, up ? 1 : 0);
    const int32_t value = seq.at(c).value;
    const int32_t start = result_position;
    int32_t       steps = 0;
    for (EdgeCursor b = c; up ? seq.prev(&b) : seq.next(&b);) {
        if (seq.at(b).value != value) {
            break;
        }
        c = b;
        if (++steps > walk_limit) {
            return false;
        }
    }
    do {
        const FinderEdge& e = seq.at(c);
        if (up ? e.value > limit : e.value < limit) {
            break;
        }
        if (++steps > walk_limit) {
            result_position = start;
            return false;
        }
        if (e.unit != index && meets(e)) {
            report(unit_by_index(e.unit));
        }
    } while (up ? seq.next(&c) : seq.prev(&c));
    return true;
}

// The walk's answer on one axis from the grid's cells instead: the walk passes every entry whose value
// lies between the unit's leading edge and the moved edge, in sequence order (backwards moving down), and
// takes those of other units whose boxes meet [across_low, across_high] on the other axis. The cells hold
// a unit by its left and top edges, so the cells reach back by the widest and tallest box.
void move_path_cells(int axis, uint32_t index, int32_t delta, int32_t low_edge, int32_t high_edge,
                     int32_t across_low, int32_t across_high) {
    const bool          x     = axis == kFinderAxisX;
    const bool          up    = delta > 0;
    const EdgeSequence& seq   = axis_sequence(axis);
    const int32_t       limit = wrap(static_cast<int64_t>(up ? high_edge : low_edge) + delta);
    const int32_t       value = seq.at(seq.cursor_of(index, up ? 1 : 0)).value;
    const int32_t       low   = up ? value : limit;
    const int32_t       high  = up ? limit : value;
    if (low > high) {
        return;
    }
    const auto reach_back = [](int32_t v, int32_t box) {
        return static_cast<int32_t>(std::max<int64_t>(static_cast<int64_t>(v) - box, INT32_MIN));
    };
    const int32_t along_a = cell_of(reach_back(low, x ? widest_box : tallest_box));
    const int32_t along_b = cell_of(high);
    const int32_t other_a = cell_of(reach_back(across_low, x ? tallest_box : widest_box));
    const int32_t other_b = cell_of(across_high);
    move_path_entries.clear();
    const auto take = [&](uint32_t i, const GridRecord& g) {
        if (i == index) {
            return;
        }
        const int32_t side_low  = x ? g.top : g.left;
        const int32_t side_high = x ? g.bottom : g.right;
        if (side_high < across_low || side_low > across_high) {
            return;
        }
        const int32_t edges[2] = {x ? g.left : g.top, x ? g.right : g.bottom};
        for (uint32_t kind = 0; kind < 2; ++kind) {
            if (edges[kind] >= low && edges[kind] <= high) {
                move_path_entries.emplace_back(seq.order_of(i, kind), i);
            }
        }
    };
    if (x) {
        visit_cells(along_a, along_b, other_a, other_b, take);
    } else {
        visit_cells(other_a, other_b, along_a, along_b, take);
    }
    if (up) {
        std::sort(move_path_entries.begin(), move_path_entries.end());
    } else {
        std::sort(move_path_entries.begin(), move_path_entries.end(), std::greater<>());
    }
    for (const auto& [position, i] : move_path_entries) {
        (void)position;
        report(unit_by_index(i));
    }
}

// One axis of units_in_move_path on any map: the walk while it is short, else the grid's cells beside the
// moved edge, whose entries are the walk's; the check mode compares the two.
template <typename Meets>
void move_path_side(int axis, uint32_t index, int32_t delta, int32_t low_edge, int32_t high_edge, Meets meets,
                    int32_t across_low, int32_t across_high) {
    EdgeSequence& seq = axis_sequence(axis);
    if (move_path_axis(seq, index, delta, low_edge, high_edge, meets, kFinderPathGridAbove)) {
        return;
    }
    const int32_t start = result_position;
    move_path_cells(axis, index, delta, low_edge, high_edge, across_low, across_high);
    if (!finder_check_mode()) {
        return;
    }
    check_list.assign(result_area.begin() + start, result_area.begin() + result_position);
    result_position = start;
    move_path_axis(seq, index, delta, low_edge, high_edge, meets, INT32_MAX);
    // The walk's part of the list, ended for the comparison; the next report writes over the end.
    result_area[static_cast<size_t>(result_position)] = nullptr;
    compare_lists("units_in_move_path's grid", result_area.data() + start);
}

}  // namespace

CUnit** units_in_move_path(CUnit* unit, int32_t dx, int32_t dy) {
    push_result();
    if (!finder_unit_registered(unit)) {
        return end_result();
    }
    if (hidden(unit)) {
        dx = 0;
        dy = 0;
    }
    const uint32_t   index = unit_index(unit);
    const GridRecord g     = grid_records[index];
    const int32_t    top   = wrap(static_cast<int64_t>(g.top) + dy);
    const int32_t    bot   = wrap(static_cast<int64_t>(g.bottom) + dy);
    const int32_t    left  = wrap(static_cast<int64_t>(g.left) + dx);
    const int32_t    right = wrap(static_cast<int64_t>(g.right) + dx);
    move_path_side(
        kFinderAxisX, index, dx, g.left, g.right,
        [&](const FinderEdge& e) { return e.side_high >= top && e.side_low <= bot; }, top, bot);
    move_path_side(
        kFinderAxisY, index, dy, g.top, g.bottom,
        [&](const FinderEdge& e) { return e.side_high >= left && e.side_low <= right; }, left, right);
    return end_result();
}

int32_t finder_edge_positions(int axis, bool far_edges, int32_t low, int32_t high, int32_t other_low,
                              int32_t other_high, int32_t* out) {
    const bool    x       = axis == kFinderAxisX;
    const int32_t reach   = x ? widest_box : tallest_box;
    const int32_t across  = x ? tallest_box : widest_box;
    const int32_t along_a = cell_of(far_edges ? low - reach : low);
    const int32_t along_b = cell_of(high);
    const int32_t other_a = cell_of(other_low - across);
    const int32_t other_b = cell_of(other_high);
    if (along_a > along_b || other_a > other_b) {
        return 0;
    }
    EdgeSequence& seq   = axis_sequence(axis);
    int32_t       count = 0;
    auto          take  = [&](uint32_t index, const GridRecord& g) {
        const int32_t edge = x ? (far_edges ? g.right : g.left) : (far_edges ? g.bottom : g.top);
        if (edge >= low && edge <= high) {
            out[count++] = seq.position_of(index, far_edges ? 1 : 0);
        }
    };
    if (x) {
        visit_cells(along_a, along_b, other_a, other_b, take);
    } else {
        visit_cells(other_a, other_b, along_a, along_b, take);
    }
    std::sort(out, out + count);
    return count;
}

void finder_edge_query(int32_t left, int32_t top, int32_t right, int32_t bottom,
                       void (*visit)(void* data, CUnit* unit), void* data) {
    if (left > right || top > bottom) {
        return;
    }
    // Every box that reaches the rectangle has its left edge within the widest box to the left of it.
    const int32_t first = wrap(static_cast<int64_t>(left) - widest_box);
    EdgeCursor    c{};
    const int32_t lo = g_pos_sort_x.lower_bound(first, true, &c);
    if (lo >= g_pos_sort_x.count()) {
        return;
    }
    // The strip is the full height of the map: on a crowded map the grid's cells beside the rectangle
    // answer instead, so that a mover's query costs the same whatever the number of units.
    // Searched from the strip's start: a right end the wrap put before it gives a short strip either way.
    const int32_t n = g_pos_sort_x.lower_bound_from(c, lo, right, false, nullptr) - lo;
    if (n > kFinderEdgeGridAbove) {
        // The list is a stack: a visit may ask the finder again, and its own answer goes above this one.
        const size_t  start   = edge_query_units.size();
        const int64_t row_top = static_cast<int64_t>(top) - tallest_box;
        visit_cells(cell_of(first), cell_of(right),
                    cell_of(static_cast<int32_t>(std::max<int64_t>(row_top, INT32_MIN))), cell_of(bottom),
                    [&](uint32_t index, const GridRecord& g) {
                        if (g.left >= first && g.left <= right && g.right >= left && g.top <= bottom &&
                            g.bottom >= top) {
                            edge_query_units.emplace_back(g_pos_sort_x.order_of(index, 0), index);
                        }
                    });
        std::sort(edge_query_units.begin() + static_cast<std::ptrdiff_t>(start), edge_query_units.end());
        const size_t end = edge_query_units.size();
        for (size_t i = start; i < end; ++i) {
            visit(data, unit_by_index(edge_query_units[i].second));
        }
        edge_query_units.resize(start);
        return;
    }
    // The left entries whose side entries meet the rectangle's height, kept before any visit (the strip runs
    // the map's full height, and most of its entries lie above or below), then those whose box reaches it.
    const size_t base = strip_top;
    uint32_t*    kept = strip_room(static_cast<size_t>(n));
    int32_t      k    = 0;
    g_pos_sort_x.for_each_from(c, n, [&](const FinderEdge& e) {
        kept[k] = e.unit;
        k += static_cast<int32_t>(e.kind == 0) & static_cast<int32_t>(e.side_low <= bottom) &
             static_cast<int32_t>(e.side_high >= top);
    });
    // A visit may walk a strip of its own above this one, and may grow the scratch: read by index.
    strip_top = base + static_cast<size_t>(k);
    const UnitRecords records;
    for (int32_t i = 0; i < k; ++i) {
        const uint32_t index = strip_units[base + static_cast<size_t>(i)];
        if (grid_records[index].right >= left) {
            visit(data, records(index));
        }
    }
    strip_top = base;
}

// --- life cycle

void finder_reset_results() {
    const size_t units = static_cast<size_t>(std::max(finder_capacity, 1));
    stamps.assign(units + 1, 0);
    // Room for the four lists callers may hold at once, each at most every unit and its null.
    result_area.assign(4 * (units + 2), nullptr);
    result_position = 0;
    result_depth    = 0;
    // The strip walks' scratch is given back, so that a game does not keep the room a larger one needed.
    std::vector<uint32_t>().swap(strip_units);
    strip_top = 0;
    for (int32_t& saved : result_stack) {
        saved = 0;
    }
    // Counted from 0 in every game, so that the first game of a process and a later one take the same paths.
    stamp_counter = 0;
}

void finder_reset() {
    finder_capacity = std::max<int32_t>(unit_table.capacity, engine_capacities.units);
    g_pos_sort_x.reset(finder_capacity);
    g_pos_sort_y.reset(finder_capacity);
    std::fill(grid_heads.begin(), grid_heads.end(), 0);
    grid_records.assign(static_cast<size_t>(finder_capacity) + 1, GridRecord{});
    widest_box  = 0;
    tallest_box = 0;
    largest_abs = 0;
    candidates.reserve(static_cast<size_t>(finder_capacity));
    finder_reset_results();
    largest_classic_type_box();
}

void finder_rebuild_grid() {
    std::fill(grid_heads.begin(), grid_heads.end(), 0);
    for (GridRecord& g : grid_records) {
        g = GridRecord{};
    }
    widest_box  = 0;
    tallest_box = 0;
    largest_abs = 0;
    if (g_pos_sort_x.count() == 0) {
        return;
    }
    EdgeCursor c = g_pos_sort_x.cursor_at(0);
    do {
        const FinderEdge& e = g_pos_sort_x.at(c);
        if (e.kind == 0) {
            refresh_index(e.unit);
        }
    } while (g_pos_sort_x.next(&c));
}

void finder_check_side(int axis, int32_t position) {
    EdgeSequence&    seq   = axis_sequence(axis);
    EdgeSequence&    other = axis_sequence(1 - axis);
    const FinderEdge e     = finder_edge_at(axis, position);
    const char* label = axis == kFinderAxisX ? "a side beside g_pos_sort_x" : "a side beside g_pos_sort_y";
    ++side_checks;
    bool ok =
        e.unit != 0 && e.unit < grid_records.size() && seq.registered(e.unit, 0) && seq.registered(e.unit, 1);
    if (ok) {
        ok = e.side_low == other.edge_of(e.unit, 0).value && e.side_high == other.edge_of(e.unit, 1).value &&
             seq.position_of(e.unit, e.kind) == position &&
             (e.kind == 1) == (seq.position_of(e.unit, 1) == position);
    }
    if (!ok) {
        finder_check_log(label, position);
    }
    if (side_checks % 1048576 == 0) {
        if (std::FILE* log = std::fopen(kFinderCheckLogName, "a")) {
            std::fprintf(log, "%lu checked, %lu differ\n", static_cast<unsigned long>(side_checks),
                         static_cast<unsigned long>(finder_check_differences()));
            std::fclose(log);
        }
    }
}

void finder_check_all() {
    for (int axis = 0; axis < 2; ++axis) {
        const EdgeSequence& seq = axis_sequence(axis);
        for (int32_t p = 0; p < seq.count(); ++p) {
            finder_check_side(axis, p);
            if (p > 0 && finder_edge_at(axis, p - 1).value > finder_edge_at(axis, p).value) {
                finder_check_log(axis == kFinderAxisX ? "g_pos_sort_x's order" : "g_pos_sort_y's order", p);
            }
        }
    }
}

const EdgeSequence& finder_sequence(int axis) {
    return axis_sequence(axis);
}

void finder_filter_result(CUnit** list, bool (*keep)(CUnit* unit, void* data), void* data) {
    CUnit** out = list;
    for (CUnit** at = list; *at != nullptr; ++at) {
        if (keep == nullptr || keep(*at, data)) {
            *out++ = *at;
        }
    }
    *out = nullptr;
    // The newest list shrinks in place; its slots past the new null are free again.
    if (result_depth > 0 && result_depth <= kResultStackRoom &&
        list == result_area.data() + result_stack[result_depth - 1]) {
        result_position = static_cast<int32_t>(out - result_area.data()) + 1;
    }
}

namespace {

// The finder's sequences live in runs with an index over them, not in one block: a rewind takes their
// entries in order with the maxima, and gives them back laid down whole with the grid made again from them.
struct SavedFinderHead {
    int32_t entries;
    int32_t widest;
    int32_t tallest;
    int32_t largest;
};

}  // namespace

void save_finder(std::vector<uint8_t>& out) {
    const SavedFinderHead head = {g_pos_sort_x.count(), widest_box, tallest_box, largest_abs};
    out.resize(sizeof head + 2 * sizeof(FinderEdge) * static_cast<size_t>(head.entries));
    std::memcpy(out.data(), &head, sizeof head);
    uint8_t* at = out.data() + sizeof head;
    for (int axis = 0; axis < 2; ++axis) {
        const EdgeSequence& seq = axis_sequence(axis);
        if (seq.count() == 0) {
            continue;
        }
        EdgeCursor c = seq.cursor_at(0);
        do {
            std::memcpy(at, &seq.at(c), sizeof(FinderEdge));
            at += sizeof(FinderEdge);
        } while (seq.next(&c));
    }
}

void restore_finder(const std::vector<uint8_t>& in) {
    SavedFinderHead head{};
    if (in.size() >= sizeof head) {
        std::memcpy(&head, in.data(), sizeof head);
    }
    const size_t entries = head.entries > 0 ? static_cast<size_t>(head.entries) : 0;
    if (in.size() != sizeof head + 2 * sizeof(FinderEdge) * entries) {
        return;
    }
    std::vector<FinderEdge> order[2];
    for (int axis = 0; axis < 2; ++axis) {
        order[axis].resize(entries);
        if (entries > 0) {
            std::memcpy(order[axis].data(), in.data() + sizeof head + axis * sizeof(FinderEdge) * entries,
                        sizeof(FinderEdge) * entries);
        }
    }
    g_pos_sort_x.reset(finder_capacity);
    g_pos_sort_y.reset(finder_capacity);
    g_pos_sort_x.assign(order[0]);
    g_pos_sort_y.assign(order[1]);
    finder_rebuild_grid();
    widest_box  = head.widest;
    tallest_box = head.tallest;
    largest_abs = head.largest;
}
