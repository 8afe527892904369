#include "game/teams_left.h"

#include "ai/Teams.h"
#include "base/player_slot.h"
#include "port/svc/svc_modes.h"

namespace {

constexpr int kNeutralSlot = 11;

int slots_in_use() {
    return extended_players_enabled ? kMaxPlayerSlots : kClassicPlayerSlots;
}

// A slot the game has taken out keeps its own type (10, 11): only these two still play.
bool slot_still_plays(const PlayerSlot* slot) {
    return slot != nullptr && (slot->type == kSlotComputerGame || slot->type == kSlotHumanOccupied);
}

}  // namespace

bool game_counts_teams() {
    return team_count() != 0 || (rules_flags() & kRulesTeamPlanBit) != 0;
}

int count_teams_left(int* winner) {
    const bool teams     = game_counts_teams();
    const int  end       = slots_in_use();
    bool       seen[256] = {};
    int        count     = 0;
    int        first     = -1;
    for (int i = 0; i < end; ++i) {
        const PlayerSlot* slot = get_player_slot(player_slots, i);
        if (i == kNeutralSlot || !slot_still_plays(slot)) {
            continue;
        }
        if (first < 0) {
            first = i;
        }
        // A player of no team (force 0, which the team plan gives a teamless player) is a side of its own.
        if (!teams || slot->force == 0) {
            ++count;
        } else if (!seen[slot->force]) {
            seen[slot->force] = true;
            ++count;
        }
    }
    if (winner != nullptr) {
        *winner = count == 1 ? first : -1;
    }
    return count;
}
