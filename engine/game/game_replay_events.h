// What a game tells the replays above it as it is set up, runs and ends: one record for each step where a
// replay is read, its slots and colours go in, its checks start, its frames are shown and its own replay is
// kept (base/event_list.h). The game raises it and never names who hears. A replay named for a game is read
// by the listener, which leaves in replay_read whether it was read and why not; the game clears it before
// the raise, so that a game with no reader in place refuses the replay rather than playing nothing.
//
// A replay's forward run (a seek to a later frame) is the game's own record, replay_seek_run: the replays
// start and end it, and the game loop reads it to run frames back to back and to show a picture now and
// then only.
#pragma once

#include <cstdint>
#include <string>

#include "base/event_list.h"

struct GameReplayStep {
    enum class Stage : uint8_t {
        replay_named,         // a replay is named for a game: it is read from `path` (with `needs_expansion`
                              // set when it was recorded with the expansion, when not null)
        replay_map_done,      // the map a replay held is no longer needed (its game ended or its start
                              // failed): the replay's copy is dropped
        slots_copied,         // the recorded slots were copied into the game's: the extended slots follow
        map_colours_placed,   // the map's colours are in a replay's game: its recorded colours go over them
        game_set_up,          // a game's set-up is done: the replay's checks of the game start afresh
        restored_frames_ran,  // a restored game's first frames ran: the state its save kept is checked
        replay_frames_stepped,  // a pass of a replay's frames stepped: the replay's shown position follows
        run_begun,              // a game's run begins: a watched computer game takes its viewer's speed
        game_ended,             // a game ended: the form of the replay it wrote is decided
        own_replay_due,         // a game not played from a replay ended and its replay is to be saved
        seek_outlived,          // a forward run goes on while no replay plays in a game: it ends
    };
    Stage       stage           = Stage::replay_named;
    const char* path            = nullptr;  // `replay_named`: the replay's file
    int*        needs_expansion = nullptr;  // `replay_named`: set when the replay needs the expansion
};
enum class GameReplayStepPlace {
    replays,  // the replay's reading, slots, colours, checks, position, speed and saving
    count
};
extern EventList<GameReplayStep, GameReplayStepPlace> game_replay_step;

struct ReplayRead {
    bool        read = false;
    std::string refusal;  // why the replay named was not read
};
extern ReplayRead replay_read;

// raise_replay_named: the replay at `path` read for a game; false when it was refused, with the reason in
// replay_read.refusal.
bool raise_replay_named(const char* path, int* needs_expansion);
// raise_game_replay_step: one of the steps that carry no file.
void raise_game_replay_step(GameReplayStep::Stage stage);

// A replay's forward run: `running` while the replay plays its frames back to back towards the frame
// sought; `next_picture` is the time of the steady clock (`clock`, or the platform's tick count when null)
// at which the run shows its next picture.
struct ReplaySeekRun {
    bool     running      = false;
    uint64_t next_picture = 0;
    uint64_t (*clock)()   = nullptr;
};
extern ReplaySeekRun      replay_seek_run;
inline constexpr uint64_t kSeekPictureGapMs = 50;

// replay_seek_running: whether a forward run goes on; a run left behind by a replay that ended is ended.
bool replay_seek_running();
// seek_picture_due: true at most every kSeekPictureGapMs of the steady clock during a forward run.
bool seek_picture_due();
// replay_seek_now: the time of the forward run's steady clock.
uint64_t replay_seek_now();

// A replay's frame is about to be stepped (not in a forward run): the seat's watch of a live room match takes
// what its feed brought and leaves in replay_feed_hold whether the frame waits and whether the playback is
// catching up. A watched match is a replay whose commands keep arriving; a frame the feed does not hold yet,
// or one nearer the newest than the room's delay, waits (the seat's stop reason). Catching up with a late
// start, frames run as fast as the machine allows, neither drawn nor rested.
struct ReplayFrameDue {
    uint32_t frame = 0;
};
enum class ReplayFrameDuePlace {
    room_watch,  // the seat's watch of a live room match
    count
};
extern EventList<ReplayFrameDue, ReplayFrameDuePlace> replay_frame_due;

// The watch's answer, kept here so that the loop reads it after the raise; both false when nothing watches.
struct ReplayFeedHold {
    bool held        = false;
    bool catching_up = false;
};
extern ReplayFeedHold replay_feed_hold;
