#include "port/svc/svc_control.h"

#include "engine/svc/svc_missing.h"

// Without the live channel no tool can be told of input, nor ask the game to run unfocused.
void note_player_input() {}
bool keeps_running_unfocused() {
    return false;
}

void mark_game_changed() {
    SVC_NOT_BUILT_ONCE("the live channel (its game-changed flag)");
}

void register_control_command(const char* name, ControlCommandHandler) {
    (void)name;
    SVC_NOT_BUILT_ONCE("the live channel (its run-time commands are not reachable)");
}
