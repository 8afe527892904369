#include <gtest/gtest.h>

#include "engine/game/ControlCommands.h"
#include "engine/game/game_input.h"
#include "engine/game/game_loop.h"
#include "engine/game/gametype.h"
#include "engine/game/saveload.h"
#include "engine/game/victory.h"
#include "engine/game/victory_state.h"
#include "engine/net/net_game_calls.h"

namespace {

// The network layer reaches the game only through this table. It is defined by name, so a missing one fails
// the link; an entry given another routine of the same type (a player's drop for its quit, one saved-game
// step for another) would not, and every copy of a network game would then record the wrong departure or
// open the wrong save. Each routine entry must be the game's routine of its own name, and each value entry
// must read and write the game's own value.
TEST(NetGameCalls, EachEntryIsTheRoutineOrTheValueOfTheGameAbove) {
    EXPECT_EQ(net_game_calls.control_command_handler, &control_command_handler);
    EXPECT_EQ(net_game_calls.find_game_template, &find_game_template);
    EXPECT_EQ(net_game_calls.accept_creator_template, &accept_creator_template);
    EXPECT_EQ(net_game_calls.race_change_allowed, &race_change_allowed);
    EXPECT_EQ(net_game_calls.find_saved_game_by_id, &find_saved_game_by_id);
    EXPECT_EQ(net_game_calls.open_saved_game_path, &open_saved_game_path);
    EXPECT_EQ(net_game_calls.read_saved_game_header, &read_saved_game_header);
    EXPECT_EQ(net_game_calls.close_saved_game, &close_saved_game);
    EXPECT_EQ(net_game_calls.saved_game_id, &saved_game_id);
    EXPECT_EQ(net_game_calls.stop_game_loop, &stop_game_loop);
    EXPECT_EQ(net_game_calls.resume_after_pause, &resume_after_pause);
    EXPECT_EQ(net_game_calls.set_player_dropped, &set_player_dropped);
    EXPECT_EQ(net_game_calls.set_player_quit, &set_player_quit);

    const bool was_running = game_running;
    for (bool running : {true, false}) {
        game_running = running;
        EXPECT_EQ(net_game_calls.game_running(), running);
    }
    game_running = was_running;
    EXPECT_EQ(net_game_calls.game_outcomes(), victory_state.game_outcomes);
    EXPECT_EQ(net_game_calls.results_reported(), &victory_state.results_reported);
}

}  // namespace
