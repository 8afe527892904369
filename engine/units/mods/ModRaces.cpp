/*
 * Hands mod races to the slots of a game being set up, then applies what follows from them to the
 * availability, tech and upgrade tables. assign_mod_races must run before
 * remove_race_without_units, which reads the slot races it wrote. reset_mod_tech_state depends on
 * the mod tables alone and treats the game's slots alike.
 */
#include "units/mods/ModRaces.h"

#include <string>

#include "base/local_player.h"
#include "base/player_slot.h"
#include "port/base/port_rules.h"
#include "port/data/port_moddata.h"
#include "port/data/port_modraces.h"
#include "port/svc/svc_modes.h"
#include "units/record/PlayerTables.h"
#include "units/record/UnitsDat.h"
#include "units/tech/TechState.h"
#include "world/map_state.h"

namespace {

constexpr int kSetUpRows = 8;

// A slot without a record yields -1.
int classic_race_of_slot(int slot) {
    const PlayerSlot* s = get_player_slot(player_slots, slot);
    return s != nullptr ? s->race : -1;
}

bool is_computer_slot(int slot) {
    const PlayerSlot* s = get_player_slot(player_slots, slot);
    return s != nullptr && (s->type == kSlotComputerGame || s->type == kSlotComputer);
}

int game_slots() {
    return extended_players_enabled ? kMaxPlayerSlots : kClassicPlayerSlots;
}

void give_race(int slot, int race) {
    set_slot_mod_race(slot, race);
    mod_note("slot " + std::to_string(slot) + " is a computer of " + mod_race_name(race));
}

// Race numbers start at 1; 0 stands for no mod race.
bool names_race(int race) {
    return race >= 1 && race <= mod_race_count();
}

}  // namespace

void assign_mod_races(bool team_game) {
    clear_slot_mod_races();
    const int local = local_mod_race_choice();
    int       rows[kSetUpRows];
    for (int row = 0; row < kSetUpRows; ++row) {
        // The choices are copied because the loops below cross them off by writing 0.
        rows[row] = computer_mod_race_choice(row);
    }
    if (mod_rules_on != 0 && mod_race_count() > 0) {
        if (replay_playing || saved_game_restoring) {
            for (int slot = 0; slot < game_slots(); ++slot) {
                const int race = pending_slot_race(slot);
                // A carried number that names no loaded race becomes 0 instead of being stored.
                set_slot_mod_race(slot, names_race(race) ? race : 0);
            }
        } else {
            const int me = local_player_slot;
            // The local choice holds only if the slot's classic race is the one the mod race is
            // based on.
            if (names_race(local) && me >= 0 && me < game_slots() &&
                classic_race_of_slot(me) == mod_race_base(local)) {
                set_slot_mod_race(me, local);
            }
            for (int slot = 0; slot < game_slots(); ++slot) {
                const int row = player_colour_row(slot, team_game);
                if (row >= 0 && row < kSetUpRows && names_race(rows[row]) &&
                    mod_race_base(rows[row]) == classic_race_of_slot(slot)) {
                    give_race(slot, rows[row]);
                    // Marks the choice as placed, so the next loop skips it. A choice whose base
                    // did not match its slot's race stays and gets a second chance there.
                    rows[row] = 0;
                }
            }
            for (int row = 0; row < kSetUpRows; ++row) {
                if (!names_race(rows[row])) {
                    continue;
                }
                // A leftover choice goes to the first computer slot of the matching classic race
                // that still has no mod race; the break keeps it to one slot. Without such a slot
                // the choice is dropped.
                for (int slot = 0; slot < game_slots(); ++slot) {
                    if (is_computer_slot(slot) && classic_race_of_slot(slot) == mod_race_base(rows[row]) &&
                        player_mod_race(slot) == 0) {
                        give_race(slot, rows[row]);
                        break;
                    }
                }
            }
        }
    }
    // Runs on every path, even with the rules off, so that pending races cannot reach a later
    // game.
    clear_pending_slot_races();
}

void remove_race_without_units() {
    for (int slot = 0; slot < game_slots(); ++slot) {
        const PortModRace* race = mod_race_at(player_mod_race(slot));
        if (race == nullptr) {
            continue;
        }
        for (const int32_t type : race->without) {
            // The availability tables have columns for classic types only, so other numbers are
            // passed over.
            if (type < 0 || type >= kClassicUnitTypes) {
                continue;
            }
            if (slot < kClassicPlayerSlots) {
                unit_availability[slot][type] = 0;
            } else {
                // One flat array with a row per extended slot: the second extended slot and type 5
                // give index kClassicUnitTypes + 5.
                extended_unit_availability_table()[(slot - kClassicPlayerSlots) * kClassicUnitTypes + type] =
                    0;
            }
        }
    }
}

void reset_mod_tech_state() {
    if (mod_rules_on == 0) {
        return;
    }
    const PortModTables& store = mod_tables();
    const int            slots = extended_players_enabled ? kMaxPlayerSlots : kClassicPlayerSlots;
    for (const PortModRow& row : store.tables[kModTechs].new_rows) {
        // A tech without a requirements entry keeps its present state.
        if (store.requirements.new_rows[kModTechRequires].count(row.id) == 0) {
            continue;
        }
        for (int player = 0; player < slots; ++player) {
            set_tech_available(player, row.id, 1);
            set_tech_researched(player, row.id, 0);
        }
    }
    const int max = mod_column_by_key(kModUpgrades, "max_level");
    for (const PortModRow& row : store.tables[kModUpgrades].new_rows) {
        // If the max_level column does not exist, the maximum is 0 and the upgrade cannot be
        // raised above its starting level.
        const uint8_t level = max >= 0 ? mod_row_column(kModUpgrades, row, max)[0] : 0;
        for (int player = 0; player < slots; ++player) {
            set_upgrade_level(player, row.id, 0);
            set_upgrade_max(player, row.id, level);
        }
    }
}
