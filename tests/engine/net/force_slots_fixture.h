// The player slots 0..7 seated as (type, force) pairs for the force queries of the game's description and
// the local player's seat, the whole table put back after each test.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/base/player_slot.h"

namespace net_test {

// Slots 0..7 as (type, force) pairs; the others are left empty.
struct SlotPlan {
    uint8_t type;
    uint8_t force;
};

class ForceSlots : public ::testing::Test {
protected:
    void        SetUp() override { std::memcpy(saved_, player_slots, sizeof saved_); }
    void        TearDown() override { std::memcpy(player_slots, saved_, sizeof saved_); }
    static void seat(const std::vector<SlotPlan>& plan) {
        std::memset(player_slots, 0, sizeof player_slots);
        for (size_t s = 0; s < plan.size(); ++s) {
            player_slots[s].type  = plan[s].type;
            player_slots[s].force = plan[s].force;
        }
    }
    PlayerSlot saved_[kClassicPlayerSlots];
};

}  // namespace net_test
