/*
 * Turns the bytes of a unit command into changes to the acting player's selection and into orders,
 * production, research and link changes on units. unit_command_handler looks an opcode up in a
 * 256-entry table, and the handler found there reads its payload at fixed offsets, using the
 * opcode in b[0] to tell narrow from wide layouts. Selection handlers edit the acting player's
 * row, while order and production handlers either walk the whole selection or go through
 * run_single_unit to act on one unit. That helper depends on shared state, the forced selection
 * unit, which has to be set before the action runs and cleared after it.
 */
#include "net/UnitCommands.h"

#include <array>

#include "base/engine_capacities.h"
#include "base/play_shown_changes.h"
#include "net/GameCommand.h"
#include "net/build_command.h"
#include "port/svc/svc_moddata.h"
#include "sprites/CSprite.h"
#include "sprites/unit_links.h"
#include "svc/svc_unit_parts.h"
#include "units/combat/CUnitEnergy.h"
#include "units/combat/CUnitHangar.h"
#include "units/combat/CUnitStatusEffects.h"
#include "units/combat/CUnitTargeting.h"
#include "units/core/CUnitOrders.h"
#include "units/core/CUnitRequirements.h"
#include "units/core/CUnitSelect.h"
#include "units/economy/CUnitAddon.h"
#include "units/economy/CUnitConstruct.h"
#include "units/economy/CUnitProduction.h"
#include "units/economy/CUnitResearch.h"
#include "units/orders/CUnitCargo.h"
#include "units/orders/CUnitRightClick.h"
#include "units/races/CUnitBurrow.h"
#include "units/record/CUnit.h"
#include "units/record/UnitsDat.h"
#include "units/tech/DatTables.h"
#include "world/map_state.h"

namespace {

inline constexpr int      kClassicSelection   = 12;
inline constexpr int      kChunkMaximum       = 60;
inline constexpr int      kUnselectableType   = 14;  // never joins a selection by command
// This and kNoUpgrade do double duty: they are refused as payload ids, and they are the values
// that a building's research fields hold while it is idle.
inline constexpr int      kNoTech             = 44;
inline constexpr int      kNoUpgrade          = 61;
inline constexpr int      kBurrowTech         = 11;
inline constexpr int      kOrderBurrow        = 116;
inline constexpr int      kOrderLiftOff       = 72;
inline constexpr int      kOrderLand          = 71;
inline constexpr int      kOrderBuildingMorph = 43;
inline constexpr int      kOrderMorph         = 42;
inline constexpr int      kOrderResearch      = 75;
inline constexpr int      kOrderUpgrade       = 76;
inline constexpr int      kOrderTrain         = 38;
inline constexpr int      kOrderHangarTrain   = 63;
inline constexpr int      kOrderDecloak       = 110;
inline constexpr int      kLandingRise        = 42;  // the landing point sits this far above the lift-off one
inline constexpr uint32_t kPositionRoom       = 0xFFFF;

// Joins two bytes with the low one first, so 0x34 followed by 0x12 gives 0x1234. The caller must
// know that the command reaches at least to at + 1.
uint16_t word_at(const uint8_t* b, int at) {
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

// Two words, low word first: bytes 78 56 34 12 (hex) give 0x12345678. The high word is widened to
// unsigned before the shift, because shifting a promoted signed int by 16 could run into its sign
// bit.
uint32_t long_at(const uint8_t* b, int at) {
    return word_at(b, at) | (static_cast<uint32_t>(word_at(b, at + 2)) << 16);
}

// The command's map position through the engine's position rule; false outside the map.
bool map_point(const uint8_t* b, int at, int32_t* x, int32_t* y) {
    // Payload coordinates are 16 bits wide, so the engine's mask is cut to that width before the
    // map size is compared with them.
    const uint32_t mask = engine_capacities.position_mask & kPositionRoom;
    const uint32_t px   = word_at(b, at);
    const uint32_t py   = word_at(b, at + 2);
    // The test is made on the raw values, before normalising, and a refusal leaves *x and *y
    // untouched. On a map 4096 pixels wide, with a mask that keeps that number whole, 4095 passes
    // and 4096 is refused.
    if (px >= (static_cast<uint32_t>(map_size.width_pixels) & mask) ||
        py >= (static_cast<uint32_t>(map_size.height_pixels) & mask)) {
        return false;
    }
    *x = normalise_coordinate(static_cast<int32_t>(px));
    *y = normalise_coordinate(static_cast<int32_t>(py));
    return true;
}

// Two upper bounds apply: the number of orders loaded now and the fixed room of the arrays they
// index. The loaded count may vary, so neither bound can stand in for the other.
bool order_id_ok(int order) {
    return order >= 0 && order < order_count_value && order < kOrderRoom;
}

bool unit_type_ok(int type) {
    return type >= 0 && type < unit_type_count_value && type < kUnitTypeRoom;
}

// A remembered type may also be the empty type 228.
bool remembered_type_ok(int type) {
    return unit_type_ok(type) || type == kNoUnitType;
}

// 44 can lie inside the table's range and still has to be refused, since researching() reads a
// building that holds it as idle.
bool tech_ok(int tech) {
    return tech >= 0 && tech < tech_count_value && tech != kNoTech;
}

bool upgrade_ok(int upgrade) {
    return upgrade >= 0 && upgrade < upgrade_count_value && upgrade != kNoUpgrade;
}

// Gives null for a dead unit as well as for an id that finds none, so callers need a single test.
// The target handlers pass that null on and still carry out the command at its map point.
CUnit* live_unit(UnitId id) {
    CUnit* u = unit_from_id(id);
    return u != nullptr && !unit_is_dead(u) ? u : nullptr;
}

bool owned(const CUnit* u) {
    return u->owner == acting_player();
}

bool completed(const CUnit* u) {
    return (u->status & kUnitCompleted) != 0;
}

// Counts the filled slots wherever they stand in the queue; an empty slot holds kNoUnitType, not
// zero, because zero passes as a unit type.
int queue_occupied(const CUnit* u) {
    int n = 0;
    for (uint16_t type : u->build_queue) {
        n += type != kNoUnitType ? 1 : 0;
    }
    return n;
}

// Idle is 44 rather than 0, because 0 is a tech that can be researched; a test against zero would
// take that research for an idle building.
bool researching(const CUnit* u) {
    return u->variant1.building.tech_in_research != kNoTech;
}

bool upgrading(const CUnit* u) {
    return u->variant1.building.upgrade_in_research != kNoUpgrade;
}

// --- selections

int selected_count() {
    // next_selected_unit takes no argument, so the position of the walk is kept outside this
    // function. Don't call this from inside another walk over the selection, or that walk may lose
    // its place.
    int n = 0;
    for (CUnit* u = first_selected_unit(); u != nullptr; u = next_selected_unit()) {
        ++n;
    }
    return n;
}

// Counts up to the first empty slot, so a row must stay packed from slot 0. The result is also the
// index of the next free slot, which is how add_ids uses it.
int row_count(int row) {
    int n = 0;
    while (n < selection_maximum() && player_selection_unit(row, n) != nullptr) {
        ++n;
    }
    return n;
}

bool row_has(int row, const CUnit* u) {
    for (int i = 0; i < row_count(row); ++i) {
        if (player_selection_unit(row, i) == u) {
            return true;
        }
    }
    return false;
}

// The ids of a counted command: words in the classic forms, longs in the wide ones.
UnitId id_of(const uint8_t* b, int first, int i, bool wide) {
    // For the third id (i = 2) with first = 2, the word form reads at offset 6 and the long form
    // at offset 10.
    return wide ? long_at(b, first + 4 * i) : word_at(b, first + 2 * i);
}

void add_ids(const uint8_t* b, int first, int n, bool wide, bool skip_unselectable) {
    const int row = acting_player();
    for (int i = 0; i < n; ++i) {
        CUnit* u = live_unit(id_of(b, first, i, wide));
        // An id that is repeated in the command, or already in the row, is passed over, so a unit
        // takes up one slot at most. Dropped ids leave no gap, because the slot is worked out
        // afresh for each unit that is added.
        if (u == nullptr || row_has(row, u) || (skip_unselectable && u->unit_type == kUnselectableType)) {
            continue;
        }
        put_in_selection(u, row, row_count(row));
    }
}

void remove_ids(const uint8_t* b, int first, int n, bool wide) {
    const int row = acting_player();
    for (int i = 0; i < n; ++i) {
        // Ids of dead units are ignored here, and deselect_unit_for_player is called for live ones
        // whether or not they are in the row.
        if (CUnit* u = live_unit(id_of(b, first, i, wide)); u != nullptr) {
            deselect_unit_for_player(u, row);
        }
    }
}

// Runs after a selection edit, so that a group of two or more is remembered; an empty or
// single-unit selection leaves the remembered one as it was.
void remember_when_several() {
    if (row_count(acting_player()) > 1) {
        remember_selection();
    }
}

void cmd_select(const uint8_t* b, int) {
    const int n = b[1];
    // The count is tested before the row is cleared, so an oversized command leaves the old
    // selection standing. A count of 0 passes and simply empties the selection.
    if (n > kClassicSelection) {
        return;
    }
    clear_player_selection(acting_player());
    add_ids(b, 2, n, b[0] == kCmdWideSelect, true);
    remember_when_several();
}

void cmd_select_add(const uint8_t* b, int) {
    const int n = b[1];
    // The sum counts ids that may already be selected. With 10 units in a row of 12, a command
    // with 3 ids is refused whole (13 > 12), even if one of the three is a duplicate.
    if (n > kClassicSelection || n + row_count(acting_player()) > selection_maximum()) {
        return;
    }
    add_ids(b, 2, n, b[0] == kCmdWideSelectAdd, false);
    remember_when_several();
}

void cmd_select_remove(const uint8_t* b, int) {
    const int n = b[1];
    if (n == 0 || n > kClassicSelection) {
        return;
    }
    remove_ids(b, 2, n, b[0] == kCmdWideSelectRem);
    remember_when_several();
}

// Carries part of a big selection. The low four bits of the flags name the action (select, add or
// remove), 0x40 keeps the current row instead of clearing it, and 0x80 puts off remembering. A
// selection of 130 units needs three chunks of 60, 60 and 10: the second and third need 0x40 so
// they don't wipe what came before, and 0x80 on the first two leaves the remembering to the last.
void cmd_select_chunk(const uint8_t* b, int) {
    const int     n     = b[1];
    const uint8_t flags = b[2];
    // Chunks have a meaning just while selections may exceed 12. A full chunk is 3 bytes of head
    // and 60 ids of 4 bytes, 243 bytes in all.
    if (selection_maximum() <= kClassicSelection || n > kChunkMaximum) {
        return;
    }
    const int row = acting_player();
    switch (flags & 0x0F) {
        case kCmdSelect:
            if ((flags & 0x40) == 0) {
                clear_player_selection(row);
            }
            add_ids(b, 3, n, true, true);
            break;
        case kCmdSelectAdd:
            if (n + row_count(row) > selection_maximum()) {
                return;
            }
            add_ids(b, 3, n, true, false);
            break;
        case kCmdSelectRemove:
            remove_ids(b, 3, n, true);
            break;
        // An unknown action returns at once, so it also skips the remembering below.
        default:
            return;
    }
    if ((flags & 0x80) == 0) {
        remember_when_several();
    }
}

// --- orders with a target

void cmd_right_click(const uint8_t* b, int) {
    const bool wide = b[0] == kCmdWideRightClick;
    int32_t    x = 0, y = 0;
    if (!map_point(b, 1, &x, &y)) {
        return;
    }
    // The id is 2 or 4 bytes long and moves everything behind it: the remembered type sits at 7
    // and the queued flag at 9 in the narrow form, at 9 and 11 in the wide one.
    const UnitId id     = wide ? long_at(b, 5) : word_at(b, 5);
    const int    at     = wide ? 9 : 7;
    const int    type   = word_at(b, at);
    const bool   queued = b[at + 2] != 0;
    if (!remembered_type_ok(type)) {
        return;
    }
    right_click_selection(x, y, live_unit(id), type, queued);
}

void cmd_targeted_order(const uint8_t* b, int) {
    int32_t x = 0, y = 0;
    if (!map_point(b, 1, &x, &y)) {
        return;
    }
    // Three layouts share this handler. The classic form has a word id, the type at 7, an order
    // byte at 9 and the queued flag at 10. The wide form has a long id, the type at 9, an order
    // byte at 11 and the flag at 12. The big form differs from the wide one in its order word,
    // which pushes the flag to 13.
    const bool   word_id = b[0] == kCmdTargetedOrder;
    const UnitId id      = word_id ? word_at(b, 5) : long_at(b, 5);
    const int    at      = word_id ? 7 : 9;
    const int    type    = word_at(b, at);
    const int    order   = b[0] == kCmdBigOrder ? word_at(b, at + 2) : b[at + 2];
    const bool   queued  = b[b[0] == kCmdBigOrder ? at + 4 : at + 3] != 0;
    // The order word of the big form can hold the value kClassicOrders, which is refused by itself
    // even when the order table is long enough to contain it.
    if (!order_id_ok(order) || (b[0] == kCmdBigOrder && order == kClassicOrders) ||
        !remembered_type_ok(type)) {
        return;
    }
    order_selection(x, y, live_unit(id), type, order, queued);
}

// --- the single-unit rule

// With big selections and several units selected, a handler that acts on one unit picks one by its own
// criterion (or the first selected), runs forced with it, and clears the forced unit; with one unit it runs
// for that unit; otherwise it does nothing.
template <typename Pick, typename Run>
void run_single_unit(Pick pick, Run run) {
    // The test for a forced unit is what ends the recursion: the inner call sees the unit set just
    // below and falls through to the count. That count must then be 1 for anything to run, so this
    // relies on the selection walk yielding just the forced unit.
    if (selection_maximum() > kClassicSelection && !has_forced_selection_unit() && selected_count() > 1) {
        CUnit* chosen = pick();
        if (chosen == nullptr) {
            chosen = first_selected_unit();
        }
        set_forced_selection_unit(chosen);
        run_single_unit(pick, run);
        // Has to be cleared on the way out, or later commands would keep acting on this one unit
        // in place of the selection. Because of this, a run callback must not leave by an
        // exception.
        set_forced_selection_unit(nullptr);
        return;
    }
    // Reached with several units when big selections are off; the command then has no effect, and
    // pick is not consulted at all.
    if (selected_count() != 1) {
        return;
    }
    run(first_selected_unit());
}

// Returns the first unit in selection order that accept takes, or null, in which case
// run_single_unit falls back on the first selected unit.
template <typename Accept>
CUnit* first_selected_where(Accept accept) {
    for (CUnit* u = first_selected_unit(); u != nullptr; u = next_selected_unit()) {
        if (accept(u)) {
            return u;
        }
    }
    return nullptr;
}

void cmd_build(const uint8_t* b, int) {
    const bool     wide  = b[0] == kCmdWideBuild;
    const int      order = wide ? word_at(b, 1) : b[1];
    // The tile is packed with x in the low word and y in the high one. Bytes 0A 00 05 00 (hex)
    // stand for tile 10, 5, whose centre is at pixel 336, 176.
    const uint32_t tile  = long_at(b, wide ? 3 : 2);
    const int      type  = word_at(b, wide ? 7 : 6);
    if (!order_id_ok(order) || (wide && order == kClassicOrders) || !unit_type_ok(type)) {
        return;
    }
    const int32_t tx   = static_cast<int32_t>(tile & 0xFFFF);
    const int32_t ty   = static_cast<int32_t>(tile >> 16);
    const auto    pick = [&] {
        const int64_t cx     = tx * 32 + 16;
        const int64_t cy     = ty * 32 + 16;
        CUnit*        best   = nullptr;
        int64_t       best_d = 0;
        for (CUnit* u = first_selected_unit(); u != nullptr; u = next_selected_unit()) {
            // A unit without a sprite has no position to measure from, so it can't be the nearest.
            if (!build_order_allowed(order, type, u) || u->sprite == nullptr) {
                continue;
            }
            const int64_t dx = u->sprite->x - cx;
            const int64_t dy = u->sprite->y - cy;
            const int64_t d  = dx * dx + dy * dy;
            // Squared distances are enough for comparing. The strict test keeps the earlier unit
            // on a tie, which makes the choice depend on selection order alone and so gives the
            // same result wherever the command is run.
            if (best == nullptr || d < best_d) {
                best   = u;
                best_d = d;
            }
        }
        return best;
    };
    run_single_unit(pick, [&](CUnit* u) {
        // Permission is tested again because the unit may not come from pick: it can be the
        // fallback, or the one unit selected. The tile halves come from unsigned 16-bit values, so
        // the upper edges are the sole bounds to test.
        if (tx >= map_size.width_tiles || ty >= map_size.height_tiles ||
            !build_order_allowed(order, type, u)) {
            return;
        }
        // No unit is handed over. carry_out_build asks for the first selected unit itself, so it
        // must be called while the forced unit is still set.
        carry_out_build(order, type, tile);
    });
}

// --- production

void cmd_train(const uint8_t* b, int) {
    const int type = word_at(b, 1);
    if (!unit_type_ok(type)) {
        return;
    }
    const auto pick = [&] {
        CUnit* best = nullptr;
        // Starting at the full size means a unit with no free slot can't be picked. Among units
        // with queues of 2, 1 and 1 the second is chosen: the fewest entries win, and the earlier
        // unit wins a tie.
        int    fill = kBuildQueueSize;
        for (CUnit* u = first_selected_unit(); u != nullptr; u = next_selected_unit()) {
            const int n = queue_occupied(u);
            if (n < fill && can_make_unit_type(type, acting_player(), u) == 1) {
                best = u;
                fill = n;
            }
        }
        return best;
    };
    run_single_unit(pick, [&](CUnit* u) {
        if (can_make_unit_type(type, acting_player(), u) != 1) {
            return;
        }
        // Types below 106 may be trained, and so may added types that are not buildings. Those
        // from 106 up to the first added type are refused here even if can_make_unit_type allows
        // them.
        const bool classic = type < 106;
        if (!classic && !(type >= kFirstModUnitType && mod_type_not_building(type))) {
            return;
        }
        // The secondary order is given just when the queue took the entry, but the change is
        // raised either way.
        if (unit_queue_production(u, type)) {
            unit_set_secondary_order(u, kOrderTrain);
        }
        play_shown_changed.raise({PlayShownChanged::Cause::unit_command});
    });
}

bool building_morph_range(int type) {
    return type >= 130 && type <= 152;
}

void cmd_building_morph(const uint8_t* b, int) {
    const int type = word_at(b, 1);
    if (!unit_type_ok(type)) {
        return;
    }
    const auto pick = [&] {
        // Looks for an idle building first: nothing queued and not already morphing. The action
        // below is less strict and will also queue on a building that is morphing.
        return first_selected_where([&](CUnit* u) {
            return queue_occupied(u) == 0 && u->order_id != kOrderBuildingMorph &&
                   can_make_unit_type(type, acting_player(), u) == 1;
        });
    };
    run_single_unit(pick, [&](CUnit* u) {
        // Both the present type and the wanted one must lie in 130 to 152, so neither a unit
        // outside that range nor a target outside it gets through.
        if (!building_morph_range(u->unit_type) || !building_morph_range(type) ||
            can_make_unit_type(type, acting_player(), u) != 1) {
            return;
        }
        if (unit_queue_production(u, type) && u->order_id != kOrderBuildingMorph) {
            order_unit(u, kOrderBuildingMorph);
        }
        play_shown_changed.raise({PlayShownChanged::Cause::unit_command});
    });
}

void cmd_morph(const uint8_t* b, int) {
    const int type = word_at(b, 1);
    if (!unit_type_ok(type)) {
        return;
    }
    for (CUnit* u = first_selected_unit(); u != nullptr; u = next_selected_unit()) {
        bool allowed = false;
        // Type 38 has a single target, 103, and is governed by tech 32; types 35 and 43 go by the
        // general production rule. Any other unit in the selection is skipped without stopping the
        // rest.
        if (u->unit_type == 38) {
            allowed = type == 103 && tech_use_allowed(32, acting_player(), u) == 1;
        } else if (u->unit_type == 35 || u->unit_type == 43) {
            allowed = can_make_unit_type(type, acting_player(), u) == 1;
        }
        // The tests run from left to right, and the queue call comes last on purpose of effect: a
        // unit already morphing must not gain another queue entry.
        if (allowed && u->order_id != kOrderMorph && unit_queue_production(u, type)) {
            order_unit(u, kOrderMorph);
        }
    }
    play_shown_changed.raise({PlayShownChanged::Cause::unit_command});
}

void cmd_hangar_build(const uint8_t*, int) {
    for (CUnit* u = first_selected_unit(); u != nullptr; u = next_selected_unit()) {
        const int t = u->unit_type;
        if (t != 72 && t != 81 && t != 82 && t != 83) {
            continue;
        }
        const int child = hangar_child_type(u);
        if (!unit_type_ok(child) || can_make_unit_type(child, acting_player(), u) != 1) {
            continue;
        }
        // Read before queueing, so it reflects the state before this command. A unit already
        // training gets its new entry but not the order a second time, which leaves the running
        // one undisturbed.
        const bool training = u->secondary_order_id == kOrderHangarTrain;
        if (unit_queue_production(u, child) && !training) {
            unit_force_secondary_order(u, kOrderHangarTrain);
        }
    }
    play_shown_changed.raise({PlayShownChanged::Cause::unit_command});
}

void cmd_cancel_queue_slot(const uint8_t* b, int) {
    const int  slot = word_at(b, 1);
    const auto pick = [] {
        CUnit* best = nullptr;
        int    most = -1;
        for (CUnit* u = first_selected_unit(); u != nullptr; u = next_selected_unit()) {
            // Picks the unit with the most entries, and on a tie the later one, since the
            // comparison accepts equals. Starting from -1 lets a unit with an empty queue be
            // chosen too.
            if (queue_occupied(u) >= most) {
                best = u;
                most = queue_occupied(u);
            }
        }
        return best;
    };
    run_single_unit(pick, [&](CUnit* u) {
        // Units of these types are left alone: their queue can't be cancelled by this command.
        for (int t : {35, 38, 43, 131, 132, 141, 143}) {
            if (u->unit_type == t) {
                return;
            }
        }
        if (!completed(u) || !owned(u)) {
            return;
        }
        // 254 asks for the last entry, whichever slot it is in. 255 cancels nothing but still
        // raises the change below, and other values are passed on as a slot number.
        if (slot == 254) {
            unit_cancel_last_queue_entry(u);
        } else if (slot != 255) {
            unit_cancel_queue_slot(u, slot);
        }
        play_shown_changed.raise({PlayShownChanged::Cause::unit_command});
    });
}

void cmd_cancel_construction(const uint8_t*, int) {
    // Needs exactly one selected unit and doesn't go through run_single_unit, so with several
    // selected nothing is cancelled. cmd_cancel_morph makes the same call for the whole selection.
    if (selected_count() != 1) {
        return;
    }
    if (CUnit* u = first_selected_unit(); owned(u)) {
        unit_cancel_construction(u);
    }
}

void cmd_cancel_morph(const uint8_t*, int) {
    for (CUnit* u = first_selected_unit(); u != nullptr; u = next_selected_unit()) {
        if (owned(u)) {
            unit_cancel_construction(u);
        }
    }
}

void cmd_cancel_addon(const uint8_t*, int) {
    const auto pick = [] { return first_selected_where([](CUnit* u) { return unit_is_building_addon(u); }); };
    run_single_unit(pick, [](CUnit* u) {
        // Repeats the addon test because, when no selected unit is building one, the unit handed
        // in is merely the first selected.
        if (!unit_is_building_addon(u) || !completed(u) || !owned(u)) {
            return;
        }
        cancel_addon_construction(u);
        play_shown_changed.raise({PlayShownChanged::Cause::unit_command});
    });
}

// --- research and upgrades

void cmd_research(const uint8_t* b, int) {
    const int tech = b[0] == kCmdWideResearch ? word_at(b, 1) : b[1];
    if (!tech_ok(tech)) {
        return;
    }
    const auto pick = [&] {
        return first_selected_where([&](CUnit* u) {
            // Picks a building with both fields idle, so the command goes to a free one when
            // several are selected. The action itself repeats the permission check but leaves it
            // to unit_start_research to accept or refuse.
            return !researching(u) && !upgrading(u) && tech_research_allowed(tech, acting_player(), u) == 1;
        });
    };
    run_single_unit(pick, [&](CUnit* u) {
        if (tech_research_allowed(tech, acting_player(), u) != 1) {
            return;
        }
        if (unit_start_research(u, tech)) {
            order_unit(u, kOrderResearch);
        }
        play_shown_changed.raise({PlayShownChanged::Cause::unit_command});
    });
}

void cmd_upgrade(const uint8_t* b, int) {
    const int upgrade = b[0] == kCmdWideUpgrade ? word_at(b, 1) : b[1];
    if (!upgrade_ok(upgrade)) {
        return;
    }
    const auto pick = [&] {
        return first_selected_where([&](CUnit* u) {
            return !researching(u) && !upgrading(u) &&
                   upgrade_research_allowed(upgrade, acting_player(), u) == 1;
        });
    };
    run_single_unit(pick, [&](CUnit* u) {
        if (upgrade_research_allowed(upgrade, acting_player(), u) != 1) {
            return;
        }
        // The order follows just when the start succeeded; otherwise the building would take up an
        // upgrade order with no upgrade begun.
        if (unit_start_upgrade(u, upgrade)) {
            order_unit(u, kOrderUpgrade);
        }
        play_shown_changed.raise({PlayShownChanged::Cause::unit_command});
    });
}

void cmd_cancel_research(const uint8_t*, int) {
    const auto pick = [] { return first_selected_where([](CUnit* u) { return researching(u); }); };
    run_single_unit(pick, [](CUnit* u) {
        // Completion and ownership are tested here, not in pick, so if the first researching unit
        // fails them no other one is tried.
        if ((units_dat.flags[u->unit_type] & kTypeBuilding) == 0 || !completed(u) || !owned(u)) {
            return;
        }
        unit_cancel_research(u);
        play_shown_changed.raise({PlayShownChanged::Cause::unit_command});
    });
}

void cmd_cancel_upgrade(const uint8_t*, int) {
    const auto pick = [] { return first_selected_where([](CUnit* u) { return upgrading(u); }); };
    run_single_unit(pick, [](CUnit* u) {
        if (!completed(u) || !owned(u)) {
            return;
        }
        unit_cancel_upgrade(u);
        play_shown_changed.raise({PlayShownChanged::Cause::unit_command});
    });
}

// --- orders without a target

template <typename Give>
void order_each_allowed(int order, Give give) {
    for (CUnit* u = first_selected_unit(); u != nullptr; u = next_selected_unit()) {
        // The answer is a number and not a plain yes or no: 1 means allowed, and other values,
        // nonzero ones included, count as refusal.
        if (order_allowed(order, acting_player(), u) == 1) {
            give(u);
        }
    }
}

void cmd_queued_order_1(const uint8_t* b, int) {
    const bool queued = b[1] != 0;
    order_each_allowed(1, [&](CUnit* u) { order_unit_at_unit_queued(u, queued, 1, nullptr); });
}

void order_now(int order) {
    order_each_allowed(order, [&](CUnit* u) { order_unit(u, order); });
}

void cmd_order_52(const uint8_t*, int) {
    order_now(52);
}

void cmd_order_7(const uint8_t*, int) {
    order_now(7);
}

void cmd_order_23(const uint8_t*, int) {
    order_now(23);
}

// The carried-kind byte: 2 for the one kind of cargo (order 90 returns it), 1 for the other (order 84).
void cmd_state_order(const uint8_t* b, int) {
    const bool queued = b[1] != 0;
    for (CUnit* u = first_selected_unit(); u != nullptr; u = next_selected_unit()) {
        // Bit 2 is tested before bit 1, so a value of 3 would give order 90. With neither bit set
        // the order is -1 and the unit is skipped.
        const int order = (u->carried_kind & 2) != 0 ? 90 : (u->carried_kind & 1) != 0 ? 84 : -1;
        if (order >= 0 && order_allowed(order, acting_player(), u) == 1) {
            order_unit_at_unit_queued(u, queued, order, nullptr);
        }
    }
}

void cmd_own_order(const uint8_t* b, int) {
    const bool queued = b[1] != 0;
    for (CUnit* u = first_selected_unit(); u != nullptr; u = next_selected_unit()) {
        // The order depends on the unit's type, so a mixed selection may get different orders from
        // one command, each checked for its own unit.
        const int order = hold_position_order_for_type(u->unit_type);
        if (order_allowed(order, acting_player(), u) == 1) {
            order_unit_at_unit_queued(u, queued, order, nullptr);
        }
    }
}

void cmd_cargo_order(const uint8_t* b, int) {
    const bool queued = b[1] != 0;
    order_each_allowed(111, [&](CUnit* u) {
        // An empty transport is passed over even though order 111 is allowed for it.
        if (transport_has_cargo(u)) {
            order_unit_at_unit_queued(u, queued, 111, nullptr);
        }
    });
}

// --- tech actions

template <typename Tech, typename Act>
void tech_each_allowed(Tech tech_of, Act act) {
    // tech_of names the tech that governs the action for this unit, and a negative answer leaves
    // the unit out. Zero is a real tech, the one cmd_self_boost uses, so the test must be >= 0.
    for (CUnit* u = first_selected_unit(); u != nullptr; u = next_selected_unit()) {
        const int tech = tech_of(u);
        if (tech >= 0 && tech_use_allowed(tech, acting_player(), u) == 1) {
            act(u);
        }
    }
}

void cmd_cloak(const uint8_t*, int) {
    tech_each_allowed([](CUnit* u) { return unit_cloak_tech(u); }, [](CUnit* u) { unit_begin_cloak(u); });
}

void cmd_decloak(const uint8_t*, int) {
    // Goes through the same tech check as cloaking, so a unit that may not use its cloak tech
    // doesn't get the order to decloak either.
    tech_each_allowed([](CUnit* u) { return unit_cloak_tech(u); },
                      [](CUnit* u) { unit_set_secondary_order(u, kOrderDecloak); });
}

bool burrower(const CUnit* u) {
    return (units_dat.flags[u->unit_type] & kTypeBurrowable) != 0;
}

void cmd_burrow(const uint8_t* b, int) {
    const bool queued = b[1] != 0;
    tech_each_allowed([](CUnit* u) { return burrower(u) ? kBurrowTech : -1; },
                      [&](CUnit* u) {
                          // Units already burrowed or on their way down are skipped, so repeating
                          // the command on a mixed group affects just those still to go.
                          if ((u->status & kUnitBurrowed) == 0 && u->order_id != kOrderBurrow) {
                              order_unit_at_unit_queued(u, queued, kOrderBurrow, nullptr);
                          }
                      });
}

void cmd_unburrow(const uint8_t*, int) {
    tech_each_allowed([](CUnit* u) { return burrower(u) ? kBurrowTech : -1; },
                      [](CUnit* u) { unit_unburrow(u); });
}

void cmd_self_boost(const uint8_t*, int) {
    tech_each_allowed([](CUnit*) { return 0; }, [](CUnit* u) { unit_self_boost(u); });
}

// Orders 98 and 99: two pairs of unit types, each under tech 5, each skipped while already in the order.
void typed_tech_order(const uint8_t* b, int type_a, int type_b, int order) {
    const bool queued = b[1] != 0;
    tech_each_allowed(
        [&](CUnit* u) {
            return (u->unit_type == type_a || u->unit_type == type_b) && u->order_id != order ? 5 : -1;
        },
        [&](CUnit* u) { order_unit_at_unit_queued(u, queued, order, nullptr); });
}

void cmd_order_98(const uint8_t* b, int) {
    typed_tech_order(b, 5, 23, 98);
}

void cmd_order_99(const uint8_t* b, int) {
    typed_tech_order(b, 25, 30, 99);
}

// --- pairing

int64_t sprite_distance(const CUnit* a, const CUnit* b) {
    // Squared, so fit for comparing and not for use as a length. Both units must have a sprite,
    // which pair_units sees to when it builds its list.
    const int64_t dx = a->sprite->x - b->sprite->x;
    const int64_t dy = a->sprite->y - b->sprite->y;
    return dx * dx + dy * dy;
}

// Takes the nearest later listed unit out of the list (strictly nearer wins, so ties keep the first).
CUnit* take_nearest_unit(std::array<CUnit*, 255>& list, int count, int from, const CUnit* to) {
    int     best   = -1;
    int64_t best_d = 0;
    for (int i = from + 1; i < count; ++i) {
        if (list[i] != nullptr && (best < 0 || sprite_distance(list[i], to) < best_d)) {
            best   = i;
            best_d = sprite_distance(list[i], to);
        }
    }
    if (best < 0) {
        return nullptr;
    }
    CUnit* u   = list[best];
    // Emptying the slot marks the unit as taken: the caller's loop skips it later, so no unit ends
    // up in two pairs.
    list[best] = nullptr;
    return u;
}

void pair_units(int type, int tech, int order) {
    CUnit* first = first_selected_unit();
    // The tech is checked once, with the first selected unit, and that answer decides for the
    // whole command.
    if (first == nullptr || tech_use_allowed(tech, acting_player(), first) != 1) {
        return;
    }
    std::array<CUnit*, 255> list{};
    int                     count = 0;
    for (CUnit* u = first; u != nullptr && count < 255; u = next_selected_unit()) {
        if (u->unit_type == type && u->sprite != nullptr) {
            list[count++] = u;
        }
    }
    // Pairs are made greedily in selection order. With units at x = 0, 100 and 10 on one line, the
    // first takes the third (100 against 10000 squared) and the second, left without a partner,
    // gets no order.
    for (int i = 0; i < count; ++i) {
        CUnit* u = list[i];
        if (u == nullptr) {
            continue;
        }
        if (CUnit* partner = take_nearest_unit(list, count, i, u); partner != nullptr) {
            order_unit_at_unit(u, order, partner);
            order_unit_at_unit(partner, order, u);
        }
    }
    play_shown_changed.raise({PlayShownChanged::Cause::unit_command});
}

void cmd_pair_105(const uint8_t*, int) {
    pair_units(67, 23, 105);
}

void cmd_pair_183(const uint8_t*, int) {
    pair_units(61, 28, 183);
}

// --- others

void cmd_unload(const uint8_t* b, int) {
    // Finds its unit by the id in the command and not by the selection, so the tests for being
    // carried and for ownership stand in for what a selection would imply.
    CUnit* u = live_unit(b[0] == kCmdWideUnload ? long_at(b, 1) : word_at(b, 1));
    if (u == nullptr || (u->status & kUnitInTransport) == 0 || !owned(u)) {
        return;
    }
    unload_unit(u);
}

void cmd_secondary_action(const uint8_t*, int) {
    for (CUnit* u = first_selected_unit(); u != nullptr; u = next_selected_unit()) {
        const int t = u->unit_type;
        if (t != 1 && t != 16 && t != 99 && t != 100 && t != 104) {
            continue;
        }
        CUnit* linked = u->variant2.link.linked;
        // The link is cut from this side first, and from the other side just when it points back
        // here. A linked unit that now belongs to someone else keeps its own link.
        if (linked != nullptr && linked->unit_type == kUnselectableType) {
            u->variant2.link.linked = nullptr;
            if (linked->variant2.link.linked == u) {
                linked->variant2.link.linked = nullptr;
            }
        }
    }
}

// The building must be at rest: nothing queued, no addon, construction, research or upgrade under
// way. It must also be grounded and of a type that can fly.
bool may_lift(const CUnit* u) {
    return queue_occupied(u) == 0 && !unit_is_building_addon(u) && !building_constructing_unfinished(u) &&
           !researching(u) && !upgrading(u) && (u->status & kUnitGroundedBuilding) != 0 &&
           (units_dat.flags[u->unit_type] & kTypeFlyingBuilding) != 0 &&
           order_allowed(kOrderLiftOff, acting_player(), u) == 1;
}

void lift_and_land(CUnit* u, int32_t x, int32_t y) {
    if (!may_lift(u) || x < 0 || y < 0 || x >= map_size.width_pixels || y >= map_size.height_pixels) {
        return;
    }
    order_unit_at_point(u, kOrderLiftOff, x, y);
    // Queued behind the lift-off, so the building rises and then lands. With y = 500 the lift-off
    // is given at 500 and the landing at 458.
    queue_unit_order_at_point(u, kOrderLand, x, y - kLandingRise, false);
}

void cmd_lift_off(const uint8_t* b, int) {
    int32_t x = 0, y = 0;
    if (!map_point(b, 1, &x, &y)) {
        return;
    }
    if (selection_maximum() > kClassicSelection && !has_forced_selection_unit() && selected_count() > 1) {
        // The walk is finished and its units copied out before the loop forces them one by one,
        // because the forced unit changes what a walk over the selection yields.
        CUnit* units[255];
        int    n = 0;
        for (CUnit* u = first_selected_unit(); u != nullptr && n < 255; u = next_selected_unit()) {
            units[n++] = u;
        }
        for (int i = 0; i < n; ++i) {
            set_forced_selection_unit(units[i]);
            if (units[i]->sprite != nullptr) {
                // Each building uses its own position, so a group doesn't converge on one spot;
                // the point in the command has been checked but isn't used for it.
                lift_and_land(units[i], units[i]->sprite->x, units[i]->sprite->y);
            }
            set_forced_selection_unit(nullptr);
        }
        return;
    }
    if (selected_count() == 1) {
        lift_and_land(first_selected_unit(), x, y);
    }
}

constexpr std::array<CommandHandler, 256> make_handlers() {
    // Value-initialised, so an opcode with no line below stays null, which is how callers learn
    // that it isn't a unit command.
    std::array<CommandHandler, 256> h{};
    h[kCmdSelect] = h[kCmdWideSelect] = &cmd_select;
    h[kCmdSelectAdd] = h[kCmdWideSelectAdd] = &cmd_select_add;
    h[kCmdSelectRemove] = h[kCmdWideSelectRem] = &cmd_select_remove;
    h[kCmdSelectChunk]                         = &cmd_select_chunk;
    h[kCmdBuild] = h[kCmdWideBuild] = &cmd_build;
    h[kCmdRightClick] = h[kCmdWideRightClick] = &cmd_right_click;
    h[kCmdTargetedOrder] = h[kCmdWideTargeted] = h[kCmdBigOrder] = &cmd_targeted_order;
    h[0x18]                                                      = &cmd_cancel_construction;
    h[0x19]                                                      = &cmd_cancel_morph;
    h[0x1A]                                                      = &cmd_queued_order_1;
    h[0x1B]                                                      = &cmd_order_52;
    h[0x1C]                                                      = &cmd_order_7;
    h[0x1D]                                                      = &cmd_order_23;
    h[0x1E]                                                      = &cmd_state_order;
    h[0x1F]                                                      = &cmd_train;
    h[0x20]                                                      = &cmd_cancel_queue_slot;
    h[0x21]                                                      = &cmd_cloak;
    h[0x22]                                                      = &cmd_decloak;
    h[0x23]                                                      = &cmd_morph;
    h[0x25]                                                      = &cmd_order_99;
    h[0x26]                                                      = &cmd_order_98;
    h[0x27]                                                      = &cmd_hangar_build;
    h[0x28]                                                      = &cmd_cargo_order;
    // Narrow and wide opcodes share a handler, which must then look at b[0] to choose the layout.
    // A new wide opcode needs both its entry here and that test.
    h[0x29] = h[kCmdWideUnload] = &cmd_unload;
    h[0x2A]                     = &cmd_pair_105;
    h[0x2B]                     = &cmd_own_order;
    h[0x2C]                     = &cmd_burrow;
    h[0x2D]                     = &cmd_unburrow;
    h[0x2E]                     = &cmd_secondary_action;
    h[0x2F]                     = &cmd_lift_off;
    h[0x30] = h[kCmdWideResearch] = &cmd_research;
    h[0x31]                       = &cmd_cancel_research;
    h[0x32] = h[kCmdWideUpgrade] = &cmd_upgrade;
    h[0x33]                      = &cmd_cancel_upgrade;
    h[0x34]                      = &cmd_cancel_addon;
    h[0x35]                      = &cmd_building_morph;
    h[0x36]                      = &cmd_self_boost;
    h[0x5A]                      = &cmd_pair_183;
    return h;
}

constexpr std::array<CommandHandler, 256> kHandlers = make_handlers();

}  // namespace

CommandHandler unit_command_handler(uint8_t opcode) {
    // An 8-bit opcode can't index past 256 entries, so no range check is needed; the result may be
    // null.
    return kHandlers[opcode];
}
