// The seats of the computer-player tests: which classic slots play, as what, and everyone at war.
#pragma once

#include <initializer_list>
#include <utility>

#include "engine/base/player_slot.h"
#include "engine/net/net_slots.h"
#include "engine/units/PlayerTables.h"

namespace test_support {

// seat_players: every classic slot closed and an enemy of every other, then each (slot, slot type) of the
// list opened as that type.
inline void seat_players(std::initializer_list<std::pair<int, int>> seats) {
    for (int s = 0; s < kClassicPlayerSlots; ++s) {
        player_slots[s].type = kSlotInactive;
        for (int t = 0; t < kClassicPlayerSlots; ++t) {
            player_alliances[s][t] = s == t ? 1 : 0;
        }
    }
    for (const auto& [slot, type] : seats) {
        player_slots[slot].type = static_cast<uint8_t>(type);
    }
}

}  // namespace test_support
