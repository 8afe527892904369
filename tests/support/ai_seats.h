// The seats of the computer-player tests: which classic slots play, as what, and everyone at war.
#pragma once

#include <cstring>
#include <initializer_list>
#include <utility>

#include "engine/base/player_slot.h"
#include "engine/net/net_slots.h"
#include "engine/units/record/PlayerTables.h"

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

// SeatTables: keeps the slot tables (classic and extended) and the alliances as a test found them.
class SeatTables {
public:
    SeatTables() {
        std::memcpy(slots_, player_slots, sizeof slots_);
        std::memcpy(extended_, extended_player_slots(), sizeof extended_);
        std::memcpy(alliances_, player_alliances, sizeof alliances_);
    }
    ~SeatTables() {
        std::memcpy(player_slots, slots_, sizeof slots_);
        std::memcpy(extended_player_slots(), extended_, sizeof extended_);
        std::memcpy(player_alliances, alliances_, sizeof alliances_);
    }
    SeatTables(const SeatTables&)            = delete;
    SeatTables& operator=(const SeatTables&) = delete;

private:
    PlayerSlot slots_[kClassicPlayerSlots];
    PlayerSlot extended_[kMaxPlayerSlots - kClassicPlayerSlots];
    uint8_t    alliances_[kClassicPlayerSlots][kClassicPlayerSlots];
};

}  // namespace test_support
