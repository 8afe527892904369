// The game settings record's zero fields and the local player's seat.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/base/game_flags.h"
#include "engine/base/local_player.h"
#include "engine/base/player_slot.h"
#include "engine/game/game_setup.h"
#include "engine/net/net_slots.h"
#include "engine/units/core/CUnitSelect.h"
#include "engine/world/map_state.h"
#include "tests/engine/net/force_slots_fixture.h"

using net_test::ForceSlots;

namespace {

// Checks fill_game_settings_zero_fields both ways on the shared game_settings record: first with
// the checked fields at zero, then with them all set. The map's size and tileset stay as set at
// the top through both halves, so a wrong overwrite in the second half would show up as 96, 128 or
// 4.
TEST(GameSettingsRecord, ZeroFieldsTakeTheRunningGamesValuesAndSetOnesStay) {
    const GameSettings saved_settings = game_settings;
    const MapSize      saved_size     = map_size;
    const int32_t      saved_tileset  = map_tileset_index;
    // Width and height differ, so a fill that swapped them would fail.
    set_map_size(96, 128);
    map_tileset_index = 4;

    game_settings                  = {};
    // The first three template bytes are distinct, so each expectation below shows which byte its
    // field came from: 9 for game_type, 3 for sub_type, 5 for sub_value.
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
    // Differs from the game_type of 2 set above; a fill that ignored the set value would leave 10
    // there.
    game_settings.game_template[0] = 10;
    fill_game_settings_zero_fields();
    EXPECT_EQ(game_settings.map_width, 64);
    EXPECT_EQ(game_settings.map_height, 32);
    EXPECT_EQ(game_settings.tileset, 2);
    EXPECT_EQ(game_settings.game_type, 2);
    EXPECT_EQ(game_settings.sub_type, 1);
    EXPECT_EQ(game_settings.sub_value, 7);

    // EXPECT checks don't leave the test when they fail, so these restores still run. An ASSERT
    // above them could return early and leave the changed globals to later tests in the same
    // process.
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
    // Both flags are cleared so that the ids are worked out as for a fresh, live game.
    replay_playing = saved_game_restoring = false;
    seat({{2, 0}, {2, 0}, {1, 1}});
    // Slot 2 gets a race other than the 1 expected for a watcher, so the two outcomes can't be
    // confused.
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

// The selections learn the game's kind as the game starts, a restored game's included: only a network game
// whose template sets a team count is a team game, whose members on one force see each other's selections.
TEST_F(ForceSlots, TheSelectionsOfATeamGameAreSharedWithinAForceFromTheStart) {
    const GameSettings settings  = game_settings;
    const int32_t      slot      = local_player_slot;
    const bool         several   = multiplayer_game;
    const bool         replay    = replay_playing;
    const bool         restoring = saved_game_restoring;
    const bool         team_game = selections_team_game;
    const uint8_t      race      = local_race;
    const int32_t      check     = victory_check_kind;
    replay_playing               = false;
    // Slot 0 is local; slot 1 is a human of its force, slot 2 a human of another force.
    seat({{2, 1}, {2, 1}, {2, 2}});
    struct Case {
        bool    multiplayer;
        uint8_t team_count;
        bool    restoring;
        bool    team_game;
    };
    // The second row repeats the first with a restore under way and expects the same answer; the
    // last two each drop one condition, the team count or the network game.
    for (const Case& c : {Case{true, 2, false, true}, Case{true, 2, true, true}, Case{true, 0, false, false},
                          Case{false, 2, false, false}}) {
        // The count is widened to int because a uint8_t would be streamed as a character.
        SCOPED_TRACE(::testing::Message() << c.multiplayer << " " << int{c.team_count} << " " << c.restoring);
        game_settings                   = {};
        // The record was just zeroed, so this byte, the team count, is its only setting that
        // varies between rows.
        game_settings.game_template[16] = c.team_count;
        multiplayer_game                = c.multiplayer;
        saved_game_restoring            = c.restoring;
        // Starts at the opposite of the expected value, so the check passes only if
        // set_local_player_ids writes the flag.
        selections_team_game            = !c.team_game;
        local_player_slot               = 0;
        set_local_player_ids();
        EXPECT_EQ(selections_team_game, c.team_game);
        // Slot 1 is on the local force, so its answer follows the team flag, while slot 2 must
        // stay false even in the team rows.
        EXPECT_EQ(shares_selection_with_local(1), c.team_game);
        EXPECT_FALSE(shares_selection_with_local(2)) << "another force's selection stays its own";
        EXPECT_FALSE(shares_selection_with_local(0)) << "the local row is no other player's";
    }
    game_settings        = settings;
    local_player_slot    = slot;
    multiplayer_game     = several;
    replay_playing       = replay;
    saved_game_restoring = restoring;
    selections_team_game = team_game;
    local_race           = race;
    victory_check_kind   = check;
}
