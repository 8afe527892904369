/*
 * Runs the game operations against a live unit scene: spawning, ordering and removing units, and
 * setting a player's outcome. Units are named by index, so a test spawns or places them, looks
 * them up through script_unit_by_index and reads their state back from the unit records. Two
 * globals, multiplayer_game and replay_playing, decide whether the ordinary operations act or
 * refuse, while spawn_units_in_frame ignores both.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/local_player.h"
#include "engine/game/game_ops.h"
#include "engine/game/victory.h"
#include "engine/units/core/CUnitInit.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/record/UnitsDat.h"
#include "engine/world/map_state.h"
#include "port/svc/svc_modes.h"
#include "tests/support/trigger_scene.h"

namespace {

using namespace trigger_scene;
using namespace unit_scene;
using production_scene::put;

class GameOps : public TriggerScene {
protected:
    // These flags are globals, and a network or replay flag left set would make later operations
    // refuse. Clearing them here also covers a test that an ASSERT ended before its own reset.
    void TearDown() override {
        multiplayer_game         = false;
        replay_playing           = false;
        extended_players_enabled = false;
        TriggerScene::TearDown();
    }
    // Walks the player's linked list and leaves out dying units, so a removed unit stops counting
    // at once, even if its record is still linked.
    static int living(int type, int player) {
        int n = 0;
        for (CUnit* u = first_player_unit(player); u != nullptr; u = u->player_next) {
            n += u->unit_type == type && !unit_is_dying(u);
        }
        return n;
    }
    // Pixel 640, the start of tile 20 at 32 pixels a tile; the tests use it for both x and y.
    static int32_t centre() { return 20 * 32; }
};

TEST_F(GameOps, SpawningChecksItsArgumentsAndReportsTheNewUnits) {
    const int32_t x = centre(), y = centre();
    struct Case {
        const char* what;
        int         type, player, count;
        int32_t     x, y;
        bool        valid;
    };
    // The limits come in pairs where they matter: 64 units pass and 65 fail. A map coordinate
    // equal to the width or height times 32 is the first pixel beyond the edge, so it is refused
    // as well.
    const Case cases[] = {
        {"three soldiers", kSoldier, 0, 3, x, y, true},
        {"64 is the most", kSoldier, 1, 64, x, y, true},
        {"65 is too many", kSoldier, 0, 65, x, y, false},
        {"no units", kSoldier, 0, 0, x, y, false},
        {"a type past the classic ones", 228, 0, 1, x, y, false},
        {"the last type before the mod types", 255, 0, 1, x, y, false},
        {"a negative x", kSoldier, 0, 1, -1, y, false},
        {"right of the map", kSoldier, 0, 1, map_size.width_tiles * 32, y, false},
        {"below the map", kSoldier, 0, 1, x, map_size.height_tiles * 32, false},
        {"player 12 in a classic game", kSoldier, 12, 1, x, y, false},
        {"a negative player", kSoldier, -1, 1, x, y, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(spawn_args_valid(c.type, c.x, c.y, c.player, c.count), c.valid);
        // Only players 0 to 11 are counted, because the refused cases carry -1 and 12, which must
        // not reach the unit list lookup.
        const int             before = c.player >= 0 && c.player < 12 ? living(c.type, c.player) : 0;
        std::vector<uint32_t> made;
        // Called for the refused arguments too: the spawn has to make nothing by itself, without
        // relying on the caller to have asked spawn_args_valid.
        spawn_units_for_player(c.type, c.x, c.y, c.player, c.count, &made, true);
        if (!c.valid) {
            EXPECT_TRUE(made.empty());
            continue;
        }
        // Compared with the list of made units rather than the count asked for, so a crowded spawn
        // of 64 may place fewer, as long as it places at least one.
        EXPECT_EQ(living(c.type, c.player), before + static_cast<int>(made.size()));
        EXPECT_GT(made.size(), 0u);
        for (uint32_t index : made) {
            CUnit* u = script_unit_by_index(index);
            ASSERT_NE(u, nullptr);
            EXPECT_EQ(u->owner, c.player);
            EXPECT_EQ(u->unit_type, c.type);
        }
    }
    // The source box was the 32 x 32 box around the point, its elevation flags cleared.
    const TriggerLocation* box = trigger_location(kScriptSourceLocation - 1);
    // With the point at 640, 640 the left side is 624 and the bottom 656.
    EXPECT_EQ(box->left, x - 16);
    EXPECT_EQ(box->bottom, y + 16);
    EXPECT_EQ(box->flags, 0);
}

TEST_F(GameOps, AnExtendedPlayerActsAsTheCurrentPlayerAndTheRunnerGetsItsPlayerBack) {
    extended_players_enabled = true;
    const int before         = trigger_current_player();
    EXPECT_TRUE(spawn_args_valid(kSoldier, centre(), centre(), 20, 1));
    // The list of made units is optional: null is passed here. What counts is that player 20 is
    // the current player only during the call.
    spawn_units_for_player(kSoldier, centre(), centre(), 20, 1, nullptr, false);
    EXPECT_EQ(trigger_current_player(), before);
    player_victory(20);
    EXPECT_EQ(trigger_current_player(), before);
    EXPECT_FALSE(spawn_args_valid(kSoldier, centre(), centre(), 65, 1));
}

TEST_F(GameOps, UnitsByIndexAreOrderedAndRemoved) {
    CUnit* soldier = put(kSoldier, centre(), centre(), 0);
    ASSERT_NE(soldier, nullptr);
    // Index 0 names no unit, so a caller can use it to mean none.
    const uint32_t index = unit_index(soldier);
    EXPECT_EQ(script_unit_by_index(index), soldier);
    EXPECT_EQ(script_unit_by_index(0), nullptr);
    EXPECT_EQ(script_unit_by_index(0xFFFFFF), nullptr) << "outside the table";
    EXPECT_EQ(script_unit_by_index(index + 1), nullptr) << "a free record is no unit";

    EXPECT_TRUE(order_unit_by_index(index, centre() + 200, centre(), 0));
    EXPECT_FALSE(order_unit_by_index(index + 1, centre(), centre(), 0));

    EXPECT_TRUE(remove_unit_by_index(index, true));
    EXPECT_EQ(script_unit_by_index(index), nullptr) << "a dying unit is no longer named";
    // The second removal fails because the lookup no longer finds the dying unit.
    EXPECT_FALSE(remove_unit_by_index(index, false));
}

TEST_F(GameOps, RemovingAPlayersUnitsCountsThemFirst) {
    put(kSoldier, centre(), centre(), 1);
    put(kSoldier, centre() + 64, centre(), 1);
    put(kSoldier, centre() + 128, centre(), 0);
    EXPECT_EQ(remove_player_units(1), 2);
    EXPECT_EQ(living(kSoldier, 1), 0);
    EXPECT_EQ(living(kSoldier, 0), 1);
    EXPECT_EQ(remove_player_units(1), 0) << "no units: 0, and the action still runs";
    // A bad player and a player without units both give 0, so the result alone can't tell them
    // apart.
    EXPECT_EQ(remove_player_units(40), 0) << "a bad player";
}

TEST_F(GameOps, OrderingAPlayersUnitsInABox) {
    CUnit* near = put(kSoldier, centre(), centre(), 0);
    CUnit* far  = put(kSoldier, centre() + 600, centre(), 0);
    order_player_units_in_box(0, centre(), centre(), 64, centre(), centre() + 300, 0);
    const TriggerLocation* to = trigger_location(kScriptDestinationLocation - 1);
    // The destination box is centred on 640, 940, which puts its top at 924 and its right side at
    // 656.
    EXPECT_EQ(to->top, centre() + 300 - 16);
    EXPECT_EQ(to->right, centre() + 16);
    // No frame runs after the order is given, so it may still wait in the queue. The queue's head
    // is read first, and the current order only when the queue is empty.
    auto next_order = [](const CUnit* u) {
        return u->order_queue_head != nullptr ? u->order_queue_head->order_id : u->order_id;
    };
    EXPECT_EQ(next_order(near), 6) << "moved";
    EXPECT_NE(next_order(far), 6) << "outside the box";
}

TEST_F(GameOps, VictoryAndDefeatForAPlayer) {
    // What an earlier game's last pass decided is gone when the next game is set up.
    set_pass_outcome(1, kOutcomeVictory);
    // Player 1's victory was planted just before, so the kOutcomeNone read next can only come from
    // this call.
    init_victory_state(false);
    EXPECT_EQ(get_pass_outcome(1), kOutcomeNone);
    player_defeat(1);
    EXPECT_EQ(get_pass_outcome(1), kOutcomeDefeat);
    player_victory(0);
    EXPECT_EQ(get_pass_outcome(0), kOutcomeVictory);
}

TEST_F(GameOps, EveryChangeIsRefusedInNetworkGamesAndReplays) {
    CUnit*         soldier = put(kSoldier, centre(), centre(), 0);
    const uint32_t index   = unit_index(soldier);
    set_pass_outcome(0, kOutcomeNone);
    struct Case {
        const char* what;
        bool        network;
        const char* reason;
    };
    for (const Case& c : {Case{"a network game", true, "network game"}, Case{"a replay", false, "replay"}}) {
        SCOPED_TRACE(c.what);
        // Exactly one flag is set in each round, so the reason found in the output belongs to that
        // mode.
        multiplayer_game = c.network;
        replay_playing   = !c.network;
        ASSERT_NE(game_operation_refusal(), nullptr);
        testing::internal::CaptureStderr();
        std::vector<uint32_t> made;
        spawn_units_for_player(kSoldier, centre(), centre(), 0, 2, &made, true);
        EXPECT_FALSE(order_unit_by_index(index, centre() + 100, centre(), 0));
        order_player_units_in_box(0, centre(), centre(), 64, centre() + 100, centre(), 0);
        // Player 0 does own a soldier here, so this 0 means refused and not that there was nothing
        // to remove.
        EXPECT_EQ(remove_player_units(0), 0);
        EXPECT_FALSE(remove_unit_by_index(index, true));
        player_defeat(0);
        player_victory(0);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(made.empty());
        // One soldier left shows both that the spawn of two added none and that neither removal
        // took the one placed before the flags were set.
        EXPECT_EQ(living(kSoldier, 0), 1);
        EXPECT_EQ(script_unit_by_index(index), soldier);
        EXPECT_EQ(get_pass_outcome(0), kOutcomeNone);
        for (const char* op :
             {"spawn_units_for_player", "order_unit_by_index", "order_player_units_in_box",
              "remove_player_units", "remove_unit_by_index", "player_defeat", "player_victory"}) {
            EXPECT_NE(said.find(std::string(op) + " refused: "), std::string::npos) << op << " in " << said;
        }
        EXPECT_NE(said.find(c.reason), std::string::npos) << "the refusal says why";
    }
    multiplayer_game = false;
    replay_playing   = false;
    EXPECT_EQ(game_operation_refusal(), nullptr);
}

TEST_F(GameOps, SpawningInsideTheFrameIsNeverRefusedButKeepsToTheUnitTable) {
    // The classic table: no mod type is a row of it, though the room for mod types would take one.
    ASSERT_LT(unit_type_count_value, kFirstModUnitType);
    struct Case {
        const char* what;
        bool        network, replay;
        int         type, count;
        bool        made;
    };
    // The first two rows set the modes that refuse an ordinary spawn, and the units are still
    // made. The others fail on type or count alone, whatever the mode.
    const Case cases[] = {
        {"a network game", true, false, kSoldier, 2, true},
        {"a replay", false, true, kSoldier, 1, true},
        {"a mod type past the table", false, false, kFirstModUnitType, 1, false},
        {"a type past the room", true, false, 5000, 1, false},
        {"the empty type", false, false, 228, 1, false},
        {"no units", true, false, kSoldier, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        multiplayer_game = c.network;
        replay_playing   = c.replay;
        const int before = living(kSoldier, 0);
        testing::internal::CaptureStderr();
        std::vector<uint32_t> made;
        spawn_units_in_frame(c.type, centre(), centre(), 0, c.count, &made);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "nothing is refused";
        EXPECT_EQ(made.size(), c.made ? static_cast<size_t>(c.count) : 0u);
        // Soldiers add up over the cases: 0 to 2, then 3, and the four failing rows leave it at 3.
        EXPECT_EQ(living(kSoldier, 0), before + (c.made ? c.count : 0));
        for (uint32_t index : made) {
            ASSERT_NE(script_unit_by_index(index), nullptr);
            EXPECT_EQ(script_unit_by_index(index)->unit_type, c.type);
        }
    }
}

}  // namespace
