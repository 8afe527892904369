// What the selections, right clicks, input and console use of the game view: converting a screen point to
// the map, the visible map rectangle, the view's size and moving it. The terrain view installs its table when
// it is set up (tests install tables of their own); without one a screen point maps to nothing, the view
// rectangle is empty and the view does not move.
#pragma once

#include <cstdint>

struct ViewServices {
    bool (*screen_to_map)(int sx, int sy, int32_t* x, int32_t* y);
    void (*get_view_map_rect)(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom);
    int (*game_view_width)();
    int (*game_view_height)();
    void (*set_screen_position)(int32_t x, int32_t y);
};
void set_view_services(const ViewServices* services);  // null: no view

bool view_screen_to_map(int sx, int sy, int32_t* x, int32_t* y);
void view_get_map_rect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom);
int  view_width();
int  view_height();
void view_set_screen_position(int32_t x, int32_t y);

// The minimap: a screen point over its picture as a map point; false (nothing) while no minimap panel has
// installed its table.
struct MinimapServices {
    bool (*point_to_map)(int sx, int sy, int32_t* x, int32_t* y);
};
void set_minimap_services(const MinimapServices* services);  // null: no minimap panel
bool minimap_point_to_map(int sx, int sy, int32_t* x, int32_t* y);
