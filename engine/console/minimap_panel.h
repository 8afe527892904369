// The minimap's panel on the console: the dialog that shows the map's minimap (map/minimap.h) with the box
// of the view, its frame, the terrain, message and alliance buttons, the clicks that move the view, ping or
// give orders, and the timers that repaint it. The menus' chat room opens the same panel as its map preview
// (terrain only, no timers).
#pragma once

#include <cstdint>

struct DialogControl;

// The panel, none while no minimap is open.
extern DialogControl* minimap_panel;

// init_minimap: at game set-up: the minimap prepared for a game, then "rez\minimap.bin" opened as the panel.
// open_minimap_panel: the same from a dialog already loaded (the panel's creation sets the scale, starts its
// timers and paints everything).
void init_minimap();
void open_minimap_panel(DialogControl* dialog);
// open_minimap_preview: the chat room's map preview from "rez\minimappreview.bin": terrain only, no timers.
void open_minimap_preview();
void open_minimap_preview_panel(DialogControl* dialog);
// free_minimap: closes the panel and frees the bitmaps and the ping pictures.
void free_minimap();

void minimap_tab_key();
void minimap_button_activate(int id);
// minimap_panel_point_to_map: a screen point over the picture as a map point (clamped into the minimap);
// the panel installs it as the view services' minimap_point_to_map while it is open.
bool minimap_panel_point_to_map(int x, int y, int32_t* map_x, int32_t* map_y);
// minimap_move_view: the view centred on a screen point of the picture.
void minimap_move_view(int x, int y);
void minimap_set_cursor_fraction(int32_t fx_percent, int32_t fy_percent);
// minimap_view_check_tick: the view check timer's work: the picture drawn again when the view has moved.
void minimap_view_check_tick();
// minimap_picture_rect: the picture's rectangle on the screen; false while no panel is open.
bool minimap_picture_rect(int16_t* left, int16_t* top, int16_t* right, int16_t* bottom);

// The map's table of calls reaches the panel through these: the composite changed (the picture is drawn
// again), the minimap took a new size (the picture is centred in the panel's 128 x 128 area).
void mark_minimap_picture_dirty();
void place_minimap_picture(int width, int height);
