// What a replay's seeking tells the HUD above it: a seek was taken, and its run to the target began or
// ended. The replays never name the HUD; they call this table, which the HUD fills before main. Until then
// every entry does nothing. Nothing reached through here may change the game state.
#pragma once

struct ReplaySeekCalls {
    void (*seek_taken)();                // a seek was accepted (the HUD's replay.seek event)
    void (*seek_running)(bool running);  // the run to the target began (true) or ended (false)
};
extern ReplaySeekCalls replay_seek_calls;
