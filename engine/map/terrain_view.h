// The terrain of the game view: the view origin and its limits, and the tile cache it is copied from.
//
// Terrain is not drawn from the tileset every frame. A ring-buffer cache one tile wider and higher than the
// view holds the pixels of the tiles around the origin (map/tile_cache.h); a move within a tile changes
// only the read position, a move across a tile boundary draws the one newly exposed row or column, and only
// a jump refills the whole cache. What is drawn for a cell is its shown megatile (the terrain as the viewer
// last saw it); cells inside the view's window refresh their shown megatile on every draw of the view.
#pragma once

#include <cstdint>

#include "map/tile_cache.h"

// The view's tile origin (origin / 32), the origin of the last completed move, the largest origin in x and
// y, and the cache window: its size in tiles and the tile its contents start at.
extern uint16_t view_tile_x;
extern uint16_t view_tile_y;
extern uint32_t previous_view_x;
extern uint32_t previous_view_y;
extern uint32_t view_limit_x;
extern uint32_t view_limit_y;
extern int32_t  cache_columns;
extern int32_t  cache_rows;
extern uint16_t cache_tile_x;
extern uint16_t cache_tile_y;
// The tiles drawn into the cache since the start, which the pass-keep check counts over a pass; and the
// view's vision serial, which changes whenever what the terrain and the fog were drawn from changed without
// a move of the view (a restored snapshot, a new tileset), so that what was kept of them is drawn again.
extern uint32_t view_tiles_drawn;
extern uint32_t view_vision_serial;

// The terrain view's record, as the modern view sets it when it changes: whether the game view runs under
// the console (a mod's full map), taking all of the screen's rows; and the screen width the run uses (640 to
// 1,712, a multiple of 16), which a map's view start centres on, set as each game is set up (the classic 640
// until then: a test of the map alone).
struct TerrainViewRecord {
    bool    under_console    = false;
    int32_t run_screen_width = 640;
};
extern TerrainViewRecord terrain_view_record;
// full_view_rows: the rows of a screen `width` wide that the game view takes: 400 above the console, 480
// under it or on a screen wider than the classic 640.
int full_view_rows(int width, bool under_console);

// set_terrain_view_size: the cache window for a screen `width` wide with a game view `height` high: one
// more tile than the view needs each way, the ring's pitch and size following. False (nothing changed)
// when the ring would not fit the tileset's cache bitmap.
bool set_terrain_view_size(int width, int height);

// init_view_limits: at game start: the limits for the map and the screen, the origin on its tile origin.
void init_view_limits();
// mark_game_view_dirty: the whole game view is drawn again.
void mark_game_view_dirty();
// tile_in_view_window: the tile lies in the view's tile window, which refreshes its own remembered terrain.
bool tile_in_view_window(int column, int row);
// toggle_terrain_view: the window procedure's switch of the terrain view.
void toggle_terrain_view();
// reset_terrain_view: the terrain view's cache window and scroll state, at tileset load.
void reset_terrain_view();

// reset_terrain_view (at tileset load) sets the cache window for the screen and ends the live
// view until the next init_view_limits. set_screen_position: moves the origin to (x, y) clamped to the limits
// and rounded down to 8 pixels; nothing during a scroll animation. Redraws the whole cache when the tile
// origin changed.
void set_screen_position(int32_t x, int32_t y);
// scroll_view_*: move the origin by n pixels without rounding, clamped; 1 when it moved, 0 when not. Each
// tile crossed draws the one row or column it exposes.
int scroll_view_right(int n);
int scroll_view_left(int n);
int scroll_view_down(int n);
int scroll_view_up(int n);
// refill_tile_cache: every cache row from the tile origin again (after a change of the view's size).
void refill_tile_cache();
// redraw_map_rect: the tiles of a map rectangle that lie in the map and the cache window, drawn again.
void redraw_map_rect(int tile_x, int tile_y, int width, int height);
// fill_cache_row, fill_cache_column: one row (column) of the cache window from tile (x, y); rows below the
// map show megatile 0; a column outside the map is left as it was.
void fill_cache_row(int tile_x, int tile_y);
void fill_cache_column(int tile_x, int tile_y);
// draw_tile_to_cache: the megatile of a grid value (bit 15: a creep edge over it) at a ring position.
void draw_tile_to_cache(uint16_t value, uint32_t position, int tile_x, int tile_y);
// refresh_view_tiles: once per draw of the game view: every seen tile of the window whose live megatile
// differs from the shown one takes it and is drawn into the cache at once.
void refresh_view_tiles();

// The terrain view's whole state: its window, its cache and the origin. The zoomed render view draws a
// larger view into a cache of its own and puts the classic one back exactly as it was.
struct TerrainViewState {
    uint16_t  view_tile_x;
    uint16_t  view_tile_y;
    uint32_t  previous_view_x;
    uint32_t  previous_view_y;
    int32_t   cache_columns;
    int32_t   cache_rows;
    uint16_t  cache_tile_x;
    uint16_t  cache_tile_y;
    TileCache cache;
    uint32_t  screen_position_x;
    uint32_t  screen_position_y;
    int32_t   game_view_height;
};
TerrainViewState save_terrain_view();
void             restore_terrain_view(const TerrainViewState& state);
// terrain_cache_bytes_for: the bytes of the cache a view `width` x `height` pixels needs.
uint64_t terrain_cache_bytes_for(int width, int height);
// install_terrain_view: a view `width` x `height` pixels whose top-left is map pixel (x, y), its cache in
// `buffer` (`size` bytes; refill_tile_cache draws it); false, nothing changed, when the buffer is too small.
bool install_terrain_view(uint8_t* buffer, uint64_t size, int width, int height, uint32_t x, uint32_t y);
