/*
 * Finds a slot's record in one of two tables: the caller's for slots 0 to 11, a private one for 12
 * to 64. The private table is registered as a state region when first asked for. Separately, a
 * flag for each of slots 0 to 7 can be marked, asked for, and copied out or put back as a block.
 */
#include "base/player_slot.h"

#include <cstdio>
#include <cstring>

#include "base/state_regions.h"
#include "platform/threads.h"

namespace {

constexpr int kExtendedSlots = kMaxPlayerSlots - kClassicPlayerSlots;

PlayerSlot     extended_table[kExtendedSlots] = {};
plat::InitOnce extended_once;

// Reports the first bad slot only, so a caller that repeats it cannot flood stderr.
void report_outside(int slot) {
    static bool reported = false;
    if (!reported) {
        reported = true;
        std::fprintf(stderr, "vantrell: player slot %d is outside the player table\n", slot);
    }
}

}  // namespace

PlayerSlot player_slots[kClassicPlayerSlots] = {};
uint8_t    kept_slot_types[8]                = {};
uint8_t    kept_slot_races[8]                = {};
int32_t    kept_local_slot                   = 0;

PlayerSlot* extended_player_slots() {
    // Two threads may ask at once (the state check and the game); the table is registered exactly once.
    extended_once.run([] { register_state_region(extended_table, sizeof extended_table); });
    return extended_table;
}

PlayerSlot* get_player_slot(PlayerSlot* table, int slot) {
    int limit = extended_players_enabled ? kMaxPlayerSlots : kClassicPlayerSlots;
    // A null table is refused for the extended slots too, though their records do not come from
    // it.
    if (table == nullptr || slot < 0 || slot >= limit) {
        report_outside(slot);
        return nullptr;
    }
    if (slot < kClassicPlayerSlots) {
        return &table[slot];
    }
    // Slot 12 is record 0 here and slot 64 is record 52.
    return &extended_player_slots()[slot - kClassicPlayerSlots];
}

namespace {

// Game state outside the engine's data image: rewinds copy it with the rest.
[[maybe_unused]] const bool kept_as_game_state = register_state_region(&player_slots, sizeof player_slots);

}  // namespace

namespace {

uint8_t race_choice[8] = {};

}  // namespace

void clear_slot_units_removed() {
    std::memset(race_choice, 0, sizeof race_choice);
}

void mark_slot_units_removed(int slot) {
    if (slot >= 0 && slot < 8) {
        race_choice[slot] = 1;
    }
}

bool slot_units_removed(int slot) {
    return slot >= 0 && slot < 8 && race_choice[slot] != 0;
}

// At most 8 bytes are written; a larger count leaves the rest of `out` as it was.
void copy_slot_units_removed(uint8_t* out, int count) {
    for (int n = 0; n < count && n < 8; ++n) {
        out[n] = race_choice[n];
    }
}

// Always reads 8 bytes, so the record must hold that many.
void set_slot_units_removed(const uint8_t* record) {
    std::memcpy(race_choice, record, sizeof race_choice);
}
