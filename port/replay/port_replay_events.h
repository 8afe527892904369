// What the replays tell the folders above them: one record per happening and one list of listeners each
// (engine/base/event_list.h). The replays raise them and never name who hears; the start places its
// listeners as the program starts.
#pragma once

#include <cstdint>

#include "engine/base/event_list.h"

// A frame's state checks ran, in a game that records them or a replay that compares them, before a save
// of the replay's is made again at that frame.
struct ReplayFrameChecked {
    uint32_t frame = 0;
};
enum class ReplayFrameCheckedPlace {
    observe,  // the observation interface's frame hook, when a tool set one
    count
};
extern EventList<ReplayFrameChecked, ReplayFrameCheckedPlace> replay_frame_checked;

// A replay could not be kept under its name, since a file there may not be replaced: the line the player
// must acknowledge (it is in the replays' log too).
struct ReplayNotReplaced {
    const char* text = "";
};
enum class ReplayNotReplacedPlace {
    dialogs,  // an OK box over the game
    count
};
extern EventList<ReplayNotReplaced, ReplayNotReplacedPlace> replay_not_replaced;

// The game made to be watched ended, its replay paused and its closing line set.
struct WatchedGameEnded {};
enum class WatchedGameEndedPlace {
    hud,      // the stats popup opens over the ended game
    dialogs,  // the victory dialog
    count
};
extern EventList<WatchedGameEnded, WatchedGameEndedPlace> watched_game_ended;

// A seek of the replay was accepted: its target is set, the run towards it may follow.
struct ReplaySeekTaken {};
enum class ReplaySeekTakenPlace {
    hud,  // the replay bar's seek note
    count
};
extern EventList<ReplaySeekTaken, ReplaySeekTakenPlace> replay_seek_taken;

// The run to a seek's target began (running) or ended.
struct ReplaySeekRunChanged {
    bool running = false;
};
enum class ReplaySeekRunChangedPlace {
    hud,  // the replay bar shows the seek under way
    count
};
extern EventList<ReplaySeekRunChanged, ReplaySeekRunChangedPlace> replay_seek_run_changed;

// The replay's own display (its pace, its pause, the pause's blink) changed: the console shows it.
struct ReplayDisplayChanged {};
enum class ReplayDisplayChangedPlace {
    console,  // the console redraws in its next update
    count
};
extern EventList<ReplayDisplayChanged, ReplayDisplayChangedPlace> replay_display_changed;

// A seek put the game back to a snapshot: what the console showed of the game before it is stale.
struct ReplaySnapshotRestored {
    uint32_t frame = 0;
};
enum class ReplaySnapshotRestoredPlace {
    console,  // the selection, the data panel and the cursor's hover are taken again
    count
};
extern EventList<ReplaySnapshotRestored, ReplaySnapshotRestoredPlace> replay_snapshot_restored;

// A replay's or a saved game's own section gave slot 0..64 back the custom colour of red, green and blue it
// kept; the looks are rebuilt for the game after it, so nothing is rebuilt for the colour itself.
struct KeptCustomColourRestored {
    int slot  = 0;
    int red   = 0;
    int green = 0;
    int blue  = 0;
};
enum class KeptCustomColourRestoredPlace {
    looks,  // the slot's custom colour is set
    count
};
extern EventList<KeptCustomColourRestored, KeptCustomColourRestoredPlace> kept_custom_colour_restored;
