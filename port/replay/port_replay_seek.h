// Replay seeking: moving a playing replay to any frame, backwards or forwards faster than it plays.
//
// The game cannot run backwards, so while a replay plays it takes snapshots of the whole state at regular
// frames into a set of its own (port_snapshot.h). A seek restores the last snapshot at or before the target
// and plays forward from there at full speed, without sound and without waiting for the frames' times,
// until the target is reached: the forward run. The snapshots start every 240 frames; whenever they hold
// more than 768 MiB the interval doubles and the snapshots off the new interval go.
//
// Snapshots are taken only when something can ask for a seek: a HUD design with a seek bar, or scripted
// seeks "AT:TARGET,..." (request_replay_seeks, read at the first use): when the replay first reaches frame AT
// it seeks to TARGET, each pair once per replay, in the order their frames come.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/game/game_replay_events.h"  // the forward run's record, its picture gap and its questions

// The interval after a reset, and the bound of the snapshots' memory.
inline constexpr uint32_t kSeekSnapshotInterval = 240;
inline constexpr uint64_t kSeekSnapshotBytesCap = 0x30000000;  // 768 MiB
/*
==========
reset_replay_seek

At every return to the top-level loop after a game: ends a forward run, drops the seek snapshots, and
starts the interval, the count and the first frame again; the switch's seeks may run again in the next
replay.
==========
*/
void reset_replay_seek();

// replay_seek_possible: a replay of at least one frame plays in the game state, and it is no watched
// room match.
bool replay_seek_possible();
// replay_seek_offered: a seek can be asked for (a HUD seek bar or the switch): only then are snapshots
// taken.
bool replay_seek_offered();

/*
==========
take_replay_seek_snapshots

Once per game frame from the catch-up step, after the state checks: takes the frame's snapshot when it is
the first or falls on the interval, holds the snapshots' memory to its bound, ends a forward run at its
target, and runs the switch's seek whose frame has come.
==========
*/
void take_replay_seek_snapshots();

/*
==========
seek_replay

Moves the replay to `target` (below 0: frame 0), held to its last frame and to the first snapshot: back, or
forward past a snapshot, by restoring the snapshot at or before it (speed, factor, pause and the players
whose vision is shown stay as they were), then a forward run to the target unless it is already there.
True when the seek was done or started; false, with nothing changed, when no seek is possible, none is
offered, or no snapshot lies at or before a target behind the current frame.
==========
*/
bool seek_replay(int64_t target);

// replay_position: the target while seeking, else the current frame.
uint32_t replay_position();
// end_replay_seek: ends a forward run; the sound effects switch goes back to what it was.
void end_replay_seek();

// The seek state, for tests and the HUD: the interval, the snapshots taken since the reset, the first
// snapshot's frame (-1 none).
uint32_t replay_seek_interval();
uint32_t replay_seek_snapshots_taken();
int64_t  replay_seek_first_frame();

// One pair of the switch, and its parse: "AT:TARGET" pairs, comma-separated, decimal; false (out
// untouched) on anything else.
struct ReplaySeekRequest {
    uint32_t at     = 0;
    uint32_t target = 0;
};
bool parse_replay_seeks(std::string_view text, std::vector<ReplaySeekRequest>* out);
// request_replay_seeks: the scripted seeks' text, parsed at the first use (a text that is no list of pairs
// is logged to the replay log and runs no seek; an empty one runs none).
void request_replay_seeks(std::string_view text);

// Tests: the switch's seeks as if read from the variable (on: snapshots are taken, with or without
// pairs); off forgets them and reads the variable again at the next use. The memory bound, and the
// steady clock the pictures follow (null: the platform's).
void set_replay_seek_switch(bool on, const std::vector<ReplaySeekRequest>& requests);
void set_replay_seek_bytes_cap(uint64_t bytes);
void set_replay_seek_clock(uint64_t (*clock)());
