#include "units/core/UnitLists.h"

#include <cstdint>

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
