#include "port/svc/svc_control.h"

// Without the live channel no tool can be told of input, nor ask the game to run unfocused.
void note_player_input() {
}
bool keeps_running_unfocused() {
    return false;
}
