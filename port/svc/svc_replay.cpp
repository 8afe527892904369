#include "port/svc/svc_replay.h"

#include "engine/svc/svc_missing.h"

// --- the start-up's and the engine shell's block -------------------------------------------------------
void observe_game_ended() {}

void reset_replay_seek() {}

bool replay_is_paused() {
    SVC_NOT_BUILT_ONCE(NOT_BUILT(16), "the replay player (its pause state)");
    return false;
}

bool start_replay_to_watch() {
    return false;
}
