/*
 * Sums up one player slot as 33 words, reading the game's tables without changing them. The first
 * 32 words are plain values, four for resources and then the score rows, and the last is a hash
 * folded from unit counts, techs and upgrades in a fixed order. Slots below 12 and the extended
 * ones live in different tables, which the helpers hide from the main routine.
 */
#include "port/replay/port_player_digest.h"

#include <cstring>

#include "engine/base/player_slot.h"
#include "engine/sprites/unit_links.h"
#include "engine/units/record/PlayerTables.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/units/tech/TechState.h"
#include "port/svc/svc_modes.h"

namespace {

constexpr uint64_t kMix             = 0xFF51AFD7ED558CCDull;
constexpr uint64_t kStart           = 0x9E3779B97F4A7C15ull;
constexpr int      kTechs           = 44;
constexpr int      kUpgrades        = 61;
constexpr int      kExtendedColumns = kMaxPlayerSlots - kClassicPlayerSlots;  // 53

// Each value is mixed into the state left by the ones before it, so the order of the calls is part
// of the result. A zero also moves the state on, which is why absent entries are still stepped.
void step(uint64_t& h, uint64_t v) {
    h = (h ^ v) * kMix;
    h ^= h >> 32;
}

// A row of a 12-slot table, or of its 53-column extension for slots 12 and up (a table never made reads 0).
uint32_t row_value(const uint32_t* classic, const uint32_t* extension, int row, int slot) {
    if (slot < kClassicPlayerSlots) {
        return classic[static_cast<size_t>(row) * kClassicPlayerSlots + slot];
    }
    return extension != nullptr
               ? extension[static_cast<size_t>(row) * kExtendedColumns + slot - kClassicPlayerSlots]
               : 0;
}

// The entry routine finds the slot's cell, and a null answer reads as 0.
uint32_t resource(int32_t* classic, int32_t* (*entry)(int32_t*, int), int slot) {
    const int32_t* e = entry(classic, slot);
    return e != nullptr ? static_cast<uint32_t>(*e) : 0;
}

}  // namespace

void get_player_digest(int slot, uint32_t out[kPlayerDigestWords]) {
    // Cleared before the range test, so a refused slot returns zeros and not the caller's old
    // contents.
    std::memset(out, 0, kPlayerDigestWords * sizeof(uint32_t));
    const int slots = extended_players_enabled ? kMaxPlayerSlots : kClassicPlayerSlots;
    if (slot < 0 || slot >= slots) {
        return;
    }
    out[0] = resource(player_minerals, player_minerals_entry, slot);
    out[1] = resource(player_gas, player_gas_entry, slot);
    out[2] = resource(player_minerals_total, player_minerals_total_entry, slot);
    out[3] = resource(player_gas_total, player_gas_total_entry, slot);
    // The 28 rows fill words 4 to 31, which leaves word 32 for the hash.
    for (int row = 0; row < kScoreRows; ++row) {
        out[4 + row] = row_value(&player_score_rows[0][0], extended_score_table(), row, slot);
    }
    uint64_t        h     = kStart;
    const int32_t   types = unit_type_count();
    const uint32_t* mod   = mod_unit_count_table();
    for (int t = 0; t < 4; ++t) {
        for (int j = 0; j < kClassicUnitTypes; ++j) {
            step(h, row_value(&player_unit_counts[0][0], extended_unit_count_table(),
                              t * kClassicUnitTypes + j, slot));
        }
        // Every mod type takes a step, owned or not: a game with mod types never digests as one without.
        for (int j = kFirstModUnitType; j < types; ++j) {
            // The mod table keeps all 65 slots in one row, so it needs no split at slot 12. A
            // missing table steps zeros.
            step(h, mod != nullptr ? mod[(static_cast<size_t>(t) * kModUnitTypes + (j - kFirstModUnitType)) *
                                             kMaxPlayerSlots +
                                         slot]
                                   : 0);
        }
    }
    for (int k = 0; k < kTechs; ++k) {
        // Both facts share one step: researched 1 and available 1 give 257. The shift binds
        // tighter than the or.
        step(h, static_cast<uint64_t>(get_tech_researched(slot, k)) << 8 | get_tech_available(slot, k));
    }
    for (int k = 0; k < kUpgrades; ++k) {
        // Packed the same way: a maximum of 3 at level 2 gives 3 * 256 + 2 = 770.
        step(h, static_cast<uint64_t>(get_upgrade_max(slot, k)) << 8 | get_upgrade_level(slot, k));
    }
    out[32] = static_cast<uint32_t>(h ^ (h >> 32));
}
