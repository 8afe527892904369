// State checkpoints and replay checks: whether a replay reproduces the game it recorded.
//
// While a game is recorded into a replay of the program's own form, its state hash is recorded every 24
// frames and the frames at which the player saved it are noted; the replay carries both. When it plays, the
// same frames are hashed again and compared, and the first difference is kept with the domains that differ;
// at each noted frame the game is saved again, to prove saving still works there. A dump switch
// (VANTRELL_SYNC_DUMP=frame,folder) writes the hashed words of one frame for comparing a live run with a
// replay.
#pragma once

#include <cstdint>
#include <vector>

#include "port/replay/port_state_hash.h"

enum : uint32_t {
    kChecksNone      = 0,
    kChecksRecording = 1,
    kChecksPlaying   = 2,
    kChecksDiffered  = 3,
    kChecksRefused   = 4,
};

// The check record the screens, the live channel and the observation table read.
struct PortReplayCheck {
    uint32_t state;
    uint32_t checkpoints;
    uint32_t compared;
    uint32_t first_difference_frame;
    uint32_t first_difference_domains;
    char     text[64];
};
static_assert(sizeof(PortReplayCheck) == 84);

inline constexpr uint32_t kCheckpointSpacing = 24;

// reset_replay_checks: at every game's start. A replay that starts keeps the checkpoints and save frames
// its file gave (set_replay_checkpoints, set_replay_save_frames) and checks against them; any other game
// forgets them and records its own when its replay takes the program's own form and a writer keeps them
// (set_checkpoint_keeper).
void reset_replay_checks();
// replay_check_frame: once per frame that ran, after its logic and triggers.
void replay_check_frame();
void checkpoint_step(uint32_t frame);
// note_game_saved: the live game was saved at this frame.
void note_game_saved();
// rewind_replay_checks: after a rewind to the frame, what lies later is forgotten (the first difference and
// the compared count stay).
void rewind_replay_checks(uint32_t frame);
// replay_checkpoints_checked: the replay's checkpoints compared so far, each once however often a replay
// sought back compared it (the record's count holds every comparison).
uint32_t replay_checkpoints_checked();
// replay_checkpoints_through: how many of the replay's checkpoints fall at or before the frame, the ones a
// playback that stopped there could compare.
uint32_t replay_checkpoints_through(uint32_t frame);
// remake_save: the running game saved again into the temporary folder; true when the save was made.
bool remake_save();
// sync_dump: with the dump switch set, the state's words under "<folder>/<name>".
void sync_dump(const char* name);

// check_loaded_state: at the start of a game restored from a save with the own state section: the random
// generators put back from its record, then the state hashed and compared with the hash of the moment of
// saving; the verdict goes to "vantrell_save.log". Nothing for any other game.
void check_loaded_state();

const PortReplayCheck& replay_check_record();
// The lists a replay brings and the ones a live game records.
void                              set_replay_checkpoints(std::vector<PortStateHash> checkpoints);
void                              set_replay_save_frames(std::vector<uint32_t> frames);
const std::vector<PortStateHash>& recorded_checkpoints();
const std::vector<uint32_t>&      recorded_save_frames();
// set_checkpoint_keeper: the writer of the replays that carry checkpoints answers, at each game's start,
// whether the game's replay is being written in that form. A live game records checkpoints only when it
// says so; with none set, no replay keeps them and none are recorded. The replay writer registers itself
// at the program's start; the previous keeper is returned (tests put it back).
using CheckpointKeeper = bool (*)();
CheckpointKeeper set_checkpoint_keeper(CheckpointKeeper keeps);
// replay_check_refused: the replay's extension was refused before the game: state 4 with the reason.
void replay_check_refused(const char* why);
// reread_sync_dump_switch: the dump switch read again from the environment.
void reread_sync_dump_switch();
