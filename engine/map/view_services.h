// What the selections, right clicks, input and console use of the game view: converting a screen point to
// the map, the visible map rectangle, the view's size and moving it. Each reads the terrain view below (its
// origin, the screen's width and the view's rows) and, while the modern view shows its zoom view, where that
// view puts a screen point and which map rectangle it shows (its record below). The game's
// start shows the view; until then, and once a game taken down hides it, a screen point maps to nothing, the
// view rectangle is empty, the view's size is 0 and it does not move.
#pragma once

#include <cstdint>

#include "base/screen.h"

// The zoom view's record, as the modern view sets it whenever the zoomed picture it shows or the screen under
// it changes: whether a zoom view is shown (its picture on the screen, not while it is being drawn); the map
// rectangle it shows, the camera's origin to the laid-out screen's far corner, edges included; and where the
// centre of each screen column and row of the game view lies on the map through the camera, which a screen
// point maps by (the camera's scale and origin are the same on every column, so a point's map x follows its
// column alone and its map y its row). None is shown until the view sets one: a test of the map alone sees
// the classic view.
struct ZoomViewRecord {
    bool    shown                  = false;
    int32_t left                   = 0;
    int32_t top                    = 0;
    int32_t right                  = 0;
    int32_t bottom                 = 0;
    int32_t map_x[kMaxScreenWidth] = {};
    int32_t map_y[kScreenHeight]   = {};
};
extern ZoomViewRecord zoom_view_record;

// show_game_view: the game view is there (the game's start, once the view's limits follow the map);
// hide_game_view: it is gone (a game taken down outside the state loop).
void show_game_view();
void hide_game_view();
bool game_view_shown();

// view_screen_to_map: a point of the game view (the screen's width, the view's rows) as a map point; false
// off the view or without one.
bool view_screen_to_map(int sx, int sy, int32_t* x, int32_t* y);
// view_get_map_rect: the map rectangle the view shows (the zoom view's while one is shown), edges included.
void view_get_map_rect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom);
int  view_width();
int  view_height();
// view_set_screen_position: the view's origin moved there (terrain_view.h's set_screen_position).
void view_set_screen_position(int32_t x, int32_t y);

// The minimap: a screen point over its picture as a map point; false (nothing) while no minimap panel has
// installed its table.
struct MinimapServices {
    bool (*point_to_map)(int sx, int sy, int32_t* x, int32_t* y);
};
void set_minimap_services(const MinimapServices* services);  // null: no minimap panel
bool minimap_point_to_map(int sx, int sy, int32_t* x, int32_t* y);
