/*
 * Passes word between a running game and the replays above it through event lists and a few shared
 * records. A raise runs the listeners, which leave their answer in a record such as replay_read,
 * and the caller reads it as soon as the raise returns.
 */
#include "game/game_replay_events.h"

#include "base/local_player.h"
#include "base/program_state.h"
#include "platform/clock.h"

// Constant-initialised: empty before any listener is placed at start-up, whichever file places it first.
constinit EventList<GameReplayStep, GameReplayStepPlace> game_replay_step;
ReplayRead                                               replay_read;
constinit ReplaySeekRun                                  replay_seek_run;
constinit EventList<ReplayFrameDue, ReplayFrameDuePlace> replay_frame_due;
constinit ReplayFeedHold                                 replay_feed_hold;

namespace {
constexpr int16_t kProgramInGame = 3;
}  // namespace

bool raise_replay_named(const char* path, int* needs_expansion) {
    if (needs_expansion != nullptr) {
        *needs_expansion = 0;
    }
    replay_read = {false, "no replay reader is in place"};
    game_replay_step.raise({GameReplayStep::Stage::replay_named, path, needs_expansion});
    return replay_read.read;
}

void raise_game_replay_step(GameReplayStep::Stage stage) {
    game_replay_step.raise({stage});
}

bool replay_seek_running() {
    // A run counts only while the program is in a game and a replay plays. The flag is read again
    // at the return because the listener told here may have ended the run.
    if (replay_seek_run.running && !(program_state == kProgramInGame && replay_playing)) {
        raise_game_replay_step(GameReplayStep::Stage::seek_outlived);
    }
    return replay_seek_run.running;
}

uint64_t replay_seek_now() {
    return replay_seek_run.clock != nullptr ? replay_seek_run.clock() : plat::tick_count_ms();
}

bool seek_picture_due() {
    const uint64_t now = replay_seek_now();
    // After a picture at 1000 ms the next is due at 1050: a call at 1049 gets false. The gap
    // counts from the call that answered true, so a late call brings no burst of pictures.
    if (now < replay_seek_run.next_picture) {
        return false;
    }
    replay_seek_run.next_picture = now + kSeekPictureGapMs;
    return true;
}
