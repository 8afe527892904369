// The game's side of the network layer's table of calls: each entry the routine or the value of the same
// name.
#include "net/net_game_calls.h"

#include "game/ControlCommands.h"
#include "game/game_input.h"
#include "game/game_loop.h"
#include "game/gametype.h"
#include "game/saveload.h"
#include "game/victory.h"
#include "game/victory_state.h"

// Constant-initialised: the entries are in place before any code of the network layer runs.
constinit const NetGameCalls net_game_calls = {
    .control_command_handler = control_command_handler,
    .find_game_template      = find_game_template,
    .accept_creator_template = accept_creator_template,
    .race_change_allowed     = race_change_allowed,
    .find_saved_game_by_id   = find_saved_game_by_id,
    .open_saved_game_path    = open_saved_game_path,
    .read_saved_game_header  = read_saved_game_header,
    .close_saved_game        = close_saved_game,
    .saved_game_id           = saved_game_id,
    .game_running            = [] { return game_running; },
    .stop_game_loop          = stop_game_loop,
    .resume_after_pause      = resume_after_pause,
    .set_player_dropped      = set_player_dropped,
    .set_player_quit         = set_player_quit,
    .game_outcomes           = []() -> uint8_t* { return victory_state.game_outcomes; },
    .results_reported        = []() -> bool* { return &victory_state.results_reported; },
};
