// The game view: screen layer 5, in which the map, its units and its fog are drawn, and the game loop's
// redraw of the screen.
//
// The layer is redrawn by the compositor wherever a 16 x 16 cell under it is dirty. A view that moved marks
// it wholly dirty and is copied whole from the terrain view's tile cache; otherwise only runs of dirty cells
// are copied, the sprites whose pictures touch them drawn again and their fog shaded again. While the view
// is zoomed the render view (port_game_view.h) stands a larger off-screen view in for the screen around the
// drawing, and the whole of it is drawn each time.
#pragma once

struct LayerArea;

inline constexpr int kGameViewLayer = 5;

// init_game_view_layer: at a game's start: layer 5 over the full view, drawn by cell_refresh, wholly dirty.
void init_game_view_layer();
// free_game_view_layer: at a game's end: the layer off.
void free_game_view_layer();
// cell_refresh: the layer's draw callback.
void cell_refresh(void* user, const LayerArea* area);
// invalidate_game_view: marks the game view's layer wholly dirty.
void invalidate_game_view();
// screen_changed: some cell of the screen is dirty.
bool screen_changed();
// draw_paced_game_screen: a present at the frame-rate limit's cadence: the whole game view drawn again, the
// screen's layers composed and the frame presented.
void draw_paced_game_screen();
// redraw_game_screen: the loop's redraw: the screen's layers composed and the frame presented. With the
// frame-rate limit on (frame_rate_setting not 0) only when a present is due, and then as
// draw_paced_game_screen, else only when the screen changed; true when it drew.
bool redraw_game_screen();
