// A changed save loaded as the program's state loop loads one: start_game restores the open save into the
// tables it sets up, and a game it started plays a few frames on a still clock and ends. The targets that
// change saves share it so that each input meets the same load, and the menu state is given back after it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/game_random.h"
#include "engine/game/game_loop.h"
#include "engine/game/game_setup.h"
#include "engine/game/saveload.h"
#include "engine/shell/engine_main.h"
#include "platform/files.h"
#include "port/view/port_frame_clock.h"

namespace fuzz_support {

inline int32_t still_clock() {
    return 1000;
}

// Writes `bytes` to `path`, opens it and, when the open accepts it, plays `frames` frames of the restored
// game. Returns whether the open accepted the file; the file is removed again either way.
inline bool load_and_play_save(const std::string& path, const std::vector<uint8_t>& bytes, int frames) {
    if (!plat::write_file_atomic(path, bytes.data(), bytes.size())) {
        __builtin_trap();
    }
    multiplayer_game         = false;
    const int16_t menu_state = program_state;
    const bool    accepted   = open_saved_game_path(path.c_str()) == 1;
    if (accepted) {
        enable_game_random(true);
        const int ready = start_game();
        enable_game_random(false);
        if (ready == 1) {
            set_game_clock(&still_clock);
            begin_game_run();
            run_headless_frames(frames);
            if (game_running) {
                stop_game_loop(4);
            }
        }
        set_game_clock(nullptr);
        end_game(0);
        close_saved_game();
        clear_restoring_flag();
    }
    program_state = menu_state;
    plat::remove_file(path);
    return accepted;
}

}  // namespace fuzz_support
