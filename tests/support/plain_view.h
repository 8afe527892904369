// The game view of a test that points at the map: the terrain view's own, shown at zoom 1, with its origin
// at (x, y) and `rows` rows on the screen's width; its limits are the ones a game's start sets for the
// loaded map (the whole map less the screen's width, and the classic 376 rows). hide() gives the rows back
// as they start.
#pragma once

#include <algorithm>
#include <cstdint>

#include "engine/base/screen.h"
#include "engine/map/terrain_view.h"
#include "engine/map/tile_cache.h"
#include "engine/map/view_services.h"
#include "engine/world/map_state.h"

namespace plain_view {

inline void show(int32_t x = 0, int32_t y = 0, int rows = 480) {
    const int width   = screen_bitmap.width != 0 ? screen_bitmap.width : 640;
    view_limit_x      = static_cast<uint32_t>(std::max(0, map_size.width_pixels - width));
    view_limit_y      = static_cast<uint32_t>(std::max(0, map_size.height_pixels - 376));
    screen_position_x = previous_view_x = static_cast<uint32_t>(x);
    screen_position_y = previous_view_y = static_cast<uint32_t>(y);
    game_view_height                    = rows;
    show_game_view();
}

inline void hide() {
    hide_game_view();
    game_view_height = 400;
}

}  // namespace plain_view
