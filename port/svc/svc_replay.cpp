#include "port/svc/svc_replay.h"

// --- the start-up's and the engine shell's block -------------------------------------------------------
void observe_game_ended() {}

bool start_replay_to_watch() {
    return false;
}
