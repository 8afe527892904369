// The game hears the network layer's happenings in the places it takes at start: each is heard once, where
// the network code raises it, and the game's own listener acts on it as before.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/base/game_flags.h"
#include "engine/base/program_state.h"
#include "engine/game/game_loop.h"
#include "engine/game/victory_state.h"
#include "engine/net/CommandExec.h"
#include "engine/net/PlayerResults.h"
#include "engine/net/net_events.h"
#include "engine/net/net_glue.h"
#include "engine/net/net_player.h"
#include "engine/net/net_slots.h"
#include "engine/net/netapi.h"
#include "port/base/port_error.h"
#include "tests/engine/net/net_copy_fixture.h"
#include "tests/support/event_watch.h"

namespace {

using test_support::EventWatch;

class NetworkHappenings : public ::testing::Test {
protected:
    void SetUp() override {
        saved_screen_    = glue_screen;
        multiplayer_game = false;
        replay_playing   = false;
        game_running     = false;
        game_speed       = 4;
        next_game_state  = 4;
        // An error an earlier test raised and left shown would keep this one's from being heard.
        clear_network_error_shown();
        kovel_set_last_error(0);
    }
    void TearDown() override {
        glue_screen      = saved_screen_;  // the menus went back to the main menu after an error
        multiplayer_game = false;
        game_running     = false;
        game_speed       = 4;
        next_game_state  = 4;
        clear_network_error_shown();
        kovel_set_last_error(0);
    }
    int32_t saved_screen_ = 0;
};

// A control command is heard once with its own bytes after the layer's and the units' opcodes pass it by,
// and the game runs it; the layer's own commands and the unit commands never reach the game's place.
TEST_F(NetworkHappenings, AControlCommandIsHeardOnceAndTheGameRunsIt) {
    EventWatch heard(control_command_arrived);
    ASSERT_TRUE(heard.filled(ControlCommandArrivedPlace::game));
    const std::vector<uint8_t> turn = {0x05, 0x0F, 6, 0x05};  // keep-alive, speed 6, keep-alive
    set_acting_context(0, 0, 0);
    execute_commands(turn.data(), static_cast<int>(turn.size()), false);
    restore_local_context();
    ASSERT_EQ(heard.heard.size(), 1u);
    EXPECT_EQ(heard.heard[0].event.command[0], 0x0F);
    EXPECT_EQ(heard.heard[0].event.length, 2);
    EXPECT_EQ(game_speed, 6) << "the game's handler ran the command";
}

// A fatal error of the network layer is heard once, and a game being played then ends, for the menus.
TEST_F(NetworkHappenings, AFatalErrorIsHeardOnceAndEndsTheRunningGame) {
    EventWatch heard(left_after_net_error);
    ASSERT_TRUE(heard.filled(LeftAfterNetErrorPlace::game_loop));
    const auto at_the_loop = [&] {
        std::vector<LeftAfterNetError> out;
        for (const auto& h : heard.heard) {
            if (h.place == LeftAfterNetErrorPlace::game_loop) {
                out.push_back(h.event);
            }
        }
        return out;
    };
    kovel_set_last_error(0);
    next_game_state = 0;
    testing::internal::CaptureStderr();
    report_network_error(kNetErrorCreate, "net_glue", 577, true);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(at_the_loop().size(), 1u);
    EXPECT_FALSE(at_the_loop()[0].in_game) << "no game was running";
    EXPECT_EQ(next_game_state, 0) << "and none was stopped";

    clear_network_error_shown();
    game_running = true;
    testing::internal::CaptureStderr();
    report_network_error(kNetErrorCreate, "net_glue", 577, true);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(at_the_loop().size(), 2u) << "once for each fatal error";
    EXPECT_TRUE(at_the_loop()[1].in_game);
    EXPECT_EQ(at_the_loop()[1].next_state, 4);
    EXPECT_FALSE(game_running) << "the run loop was stopped";
    EXPECT_EQ(next_game_state, 4);
}

// An abandoned set-up is heard once, where the saved game it might restore is closed.
TEST_F(NetworkHappenings, AnAbandonedSetUpIsHeardOnce) {
    EventWatch heard(network_set_up_abandoned);
    ASSERT_TRUE(heard.filled(NetworkSetUpAbandonedPlace::saved_game));
    abort_network_game();
    EXPECT_EQ(heard.heard.size(), 1u);
}

// The network layer's results read and write the outcomes the game keeps in its own saved state.
TEST_F(NetworkHappenings, TheResultsUseTheGamesOwnOutcomes) {
    ASSERT_EQ(player_outcome_entry(3), &victory_state.game_outcomes[3]);
    victory_state.game_outcomes[3] = kOutcomeVictory;
    clear_player_outcomes();
    EXPECT_EQ(victory_state.game_outcomes[3], kOutcomeNone);
    const bool was                 = victory_state.results_reported;
    victory_state.results_reported = true;
    EXPECT_TRUE(results_were_reported());
    clear_results_reported();
    EXPECT_FALSE(victory_state.results_reported);
    victory_state.results_reported = was;
}

class NetworkDepartures : public net_test::NetCopy {
protected:
    void SetUp() override {
        NetCopy::SetUp();
        clear_player_outcomes();
    }
    void TearDown() override {
        clear_player_outcomes();
        NetCopy::TearDown();
    }
};

// A player who leaves is heard once with the slot and the reason, and the game settles the slot's outcome:
// left when dropped, defeated when the player quit.
TEST_F(NetworkDepartures, APlayerWhoLeavesIsHeardOnceAndTheOutcomeSettled) {
    struct Case {
        uint32_t              reason;
        NetPlayerLeft::Reason told;
        uint8_t               outcome;
    };
    for (const Case& c : {Case{kNetLeaveDropped, NetPlayerLeft::Reason::dropped, kOutcomeLeft},
                          Case{3, NetPlayerLeft::Reason::quit, kOutcomeDefeat}}) {
        clear_player_outcomes();
        EventWatch heard(net_player_left);
        ASSERT_TRUE(heard.filled(NetPlayerLeftPlace::victory));
        handle_player_left(2, 0, c.reason);
        ASSERT_EQ(heard.heard.size(), 1u) << c.reason;
        EXPECT_EQ(heard.heard[0].event.slot, 2);
        EXPECT_EQ(heard.heard[0].event.reason, c.told);
        EXPECT_EQ(*player_outcome_entry(2), c.outcome) << c.reason;
        set_net_player(2, 0, 0, 5);
        reset_drop_vote();
    }
}

}  // namespace
