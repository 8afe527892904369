// What the replays tell the HUD above them: a seek was taken, its run to the target began or ended, and a
// watched game's end opens a stats view. The replays never name the HUD; they call this table, which the HUD
// fills before main. Until then every entry does nothing. Nothing reached through here may change the game
// state.
#pragma once

struct ReplaySeekCalls {
    void (*seek_taken)();                // a seek was accepted (the HUD's replay.seek event)
    void (*seek_running)(bool running);  // the run to the target began (true) or ended (false)
    void (*show_stats_view)(int  view,
                            bool on);  // a stats view shown or hidden (0 the side view, 1 the popup)
    bool (*seek_control_shown)();      // the shown HUD design has a seek control (null: none has)
};
extern ReplaySeekCalls replay_seek_calls;
