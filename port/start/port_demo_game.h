// A whole game on the demo install, played inside this process without a window: the same set-up as a
// direct start (the map's slots, the game created on this copy, start_game, the run's first frames) and
// then one logic frame at a time, so that the caller can hash or time every frame. The tests that prove a
// game frame by frame and the benchmark play through it; the program plays the same game through its own
// state loop (tools/run-demo).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/step_times.h"

struct KovelArchive;

// The demo install opened for games: its archive, the images and the game types loaded. One at a time.
class DemoInstallSession {
public:
    DemoInstallSession() = default;
    ~DemoInstallSession();
    DemoInstallSession(const DemoInstallSession&)            = delete;
    DemoInstallSession& operator=(const DemoInstallSession&) = delete;

    // open: the install written by fixture::demo_install in folder; false with the reason.
    bool               open(const std::string& folder, std::string* error);
    const std::string& folder() const { return folder_; }

private:
    std::string   folder_;
    KovelArchive* archive_ = nullptr;
};

struct DemoGameOptions {
    // The game is made already, as a set-up screen's Start leaves it (the classic game created, its set-up
    // record filled): it is only started and played until the local seat's game is decided (map,
    // melee_computers and bench_players are then not read).
    bool        prepared = false;
    std::string map;      // the map's path
    bool watcher = true;  // the local seat watches a map-settings game; false: slots 0..7 are computers
    // The local seat plays a melee game against this many computers, as the custom game screen starts one
    // (watcher is then not read); its orders are the after_frame callback's.
    int         melee_computers = 0;
    std::string race;  // the local seat's race in that game ("skor", "velkar", "aurelic"); empty: random
    std::string computer_race;  // the computers' race, as --computer-race takes it; empty: random
    // A benchmark game of this many computers, the local seat one of them, as "--bench --players N" starts
    // it (watcher and melee_computers are then not read); 0: none.
    int      bench_players = 0;
    uint32_t seed          = 1;
    uint32_t frame_cap     = 30000;
    bool     hash_frames   = false;  // the state hash of every frame
    bool     time_frames   = false;  // the milliseconds of every frame
    // The time of each step of the logic frames and of hashing every frame's state (the result's
    // step_times); the clock is all it reads, so the game is the same game with it or without it.
    bool time_steps = false;
    // Called after every frame with the frame count, before the end is checked: what the program's loop
    // does between frames (drawing, presenting) runs here.
    std::function<void(uint32_t frame)> after_frame;
};

struct DemoGameResult {
    bool             ready        = false;  // the game was set up
    bool             ended        = false;  // it ended by its rules before the frame cap
    uint32_t         frames       = 0;
    int              winner       = -1;  // the winning slot; -1 none
    int              units_at_end = 0;
    std::vector<int> units_at_start;  // by slot (0..7, or 0..64 with extended players; 11 none), once begun
    std::vector<uint64_t> hashes;
    std::vector<double>   frame_ms;
    StepTimes             step_times{};  // with time_steps
    std::string           outcome;       // the players' outcomes as the headless run prints them
    std::string           error;
};

// play_demo_game: the game of the options, to its end or the frame cap; it leaves its replay as the data
// folder's last one.
DemoGameResult play_demo_game(const DemoGameOptions& options);
// play_demo_replay: a replay played back to its last frame, hashing each frame when asked; after_frame as
// the options' (null: nothing).
DemoGameResult play_demo_replay(const std::string& path, bool hash_frames,
                                const std::function<void(uint32_t frame)>& after_frame = {});
