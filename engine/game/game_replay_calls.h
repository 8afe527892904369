// What the game asks of the replays above it: a replay read for a game, its slots and colours applied, the
// form of the one being written and its save at the game's end (the header's record, with the seed, slots,
// colours, removed-units flags and frame count the game reads and writes, is net/replay_header.h's); each
// frame's checks, seeks, speed, watched-game step and self-tests (a saved game's own sections, written, read
// and applied around the classic tables, hear saved_game_events.h's SavedGameStep). The replays' folder
// hashes, snapshots and restores the whole game state, so it sits above the game, which never names it: it
// calls this table, which the replays define with their routines (each entry carries the routine's own
// name). The entries are constant from the start, and every call does exactly what the routine called by
// name did.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct GameReplayCalls {
    // --- a replay read for a game, and its header's data
    int (*load_replay)(const char* path, int* needs_expansion);
    const std::string& (*last_replay_refusal)();
    int (*free_replay_map_data)();
    void (*apply_replay_slots)();
    void (*apply_replay_colours)();

    // --- the replay this game writes: its form, its frame count, its save at the game's end
    void (*decide_own_replay)();
    void (*save_game_replay)();

    // --- each frame: the checks, seeks, speed and the watched game (a finished frame's checks, watched game,
    // self-tests and seek snapshots hear game_events.h's GameFrameFinished)
    void (*reset_replay_checks)();
    void (*check_loaded_state)();
    bool (*replay_seek_running)();
    bool (*seek_picture_due)();
    void (*replay_display_step)();
    void (*observe_apply_speed)();
};
extern const GameReplayCalls game_replay_calls;
