/*
 * Gives the replays' listener lists their single definition, so that the code raising a happening
 * and the code hearing it share one object per record type. constinit makes a list whose
 * initialiser would have to run at start-up fail to compile.
 */
#include "port/replay/port_replay_events.h"

// Constant-initialised: empty before any listener is placed at start-up, whichever file places it first.
constinit EventList<ReplayFrameChecked, ReplayFrameCheckedPlace>             replay_frame_checked;
constinit EventList<ReplayNotReplaced, ReplayNotReplacedPlace>               replay_not_replaced;
constinit EventList<WatchedGameEnded, WatchedGameEndedPlace>                 watched_game_ended;
constinit EventList<ReplaySeekTaken, ReplaySeekTakenPlace>                   replay_seek_taken;
constinit EventList<ReplaySeekRunChanged, ReplaySeekRunChangedPlace>         replay_seek_run_changed;
constinit EventList<ReplayDisplayChanged, ReplayDisplayChangedPlace>         replay_display_changed;
constinit EventList<ReplaySnapshotRestored, ReplaySnapshotRestoredPlace>     replay_snapshot_restored;
constinit EventList<KeptCustomColourRestored, KeptCustomColourRestoredPlace> kept_custom_colour_restored;
