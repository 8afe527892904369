/*
 * Keeps two doubly linked lists whose links lie in the unit records, and answers whether a point
 * has power. A unit joins the cloak list with its first source and can leave only once its source
 * count is back at zero. The power list is checked link by link when restored, and
 * position_is_powered walks it to look the point up in the grid around each source of the player.
 */
#include "units/core/UnitLists.h"

#include <cstdint>

#include "base/play_shown_changes.h"
#include "base/state_regions.h"
#include "sprites/CSprite.h"
#include "sprites/unit_links.h"
#include "units/core/UnitTypeRules.h"
#include "units/record/CUnit.h"
#include "units/record/UnitsDat.h"

CUnit*       cloak_list_head = nullptr;
PowerSources power_sources;

namespace {

[[maybe_unused]] const bool power_kept_as_game_state =
    register_state_region(&power_sources, sizeof power_sources);

}  // namespace

namespace {

// In the list: linked to a neighbour or its head. The tail of a longer list has no next unit, so the next
// link alone does not tell.
bool in_cloak_list(const CUnit* u) {
    return u->cloak_next != nullptr || u->cloak_prev != nullptr || cloak_list_head == u;
}

}  // namespace

bool cloak_list_count_source(CUnit* u) {
    const bool first = u->cloak_sources == 0;
    u->cloak_sources = static_cast<uint8_t>(u->cloak_sources + 1);
    // The source is counted even when the unit is not linked, as with one already cloaked; the
    // result tells only whether the list changed.
    if (first && !(u->status & kUnitCloaked) && !in_cloak_list(u)) {
        u->cloak_prev = nullptr;
        u->cloak_next = cloak_list_head;
        if (cloak_list_head != nullptr) {
            cloak_list_head->cloak_prev = u;
        }
        cloak_list_head = u;
        return true;
    }
    return false;
}

void unit_add_cloak_source(CUnit* u) {
    if (cloak_list_count_source(u)) {
        play_shown_changed.raise({PlayShownChanged::Cause::unit_state});
    }
}

bool unit_leave_cloak_list(CUnit* u) {
    // The count is not lowered here, so it must have reached zero before the call.
    if (u->cloak_sources != 0) {
        return false;
    }
    const bool linked = in_cloak_list(u);
    // The head moves on while the unit's own links are still intact. Taking B out of A, B, C makes
    // A's next C and C's previous A; only then are B's links cleared.
    if (cloak_list_head == u) {
        cloak_list_head = u->cloak_next;
    }
    if (u->cloak_prev != nullptr) {
        u->cloak_prev->cloak_next = u->cloak_next;
    }
    if (u->cloak_next != nullptr) {
        u->cloak_next->cloak_prev = u->cloak_prev;
    }
    u->cloak_prev = nullptr;
    u->cloak_next = nullptr;
    u->status &= ~kUnitFieldCloaked;
    if (linked) {
        play_shown_changed.raise({PlayShownChanged::Cause::unit_state});
    }
    // True also for a unit that was in no list; its field cloak bit is cleared all the same.
    return true;
}

UnitId save_cloak_list_head() {
    return unit_to_id(cloak_list_head);
}

void load_cloak_list_head(UnitId id) {
    cloak_list_head = unit_slot_from_id(id);
}

void mark_power_dirty() {
    power_sources.dirty = true;
}

bool power_is_dirty() {
    return power_sources.dirty;
}

CUnit* power_list_head() {
    return power_sources.head;
}

bool restore_power_list(CUnit* head, bool dirty) {
    // The head stays null until the whole chain has passed, so a failed check leaves an empty
    // list, though the dirty flag is already set.
    power_sources.head  = nullptr;
    power_sources.dirty = dirty;
    int32_t      left   = unit_table.capacity;
    const CUnit* prev   = nullptr;
    for (const CUnit* s = head; s != nullptr; s = s->variant3.power.next) {
        // The walk may visit at most as many sources as the unit table holds, so it must end. The
        // first source needs a null back link, because prev starts as null.
        if (left-- <= 0 || !is_power_source(s->unit_type) || s->variant3.power.prev != prev) {
            return false;
        }
        prev = s;
    }
    power_sources.head = head;
    return true;
}

PowerGrid power_grid;

namespace {

// Where a power source's field is centred: its sprite, else its position.
int32_t field_x(const CUnit* u) {
    return u->sprite != nullptr ? u->sprite->x : u->position_x;
}
int32_t field_y(const CUnit* u) {
    return u->sprite != nullptr ? u->sprite->y : u->position_y;
}

}  // namespace

bool position_is_powered(int type, int32_t x, int32_t y, int player) {
    if (!unit_type_is_valid(type) || !(units_dat.flags[type] & kTypeRequiresPsi)) {
        return true;
    }
    const int32_t hw = power_grid.half_cols * kPowerGridCell;
    const int32_t hh = power_grid.half_rows * kPowerGridCell;
    for (CUnit* s = power_sources.head; s != nullptr; s = s->variant3.power.next) {
        if (s->owner != player) {
            continue;
        }
        const int32_t dx = x - field_x(s);
        const int32_t dy = y - field_y(s);
        // The strict limits keep hw + dx above 0 and below 2 * hw, so the column stays inside the
        // grid. Before the grid is built both halves are 0, every source is skipped here and the
        // null cells are not read.
        if (dx <= -hw || dx >= hw || dy <= -hh || dy >= hh) {
            continue;
        }
        // With half_cols 4, hw is 128; a dx of 40 gives 168 / 32, column 5. In row 2 that is cell
        // 2 * 8 + 5 = 21.
        const int32_t column = (hw + dx) / kPowerGridCell;
        const int32_t row    = (hh + dy) / kPowerGridCell;
        if (power_grid.cells[row * 2 * power_grid.half_cols + column] != 0) {
            return true;
        }
    }
    return false;
}
