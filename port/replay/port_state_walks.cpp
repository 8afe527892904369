#include "port/replay/port_state_walks.h"

#include <cstring>

#include "engine/map/Creep.h"
#include "engine/map/Gamemap.h"
#include "engine/svc/svc_map.h"
#include "engine/units/CUnit.h"
#include "engine/units/CUnitRefs.h"
#include "port/formats/port_formats.h"
#include "port/game/port_vision.h"
#include "port/replay/port_state_hash.h"
#include "port/svc/svc_modes.h"

namespace {

constexpr uint32_t kUnitSavedLayout = 4;
constexpr int32_t  kWalkChunk       = 512;
constexpr uint64_t kListSeparator   = 0xFFFFFFFFu;
constexpr uint64_t kLinkOutside     = 0xFFFFFFFEu;

// The local player's notice bytes inside the unit's saved form (its run from the order queue count on).
constexpr size_t kSavedCounterRun = 132;
static_assert(offsetof(CUnit, attack_notify_timer) - offsetof(CUnit, order_queue_count) ==
              135 - kSavedCounterRun);
static_assert(offsetof(CUnit, last_event_timer) - offsetof(CUnit, order_queue_count) ==
              138 - kSavedCounterRun);
static_assert(offsetof(CUnit, last_event_colour) - offsetof(CUnit, order_queue_count) ==
              139 - kSavedCounterRun);

// The 0-based slot of a unit record, or -1 when the pointer is not the start of a record of the table.
int64_t unit_slot(const CUnit* unit) {
    if (unit == nullptr || unit_table.records == nullptr || unit < unit_table.records + 1 ||
        unit > unit_table.records + unit_table.capacity) {
        return -1;
    }
    return (unit - unit_table.records) - 1;
}

thread_local std::vector<uint8_t> record_buffer;

// The listed units and the per-chunk word lists of the units walk, kept between hashes.
std::vector<uint8_t>               listed_units;
std::vector<std::vector<uint64_t>> unit_chunk_lists;

}  // namespace

int32_t state_walk_slots() {
    return extended_players_enabled ? kMaxPlayerSlots : kClassicPlayerSlots;
}

void mark_listed_units(std::vector<uint8_t>* listed, StateHasher* hasher) {
    const int32_t capacity = unit_table.capacity;
    listed->assign(static_cast<size_t>(capacity > 0 ? capacity : 0), 0);
    const CUnit* heads[4] = {first_visible_unit(), first_dead_unit(), first_hidden_unit(),
                             first_revealer_unit()};
    for (const CUnit* head : heads) {
        if (hasher != nullptr) {
            hasher_feed(hasher, kListSeparator);
        }
        // A list can never hold more units than the table, so a damaged loop ends too.
        int64_t steps = 0;
        for (const CUnit* u = head; u != nullptr && steps <= capacity; u = u->next, ++steps) {
            const int64_t s = unit_slot(u);
            if (s < 0) {
                // The classic walk fed the address's distance here; an address differs between processes.
                if (hasher != nullptr) {
                    hasher_feed(hasher, kLinkOutside);
                }
                break;
            }
            if (hasher != nullptr) {
                hasher_feed(hasher, static_cast<uint64_t>(s));
            }
            (*listed)[static_cast<size_t>(s)] = 1;
            const int64_t sub                 = unit_slot(u->subunit);
            if (sub >= 0) {
                (*listed)[static_cast<size_t>(sub)] = 1;
            }
        }
    }
}

void hash_unit_record(StateHasher* hasher, const CUnit* unit) {
    const uint32_t saved  = saved_record_size(kUnitSavedLayout);
    const uint32_t extras = record_extras_size(kUnitSavedLayout);
    record_buffer.assign(saved + extras, 0);
    const SavedUnit form = unit_refs_to_saved(unit, true);
    uint8_t*        end  = pack_saved_record(kUnitSavedLayout, &form, record_buffer.data());
    write_record_extras(kUnitSavedLayout, &form, 1, end, record_buffer.data() + record_buffer.size());
    record_buffer[135] = 0;
    record_buffer[138] = 0;
    record_buffer[139] = 0;
    hasher_feed_bytes(hasher, record_buffer.data(), record_buffer.size());
}

void hash_units_domain(StateHasher* hasher) {
    // A layout nobody defined would hash every unit as zeros: the walk stops instead.
    if (!define_unit_layouts()) {
        return;
    }
    mark_listed_units(&listed_units, hasher);
    hash_in_chunks(
        hasher, static_cast<int32_t>(listed_units.size()), kWalkChunk, &unit_chunk_lists,
        [](StateHasher* h, int32_t first, int32_t end, void*) {
            for (int32_t s = first; s < end; ++s) {
                if (listed_units[static_cast<size_t>(s)] != 0) {
                    hasher_feed(h, static_cast<uint64_t>(s));
                    hash_unit_record(h, &unit_table.records[s + 1]);
                }
            }
        },
        nullptr);
    for (int32_t p = 0; p < state_walk_slots(); ++p) {
        const int64_t s = unit_slot(first_player_unit(p));
        hasher_feed(hasher, s >= 0 ? static_cast<uint64_t>(s) : kListSeparator);
    }
}

void hash_fog_cells(StateHasher* hasher, const void* grid, size_t tiles) {
    const int32_t words = (state_walk_slots() + 63) / 64;
    if (words == 2) {
        hasher_feed_bytes(hasher, grid, tiles * 16);
        return;
    }
    hasher_feed(hasher, static_cast<uint64_t>(words) * tiles * 8);
    hasher_feed_cells(hasher, static_cast<size_t>(words) * tiles, grid, words);
}

void hash_map_domain(StateHasher* hasher) {
    const size_t tiles = static_cast<size_t>(map_size.width_tiles) * map_size.height_tiles;
    const size_t flags = tiles < map_tile_flags.size() ? tiles : map_tile_flags.size();
    hasher_feed_tile_flags(hasher, flags, map_tile_flags.data());
    const size_t ids = tiles < map_tile_grid.size() ? tiles : map_tile_grid.size();
    hasher_feed_bytes(hasher, map_tile_grid.data(), ids * 2);
    size_t          creep_bytes = 0;
    const uint16_t* creep       = get_creep_tile_grid(&creep_bytes);
    if (creep == nullptr) {
        hasher_feed(hasher, 0);
    } else {
        hasher_feed_bytes(hasher, creep, creep_bytes);
    }
    if (!extended_players_enabled) {
        return;
    }
    if (const VisionMask128* fog = extended_fog_grid(); fog != nullptr) {
        hash_fog_cells(hasher, fog, tiles);
    }
    if (const VisionMask128* unexplored = extended_unexplored_grid(); unexplored != nullptr) {
        hash_fog_cells(hasher, unexplored, tiles);
    }
    const int32_t slots = state_walk_slots();
    const int32_t words = (slots + 63) / 64;
    if (slots > 32) {
        for (int32_t s = 1; s <= unit_table.capacity; ++s) {
            const CUnit*        u        = &unit_table.records[s];
            const VisionMask128 cells[3] = {get_unit_parasite_ext(u), get_unit_blind_mask(u),
                                            get_unit_visibility_mask(u)};
            hasher_feed(hasher, static_cast<uint64_t>(24 * words));
            hasher_feed_cells(hasher, static_cast<size_t>(3 * words), cells, words);
        }
        for (int32_t p = 0; p < slots; ++p) {
            const VisionMask128 mask = get_shared_vision_mask(p);
            hasher_feed(hasher, static_cast<uint64_t>(8 * words));
            hasher_feed_cells(hasher, static_cast<size_t>(words), &mask, words);
        }
    } else {
        for (int32_t s = 1; s <= unit_table.capacity; ++s) {
            const CUnit* u = &unit_table.records[s];
            hasher_feed(hasher,
                        (get_unit_blind_mask(u).low << 32) | (get_unit_parasite_ext(u).low & 0xFFFFFFFFu));
        }
    }
}
