// The game's side of the network layer: the one question the layer still asks (a saved network game opened
// for its restore), the listeners the game places on the layer's events, and where the layer finds the
// outcomes the game keeps.
#include "net/net_game_calls.h"

#include "game/ControlCommands.h"
#include "game/game_input.h"
#include "game/game_loop.h"
#include "game/saveload.h"
#include "game/victory.h"
#include "game/victory_state.h"
#include "net/PlayerResults.h"
#include "net/net_events.h"

namespace {

// Found by its identifier in the multiplayer saves, opened and its header read; a save whose header does
// not read is closed again.
bool open_network_saved_game(uint32_t identifier) {
    char path[1024] = {};
    if (find_saved_game_by_id(identifier, path, sizeof path) == 0 || open_saved_game_path(path) == 0) {
        return false;
    }
    if (read_saved_game_header() == 0) {
        close_saved_game();
        return false;
    }
    return true;
}

void control_command_heard(const ControlCommandArrived& arrived, void*) {
    if (CommandHandler handler = control_command_handler(arrived.command[0]); handler != nullptr) {
        handler(arrived.command, arrived.length);
    }
}
void error_end_heard(const LeftAfterNetError& left, void*) {
    if (left.in_game) {
        stop_game_loop(left.next_state);
    }
}
void pause_change_heard(const TurnsChangedPause&, void*) {
    resume_after_pause(0);
}
void player_left_heard(const NetPlayerLeft& left, void*) {
    if (left.reason == NetPlayerLeft::Reason::dropped) {
        set_player_dropped(left.slot);
    } else {
        set_player_quit(left.slot);
    }
}
void set_up_abandoned_heard(const NetworkSetUpAbandoned&, void*) {
    close_saved_game();
}
[[maybe_unused]] const bool kNetworkHeard =
    (control_command_arrived.listen(ControlCommandArrivedPlace::game, control_command_heard),
     left_after_net_error.listen(LeftAfterNetErrorPlace::game_loop, error_end_heard),
     turns_changed_pause.listen(TurnsChangedPausePlace::input, pause_change_heard),
     net_player_left.listen(NetPlayerLeftPlace::victory, player_left_heard),
     network_set_up_abandoned.listen(NetworkSetUpAbandonedPlace::saved_game, set_up_abandoned_heard),
     player_outcome_store = {victory_state.game_outcomes, &victory_state.results_reported}, true);

}  // namespace

// Constant-initialised: the entry is in place before any code of the network layer runs.
constinit const NetGameCalls net_game_calls = {
    .open_network_saved_game = open_network_saved_game,
};
