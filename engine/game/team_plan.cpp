/*
 * Applies the set-up record's teams to the game in two steps. apply_team_setup writes each slot's
 * force, and apply_team_alliances later compares those forces pair by pair to fill the alliance
 * table and share vision, so the forces must be settled before it runs.
 */
#include "game/team_plan.h"

#include "base/local_player.h"
#include "base/player_slot.h"
#include "port/base/port_front_log.h"
#include "port/base/port_rules.h"
#include "port/data/port_players.h"
#include "port/data/port_team_plan.h"
#include "port/game/port_vision.h"
#include "units/record/PlayerTables.h"
#include "world/map_state.h"

namespace {

constexpr int kNeutralSlot = 11;
// One less than the entries, because entry 0 belongs to the human slots and row r reads entry r +
// 1.
constexpr int kMostRows    = kSetupEntries - 1;

int plan_slot_count() {
    return extended_players_enabled ? extended_slot_count() : kClassicPlayerSlots;
}

// Slots that play a side: not empty, not rescuable, not neutral.
bool plays_a_side(const PlayerSlot* slot) {
    return slot != nullptr && slot->type != kSlotInactive && slot->type != kSlotRescuable &&
           slot->type != kSlotNeutral;
}

}  // namespace

void apply_team_setup() {
    take_team_plan_flags();
    if (!team_plan_in_force()) {
        return;
    }
    const GameSetupExtras& record = game_setup_extras();
    const int              count  = plan_slot_count();
    for (int s = 0; s < count; ++s) {
        PlayerSlot* slot = get_player_slot(player_slots, s);
        if (slot == nullptr) {
            continue;
        }
        // Cleared first, so a slot that neither the human entry nor a row names ends up with no
        // team.
        slot->force = 0;
        if (slot->type == kSlotHumanOccupied) {
            slot->force = static_cast<uint8_t>(record.entries[0].team);
        }
    }
    // A negative key ends the rows. This pass runs after the human one, so a row that names a
    // human's slot overrides entry 0's team.
    for (int row = 0; row < kMostRows && setup_row_key(row) >= 0; ++row) {
        PlayerSlot* slot =
            setup_row_key(row) < count ? get_player_slot(player_slots, setup_row_key(row)) : nullptr;
        if (slot != nullptr) {
            slot->force = static_cast<uint8_t>(record.entries[row + 1].team);
        }
    }
    for (int s = 0; s < count; ++s) {
        const PlayerSlot* slot = get_player_slot(player_slots, s);
        if (slot != nullptr && slot->type != kSlotInactive) {
            front_log("teams: slot %d, type %d, team %d\n", s, slot->type, slot->force);
        }
    }
}

void apply_team_alliances() {
    // Done before the early return, so games that skip the alliances also have the flags cleared.
    clear_team_plan_flags();
    if (saved_game_restoring || (rules_flags() & kRulesTeamPlanBit) == 0) {
        return;
    }
    const int count = plan_slot_count();
    for (int i = 0; i < count; ++i) {
        const PlayerSlot* a = i != kNeutralSlot ? get_player_slot(player_slots, i) : nullptr;
        if (!plays_a_side(a)) {
            continue;
        }
        // Goes over ordered pairs: slots 2 and 5 are visited as (2, 5) and (5, 2), which sets both
        // directions.
        for (int j = 0; j < count; ++j) {
            const PlayerSlot* b = j != i && j != kNeutralSlot ? get_player_slot(player_slots, j) : nullptr;
            if (!plays_a_side(b)) {
                continue;
            }
            // Force 0 means no team, so two slots that both hold 0 are not allies.
            const bool allied            = a->force != 0 && a->force == b->force;
            *player_alliance_entry(i, j) = allied ? 2 : 0;
            if (allied) {
                set_shared_vision(i, j);
            }
        }
    }
}
