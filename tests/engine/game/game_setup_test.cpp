// The game settings record's zero fields and the force queries over the player slots.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/base/local_player.h"
#include "engine/base/player_slot.h"
#include "engine/game/game_setup.h"
#include "engine/net/net_slots.h"
#include "engine/world/map_state.h"

namespace {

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

TEST_F(ForceSlots, OpenSlotsOfAForceAreFoundInOrderAndCyclically) {
    // Force 1: slots 1 (open human), 3 (human in), 6 (open human); force 2: slot 4 open, slot 5 a set-up
    // computer; force 3 has nobody open.
    seat({{2, 1}, {6, 1}, {6, 3}, {2, 1}, {6, 2}, {5, 2}, {6, 1}, {8, 3}});
    struct Case {
        int force, after, next;
    };
    for (const Case c : {Case{1, 7, 1}, Case{1, 1, 6}, Case{1, 6, 1}, Case{1, 3, 6}, Case{2, 0, 4},
                         Case{2, 4, 4}, Case{4, 0, 8}, Case{0, 0, 8}}) {
        EXPECT_EQ(next_open_slot_of_force(c.force, c.after), c.next) << c.force << " after " << c.after;
    }
    EXPECT_EQ(first_open_slot_of_force(1), 1);
    EXPECT_EQ(first_open_slot_of_force(2), 4);
    EXPECT_EQ(first_open_slot_of_force(3), 2);
    EXPECT_EQ(first_open_slot_of_force(4), 8);
    EXPECT_FALSE(force_is_full(1));
    EXPECT_TRUE(force_is_full(2)) << "a set-up computer holds one of its slots";
    EXPECT_FALSE(force_is_full(3)) << "a closed slot is no computer";
}

TEST_F(ForceSlots, TheFreeMapSlotIsInTheForceWithMostOpenSlots) {
    struct Case {
        const char*           what;
        std::vector<SlotPlan> plan;
        int                   slot;
    };
    const Case cases[] = {
        {"force 2 has two open slots", {{6, 1}, {2, 2}, {6, 2}, {6, 2}, {6, 3}}, 2},
        {"a tie goes to the first force", {{2, 1}, {6, 3}, {6, 2}, {2, 4}}, 2},
        {"open computers do not count", {{5, 1}, {5, 1}, {6, 4}}, 2},
        {"nobody open", {{2, 1}, {5, 2}, {8, 3}}, 8},
        {"an open slot without a force", {{6, 0}}, 8},
    };
    for (const Case& c : cases) {
        seat(c.plan);
        EXPECT_EQ(first_free_map_slot(), c.slot) << c.what;
    }
}

TEST(GameSettingsRecord, ZeroFieldsTakeTheRunningGamesValuesAndSetOnesStay) {
    const GameSettings saved_settings = game_settings;
    const MapSize      saved_size     = map_size;
    const int32_t      saved_tileset  = map_tileset_index;
    set_map_size(96, 128);
    map_tileset_index = 4;

    game_settings                  = {};
    game_settings.game_template[0] = 9;
    game_settings.game_template[1] = 3;
    game_settings.game_template[2] = 5;
    game_settings.game_template[3] = 0;
    fill_game_settings_zero_fields();
    EXPECT_EQ(game_settings.map_width, 96);
    EXPECT_EQ(game_settings.map_height, 128);
    EXPECT_EQ(game_settings.tileset, 4);
    EXPECT_EQ(game_settings.game_type, 9);
    EXPECT_EQ(game_settings.sub_type, 3);
    EXPECT_EQ(game_settings.sub_value, 5);

    // A replay's or a network game's record already holds its values: nothing is overwritten.
    game_settings                  = {};
    game_settings.map_width        = 64;
    game_settings.map_height       = 32;
    game_settings.tileset          = 2;
    game_settings.game_type        = 2;
    game_settings.sub_type         = 1;
    game_settings.sub_value        = 7;
    game_settings.game_template[0] = 10;
    fill_game_settings_zero_fields();
    EXPECT_EQ(game_settings.map_width, 64);
    EXPECT_EQ(game_settings.map_height, 32);
    EXPECT_EQ(game_settings.tileset, 2);
    EXPECT_EQ(game_settings.game_type, 2);
    EXPECT_EQ(game_settings.sub_type, 1);
    EXPECT_EQ(game_settings.sub_value, 7);

    game_settings     = saved_settings;
    map_size          = saved_size;
    map_tileset_index = saved_tileset;
}

}  // namespace

TEST_F(ForceSlots, TheLocalPlayersIdsComeFromItsSeatAndASeatlessWatcherReadsNoSlot) {
    const int32_t slot   = local_player_slot;
    const bool    replay = replay_playing, restoring = saved_game_restoring;
    const uint8_t race  = local_race;
    const int32_t check = victory_check_kind;
    replay_playing = saved_game_restoring = false;
    seat({{2, 0}, {2, 0}, {1, 1}});
    player_slots[2].race = 2;
    struct Case {
        int32_t  slot;
        uint8_t  race;
        uint32_t mask;
    };
    // Slot -1 is a network game's watcher; 12 lies past the classic table while extended players are off.
    for (const Case& c : {Case{2, 2, 1u << 2}, Case{-1, 1, 0}, Case{12, 1, 0}}) {
        SCOPED_TRACE(c.slot);
        local_player_slot = c.slot;
        set_local_player_ids();
        EXPECT_EQ(local_race, c.race);
        EXPECT_EQ(local_player_mask, c.mask);
        EXPECT_EQ(local_seat, c.slot);
    }
    local_player_slot    = slot;
    replay_playing       = replay;
    saved_game_restoring = restoring;
    local_race           = race;
    victory_check_kind   = check;
}
