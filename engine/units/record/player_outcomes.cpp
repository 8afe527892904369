/*
 * Reads and clears the outcome byte of each player slot through a pointer the game must place
 * before these functions run.
 */
#include "units/record/player_outcomes.h"

#include <cstring>

#include "base/player_slot.h"
#include "port/data/port_players.h"
#include "units/record/CUnit.h"

// Constant-initialised: empty until the game places its state at start-up.
constinit PlayerOutcomeStore player_outcome_store;

uint8_t* player_outcome_entry(int slot) {
    if (slot < 0 || slot >= kMaxPlayerSlots) {
        return nullptr;
    }
    return &player_outcome_store.outcomes[slot];
}

bool player_no_longer_counts(int player) {
    // With extended players off, slots past the classic ones return false before their bytes are
    // read.
    const int slots = extended_players_enabled ? kMaxPlayerSlots : kClassicPlayerSlots;
    if (player < 0 || player >= slots || player == kNeutralPlayer) {
        return false;
    }
    const PlayerSlot* slot = get_player_slot(player_slots, player);
    if (slot == nullptr) {
        return false;
    }
    // These two slot types count as gone whatever their outcome byte says.
    if (slot->type == 10 || slot->type == 11) {
        return true;
    }
    const uint8_t outcome = player_outcome_store.outcomes[player];
    // A victory (3), held (4) or draw (5) leaves the player counting.
    return (slot->type == 1 || slot->type == 2) && (outcome == 1 || outcome == 2);
}

void clear_player_outcomes() {
    std::memset(player_outcome_store.outcomes, 0, kMaxPlayerSlots);
}
