#include "units/core/UnitLists.h"

#include <cstdint>

#include "base/play_shown_changes.h"
#include "base/state_regions.h"
#include "sprites/unit_links.h"
#include "units/core/UnitTypeRules.h"
#include "units/record/CUnit.h"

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
    if (u->cloak_sources != 0) {
        return false;
    }
    const bool linked = in_cloak_list(u);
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
    power_sources.head  = nullptr;
    power_sources.dirty = dirty;
    int32_t      left   = unit_table.capacity;
    const CUnit* prev   = nullptr;
    for (const CUnit* s = head; s != nullptr; s = s->variant3.power.next) {
        if (left-- <= 0 || !is_power_source(s->unit_type) || s->variant3.power.prev != prev) {
            return false;
        }
        prev = s;
    }
    power_sources.head = head;
    return true;
}
