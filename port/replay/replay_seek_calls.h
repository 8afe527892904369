// What the replays ask the HUD above them: whether the shown design has a seek control, the HUD's live
// answer from its chosen design and settings (a seek is offered, and snapshots taken, only then). The HUD
// fills it before main; until then no design seeks. What the replays tell the HUD is in
// port_replay_events.h.
#pragma once

struct ReplaySeekCalls {
    bool (*seek_control_shown)();  // the shown HUD design has a seek control (null: none has)
};
extern ReplaySeekCalls replay_seek_calls;
