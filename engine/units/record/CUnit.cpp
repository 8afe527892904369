#include "units/record/CUnit.h"

#include <cstring>

#include "base/engine_capacities.h"
#include "base/state_regions.h"
#include "platform/memory.h"
#include "platform/threads.h"
#include "port/base/port_alloc.h"
#include "port/svc/svc_modes.h"
#include "sprites/iscript.h"
#include "sprites/unit_links.h"
#include "units/record/UnitRefIndex.h"
#include "units/record/record_events.h"
#include "world/map_state.h"

UnitTable unit_table  = {};
CUnit*    active_unit = nullptr;

namespace {

// The classic 11-bit id names indices up to 2,047 without a capacity test.
constexpr int32_t kClassicIdRoom = 1 << kClassicUnitIdShift;
constexpr size_t  kCacheLine     = 64;

CUnit* extended_heads[kExtendedPlayerSlots] = {};
// The capacity at the last reset: a table whose capacity changed since is set whole.
int32_t        reset_capacity = 0;
plat::InitOnce extended_heads_once;

}  // namespace

//======================================================================================================
// the table
//======================================================================================================
void reset_unit_table() {
    // The cloak list links records of the table that is about to be cleared.
    unit_table_resetting.raise({});
    int32_t capacity = engine_capacities.units;
    if (capacity < 1) {
        capacity = 1;
    }
    if (capacity > kMaxUnitCapacity) {
        capacity = kMaxUnitCapacity;
    }
    const int32_t room = (capacity + 1 > kClassicIdRoom ? capacity + 1 : kClassicIdRoom);
    // The same table again, not grown since its reset: inside its untouched span the records hold the
    // reset's bytes already, so only the records a game wrote at the span's ends are set again; a table sized
    // for the largest game costs what the last one used. Another size is set whole.
    const bool same_table = unit_table.records != nullptr && unit_table.room == room &&
                            unit_table.capacity == capacity && reset_capacity == capacity;
    if (unit_table.records == nullptr || unit_table.room != room) {
        release_unit_table();
        // The allocator's blocks are 16-byte aligned: a line more lets the records start on a cache line,
        // so that each record's lines are the same ones (CUnit.h).
        unit_table.block =
            kovel_alloc(static_cast<uint32_t>(sizeof(CUnit) * static_cast<size_t>(room) + kCacheLine),
                        "CUnit.cpp", __LINE__, 0);
        const auto at      = reinterpret_cast<uintptr_t>(unit_table.block);
        unit_table.records = reinterpret_cast<CUnit*>((at + kCacheLine - 1) & ~uintptr_t{kCacheLine - 1});
        unit_table.room    = room;
        // A large game's walks read the records in the lists' order, from all over a table far larger than
        // the caches: on small pages nearly every record's first touch also missed the address cache.
        plat::prefer_large_pages(unit_table.records, sizeof(CUnit) * static_cast<size_t>(room));
    }
    CUnit* const base    = unit_table.records + 1;  // the free list's records, linked by the reset rule
    auto         set_one = [base, capacity](int32_t j) {
        CUnit& u = base[j];
        std::memset(static_cast<void*>(&u), 0, sizeof(CUnit));
        u.prev = const_cast<CUnit*>(reset_link_prev<CUnit>(base, capacity, j));
        u.next = const_cast<CUnit*>(reset_link_next<CUnit>(base, capacity, j));
    };
    if (same_table) {
        if (unit_table.outer_written) {
            std::memset(static_cast<void*>(unit_table.records), 0, sizeof(CUnit));
            std::memset(static_cast<void*>(base + capacity), 0,
                        sizeof(CUnit) * static_cast<size_t>(room - 1 - capacity));
        }
        set_outside_span(capacity, unit_table.untouched, set_one);
    } else {
        std::memset(static_cast<void*>(unit_table.records), 0, sizeof(CUnit) * static_cast<size_t>(room));
        set_outside_span(capacity, UntouchedSpan{}, set_one);
    }
    reset_capacity = capacity;
    invalidate_unit_reference_index();
    unit_table.capacity      = capacity;
    unit_table.id_shift      = engine_capacities.unit_id_shift;
    unit_table.units_in_use  = 0;
    unit_table.free_list     = {&base[0], &base[capacity > 1 ? 1 : 0]};
    unit_table.visible_list  = {};
    unit_table.hidden_list   = {};
    unit_table.dead_list     = {};
    unit_table.revealer_list = {};
    std::memset(unit_table.player_heads, 0, sizeof unit_table.player_heads);
    std::memset(extended_player_unit_heads(), 0, sizeof extended_heads);
    unit_table.untouched     = {1, capacity};
    unit_table.outer_written = false;
}

bool unit_as_reset(int32_t index) {
    const int32_t capacity = unit_table.capacity;
    if (unit_table.records == nullptr || index < 2 || index > capacity) {
        return false;
    }
    const CUnit* const base = unit_table.records + 1;
    const int32_t      j    = index - 1;
    CUnit              fresh;
    std::memset(static_cast<void*>(&fresh), 0, sizeof fresh);
    fresh.prev = const_cast<CUnit*>(reset_link_prev<CUnit>(base, capacity, j));
    fresh.next = const_cast<CUnit*>(reset_link_next<CUnit>(base, capacity, j));
    return std::memcmp(static_cast<const void*>(&base[j]), static_cast<const void*>(&fresh), sizeof fresh) ==
           0;
}

void find_untouched_units() {
    unit_table.untouched =
        find_untouched_span(unit_table.capacity, [](int32_t j) { return unit_as_reset(j + 1); });
    // Past the capacity nothing is compared: a load writes none there, and the next reset sets them only if
    // something did.
}

void release_unit_table() {
    release_unit_reference_index();
    if (unit_table.block != nullptr) {
        kovel_free(unit_table.block, "CUnit.cpp", __LINE__, 0);
    }
    unit_table.records  = nullptr;
    unit_table.block    = nullptr;
    unit_table.room     = 0;
    unit_table.capacity = 0;
    // Every list links records of the freed block: a step or a query after the release must find them
    // empty, not walk freed memory.
    unit_table.units_in_use  = 0;
    unit_table.free_list     = {};
    unit_table.visible_list  = {};
    unit_table.hidden_list   = {};
    unit_table.dead_list     = {};
    unit_table.revealer_list = {};
    std::memset(unit_table.player_heads, 0, sizeof unit_table.player_heads);
    std::memset(extended_player_unit_heads(), 0, sizeof extended_heads);
}

CUnit* unit_table_base() {
    return unit_table.records != nullptr ? &unit_table.records[1] : nullptr;
}

CUnit* unit_by_index(uint32_t index) {
    if (index == 0 || unit_table.records == nullptr || index > static_cast<uint32_t>(unit_table.capacity)) {
        return nullptr;
    }
    // The caller may write the record, a free one too (a load, a script, a test's set-up): it no longer
    // counts as the reset left it.
    note_unit_written(&unit_table.records[index]);
    return &unit_table.records[index];
}

//======================================================================================================
// lists
//======================================================================================================
CUnit* first_visible_unit() {
    return unit_table.visible_list.head;
}
CUnit* last_visible_unit() {
    return unit_table.visible_list.tail;
}
CUnit* first_hidden_unit() {
    return unit_table.hidden_list.head;
}
CUnit* last_hidden_unit() {
    return unit_table.hidden_list.tail;
}
CUnit* first_dead_unit() {
    return unit_table.dead_list.head;
}
CUnit* last_dead_unit() {
    return unit_table.dead_list.tail;
}
CUnit* first_revealer_unit() {
    return unit_table.revealer_list.head;
}
CUnit* last_revealer_unit() {
    return unit_table.revealer_list.tail;
}

CUnit** extended_player_unit_heads() {
    // The state check may reach the table from another thread while the game first asks for it.
    extended_heads_once.run([] { register_state_region(extended_heads, sizeof extended_heads); });
    return extended_heads;
}

CUnit** player_unit_head_slot(int player) {
    if (player >= 0 && player < kClassicPlayerSlots) {
        return &unit_table.player_heads[player];
    }
    if (extended_players_enabled && player >= kClassicPlayerSlots && player < kMaxPlayerSlots) {
        return &extended_player_unit_heads()[player - kClassicPlayerSlots];
    }
    return nullptr;
}

CUnit* first_player_unit(int player) {
    CUnit** slot = player_unit_head_slot(player);
    return slot != nullptr ? *slot : nullptr;
}

CUnit* player_unit_head(uint8_t player) {
    return first_player_unit(player);
}

void link_visible_unit(CUnit* unit) {
    list_link_behind_head(unit_table.visible_list, unit);
}
void unlink_visible_unit(CUnit* unit) {
    list_unlink(unit_table.visible_list, unit);
}
void link_hidden_unit(CUnit* unit) {
    list_link_behind_head(unit_table.hidden_list, unit);
}
void unlink_hidden_unit(CUnit* unit) {
    list_unlink(unit_table.hidden_list, unit);
}

void link_player_unit(CUnit* unit) {
    CUnit** head = player_unit_head_slot(unit->owner);
    if (head == nullptr) {
        return;
    }
    unit->player_prev = nullptr;
    unit->player_next = *head;
    if (*head != nullptr) {
        (*head)->player_prev = unit;
    }
    *head = unit;
}

void unlink_player_unit(CUnit* unit) {
    CUnit** head = player_unit_head_slot(unit->owner);
    if (unit->player_prev != nullptr) {
        unit->player_prev->player_next = unit->player_next;
    } else if (head != nullptr && *head == unit) {
        *head = unit->player_next;
    }
    if (unit->player_next != nullptr) {
        unit->player_next->player_prev = unit->player_prev;
    }
    unit->player_prev = nullptr;
    unit->player_next = nullptr;
}

int32_t count_units_in_use() {
    int32_t free_count = 0;
    for (const CUnit* u = unit_table.free_list.head; u != nullptr; u = u->next) {
        ++free_count;
    }
    unit_table.units_in_use = unit_table.capacity - free_count;
    return unit_table.units_in_use;
}

bool unit_is_dead(const CUnit* unit) {
    return unit->sprite == nullptr || (unit->order_id == 0 && unit->order_state == 1);
}

bool unit_is_dying(const CUnit* unit) {
    return unit->sprite == nullptr || unit->order_id == 0;
}

bool unit_can_act(const CUnit* unit) {
    return (unit->status & kUnitDisabled) == 0 && unit->lock_timer == 0 && unit->freeze_timer == 0 &&
           unit->stun_timer == 0;
}

//======================================================================================================
// ids
//======================================================================================================
namespace {
thread_local const uint8_t* generation_copy = nullptr;
}  // namespace

void set_unit_generation_copy(const uint8_t* generations) {
    generation_copy = generations;
}

const uint8_t* unit_generation_copy() {
    return generation_copy;
}

UnitId unit_record_id(const CUnit* unit) {
    return unit_id_of_record(unit, generation_copy);
}

CUnit* unit_from_id(UnitId id) {
    CUnit* unit = unit_slot_from_id(id);
    if (unit == nullptr || unit_is_dead(unit)) {
        return nullptr;
    }
    if (!unit_id_names_generation(id, unit->generation, static_cast<uint32_t>(unit_table.id_shift))) {
        return nullptr;
    }
    return unit;
}

CUnit* unit_slot_from_id(UnitId id) {
    if (unit_table.records == nullptr) {
        return nullptr;
    }
    const uint32_t index = unit_id_slot_index(id, static_cast<uint32_t>(unit_table.capacity),
                                              static_cast<uint32_t>(unit_table.id_shift));
    if (index == 0) {
        return nullptr;
    }
    return &unit_table.records[index];
}

CFlingy* unit_flingy(CUnit* unit) {
    return reinterpret_cast<CFlingy*>(unit);
}

CUnit* unit_subunit(const CUnit* unit) {
    return unit != nullptr ? unit->subunit : nullptr;
}

bool game_is_extended() {
    return extended_players_enabled || map_size.width_tiles > 256 || map_size.height_tiles > 256;
}

namespace {

// Game state outside the engine's data image: rewinds copy it with the rest.
[[maybe_unused]] const bool kept_as_game_state = register_state_region(&unit_table, sizeof unit_table);

}  // namespace

void set_active_unit(CUnit* unit) {
    active_unit                  = unit;
    iscript_context.unit         = unit;
    iscript_context.order_signal = unit != nullptr ? &unit->order_signal : nullptr;
}
