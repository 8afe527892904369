// A game recorded to its last replay, and a replay started from a file, as the program does both: the
// set-up screens' game started with its random generator seeded and its settings filled for the recorder,
// run headless frame by frame on a clock that stands still, and ended, which writes the last replay; a
// replay started as the replay browser starts one. The map is chosen before (fight_game.h's choose_map).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/base/game_random.h"
#include "engine/base/local_player.h"
#include "engine/game/game_loop.h"
#include "engine/game/game_setup.h"
#include "engine/map/mapload.h"
#include "engine/net/NetTurns.h"
#include "engine/net/net_glue.h"
#include "platform/files.h"
#include "port/replay/port_replay.h"
#include "port/start/port_launch_options.h"
#include "port/view/port_frame_clock.h"

namespace test_support {

// Where the end of a game writes its replay.
inline std::string last_replay_path() {
    return plat::with_trailing_separator(get_data_folder()) + "maps/replays/LastReplay.rep";
}

// The game loop's start of a game's frames: the clock standing still (each headless pass then runs the
// frames the test asks for), the game running from its first frame and its turns started.
inline void start_frames(int32_t (*clock)()) {
    set_game_clock(clock);
    game_running       = true;
    periodic_countdown = 1;
    set_game_started();
}

// start_recorded_game: the chosen map's game started as the set-up screens start one, its settings' zero
// fields filled and the replay header filled from them; start_game's code.
inline int start_recorded_game() {
    enable_game_random(true);
    const int ready = start_game();
    enable_game_random(false);
    EXPECT_EQ(ready, 1);
    fill_game_settings_zero_fields();
    fill_replay_header(&game_settings, player_slots, slot_colour_order);
    return ready;
}

// record_to_last_replay: the chosen map's game started, `run` run when it is ready, then the game ended,
// which must write its last replay.
template <typename Run>
void record_to_last_replay(Run&& run) {
    const int ready = start_recorded_game();
    if (ready == 1) {
        run();
    }
    end_game(ready);
    EXPECT_TRUE(last_replay_written());
}

// start_replay: the replay at `path` started as the replay browser starts one: replay playback on, the
// replay as the map, the network game created, the game started with its generator seeded; start_game's
// code, which must be `expected_ready`.
inline int start_replay(const std::string& path, int expected_ready = 1) {
    replay_playing = true;
    set_map_path(path.c_str(), false);
    game_settings = {};
    EXPECT_EQ(create_network_game(&game_settings), 1);
    enable_game_random(true);
    const int ready = start_game();
    enable_game_random(false);
    EXPECT_EQ(ready, expected_ready);
    return ready;
}

}  // namespace test_support
