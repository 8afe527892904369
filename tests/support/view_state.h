// The engine's values the game view reads (whether a game runs and a replay plays, the map's size, the
// classic screen position, the frame counter), kept while a test sets its own and given back when it ends;
// the view's own state (zoom, camera, TV mode, the frame-rate setting) starts fresh and is forgotten again.
#pragma once

#include <cstdint>

#include "engine/base/local_player.h"
#include "engine/game/game_loop.h"
#include "engine/video/cacheblit.h"
#include "engine/world/map_state.h"
#include "port/view/port_camera.h"
#include "port/view/port_frame_rate.h"
#include "port/view/port_game_view.h"
#include "port/view/port_tv_mode.h"

namespace test_support {

class SavedViewState {
public:
    SavedViewState()
        : running_(game_running),
          replay_(replay_playing),
          map_(map_size),
          x_(screen_position_x),
          y_(screen_position_y),
          frame_(frame_counter) {
        forget_view_state();
    }
    ~SavedViewState() {
        forget_view_state();
        game_running      = running_;
        replay_playing    = replay_;
        frame_counter     = frame_;
        screen_position_x = x_;
        screen_position_y = y_;
        set_map_size(map_.width_tiles, map_.height_tiles);
    }
    SavedViewState(const SavedViewState&)            = delete;
    SavedViewState& operator=(const SavedViewState&) = delete;

private:
    static void forget_view_state() {
        reset_camera();
        reset_tv_mode();
        forget_zoom();
        forget_view_width();
        forget_frame_rate_setting();
    }

    bool     running_;
    bool     replay_;
    MapSize  map_;
    uint32_t x_;
    uint32_t y_;
    uint32_t frame_;
};

}  // namespace test_support
