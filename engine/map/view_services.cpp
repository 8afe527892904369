/*
 * Answers screen-to-map questions for callers that don't touch the terrain view directly. A single
 * shown flag gates the view queries and moves, and while the zoom record is shown its tables and
 * rectangle replace the plain origin arithmetic. Minimap points go through an installed function
 * table instead, independent of that flag.
 */
#include "map/view_services.h"

#include "base/screen.h"
#include "map/terrain_view.h"
#include "map/tile_cache.h"

ZoomViewRecord zoom_view_record;

namespace {

bool                   shown   = false;
// Kept as a pointer, not a copy, so the table must outlive its installation.
const MinimapServices* minimap = nullptr;

int screen_width() {
    return screen_bitmap.width != 0 ? screen_bitmap.width : 640;
}

}  // namespace

void show_game_view() {
    shown = true;
}

void hide_game_view() {
    shown = false;
}

bool game_view_shown() {
    return shown;
}

bool view_screen_to_map(int sx, int sy, int32_t* x, int32_t* y) {
    // On false, x and y are left unwritten, so callers must test the result first.
    if (!shown || sx < 0 || sy < 0 || sx >= screen_width() || sy >= game_view_height) {
        return false;
    }
    // A zoomed view shows the map through the camera's origin and scale, column by column and row by row.
    if (zoom_view_record.shown && sx < kMaxScreenWidth && sy < kScreenHeight) {
        *x = zoom_view_record.map_x[sx];
        *y = zoom_view_record.map_y[sy];
        // The bounds tested above are the two tables' lengths; a point beyond them falls through
        // to the origin sum.
        return true;
    }
    *x = static_cast<int32_t>(screen_position_x) + sx;
    *y = static_cast<int32_t>(screen_position_y) + sy;
    return true;
}

// Edges are inclusive, hence the minus one: origin 64 on a 640-wide screen gives right 703.
void view_get_map_rect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) {
    if (!shown) {
        *left = *top = *right = *bottom = 0;
        return;
    }
    if (zoom_view_record.shown) {
        *left   = zoom_view_record.left;
        *top    = zoom_view_record.top;
        *right  = zoom_view_record.right;
        *bottom = zoom_view_record.bottom;
        return;
    }
    *left   = static_cast<int32_t>(screen_position_x);
    *top    = static_cast<int32_t>(screen_position_y);
    *right  = *left + screen_width() - 1;
    *bottom = *top + game_view_height - 1;
}

int view_width() {
    return shown ? screen_width() : 0;
}

int view_height() {
    return shown ? game_view_height : 0;
}

void view_set_screen_position(int32_t x, int32_t y) {
    if (shown) {
        set_screen_position(x, y);
    }
}

void set_minimap_services(const MinimapServices* services) {
    minimap = services;
}

bool minimap_point_to_map(int sx, int sy, int32_t* x, int32_t* y) {
    if (minimap == nullptr || minimap->point_to_map == nullptr) {
        return false;
    }
    return minimap->point_to_map(sx, sy, x, y);
}
