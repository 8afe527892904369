// What the replay player asks of the console and the classic options, which live above this folder: the
// console fills the table at start (null entries, or no table, do nothing and read a silent switch).
#pragma once

#include <cstdint>

struct ReplayConsoleHooks {
    void (*mark_dirty)();          // the console redraws in its next update
    void (*refresh_after_seek)();  // the selection, the data panel and the cursor's hover again
    uint32_t (*sound_switch)();    // the sound effects switch: 0 silences every effect
    void (*set_sound_switch)(uint32_t on);
};
void                      set_replay_console_hooks(const ReplayConsoleHooks* hooks);
const ReplayConsoleHooks* replay_console_hooks();
