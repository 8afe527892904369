#include "map/map_calls.h"

#include "map/Gamemap.h"
#include "map/tile_cache.h"

namespace {

// The entries before a folder above fills them. The table starts with these as a constant, before any
// filler of another file runs at start-up, so a filled entry is never overwritten by these.
bool no_drag(int32_t*, int32_t*) {
    return false;
}
// The classic view: the map from the screen position at zoom 1.
void classic_screen_point(int sx, int sy, int32_t* mx, int32_t* my) {
    *mx = static_cast<int32_t>(screen_position_x) + sx;
    *my = static_cast<int32_t>(screen_position_y) + sy;
}

constexpr MapCalls kSilentCalls = {
    .drag_scroll_step         = no_drag,
    .view_screen_to_map_point = classic_screen_point,
};

}  // namespace

constinit MapCalls map_calls = kSilentCalls;
