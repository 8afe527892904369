#include "map/terrain_view.h"

#include <algorithm>

#include "base/screen.h"
#include "map/Creep.h"
#include "map/Gamemap.h"
#include "map/los.h"
#include "map/map_events.h"
#include "map/minimap.h"
#include "map/scroll.h"
#include "port/base/port_alloc.h"
#include "port/svc/svc_presenter.h"
#include "world/map_state.h"

uint16_t view_tile_x     = 0;
uint16_t view_tile_y     = 0;
uint32_t previous_view_x = 0;
uint32_t previous_view_y = 0;
uint32_t view_limit_x    = 0;
uint32_t view_limit_y    = 0;
int32_t  cache_columns   = 21;
int32_t  cache_rows      = 14;
uint16_t cache_tile_x    = 0;
uint16_t cache_tile_y    = 0;

TerrainViewRecord terrain_view_record;

// Only what is shown reads these two; no game state follows them.
uint32_t view_tiles_drawn   = 0;
uint32_t view_vision_serial = 0;

namespace {

// Set by init_view_limits at game start: only a running game's view refreshes its window's tiles itself.
bool view_live = false;

// Rows of the map that the vertical limit keeps below the origin: (12 tiles - 1) x 32 + 24.
constexpr int kVerticalViewRows = 376;

int screen_width() {
    return screen_bitmap.width != 0 ? screen_bitmap.width : 640;
}

int map_width() {
    return map_size.width_tiles;
}

int map_height() {
    return map_size.height_tiles;
}

uint16_t shown_megatile(int tx, int ty) {
    const size_t i = static_cast<size_t>(ty) * map_width() + tx;
    return i < map_megatile_grid.size() ? map_megatile_grid[i] : 0;
}

// The ring position of the tile in cache column c and row r away from the cache tile origin's corner: map
// tile (tx, ty) starts at (32 tx + 32 pitch ty) mod size.
uint32_t tile_position(int tx, int ty) {
    return tile_cache_position(32u * static_cast<uint32_t>(tx), 32u * static_cast<uint32_t>(ty));
}

uint32_t advance(uint32_t position, uint32_t by) {
    position += by;
    return position >= tile_cache.size ? position - tile_cache.size : position;
}

void bind_cache_buffer() {
    tile_cache.buffer            = terrain_picture_cache.empty() ? nullptr : terrain_picture_cache.data();
    tile_cache.minitile_pictures = tileset.minitile_pictures.data();
    tile_cache.minitile_count    = static_cast<uint32_t>(tileset.minitile_pictures.size() / 64);
}

}  // namespace

bool set_terrain_view_size(int width, int height) {
    const int32_t  columns = (width + 31) / 32 + 1;
    const int32_t  rows    = (height + 31) / 32 + 1;
    const uint64_t size    = static_cast<uint64_t>(columns) * 32 * rows * 32;
    if (width <= 0 || height <= 0 ||
        (!terrain_picture_cache.empty() && size > terrain_picture_cache.size())) {
        return false;
    }
    cache_columns    = columns;
    cache_rows       = rows;
    game_view_height = height;
    tile_cache.pitch = static_cast<uint32_t>(columns * 32);
    tile_cache.size  = static_cast<uint32_t>(size);
    bind_cache_buffer();
    fog_grids_fit_view(columns, rows);
    return true;
}

TerrainViewState save_terrain_view() {
    return {view_tile_x,   view_tile_y,       previous_view_x,   previous_view_y,
            cache_columns, cache_rows,        cache_tile_x,      cache_tile_y,
            tile_cache,    screen_position_x, screen_position_y, game_view_height};
}

void restore_terrain_view(const TerrainViewState& s) {
    view_tile_x       = s.view_tile_x;
    view_tile_y       = s.view_tile_y;
    previous_view_x   = s.previous_view_x;
    previous_view_y   = s.previous_view_y;
    cache_columns     = s.cache_columns;
    cache_rows        = s.cache_rows;
    cache_tile_x      = s.cache_tile_x;
    cache_tile_y      = s.cache_tile_y;
    tile_cache        = s.cache;
    screen_position_x = s.screen_position_x;
    screen_position_y = s.screen_position_y;
    game_view_height  = s.game_view_height;
}

uint64_t terrain_cache_bytes_for(int width, int height) {
    const uint64_t columns = static_cast<uint64_t>((width + 31) / 32 + 1);
    const uint64_t rows    = static_cast<uint64_t>((height + 31) / 32 + 1);
    return columns * 32 * rows * 32;
}

bool install_terrain_view(uint8_t* buffer, uint64_t size, int width, int height, uint32_t x, uint32_t y) {
    const uint64_t needed = terrain_cache_bytes_for(width, height);
    if (buffer == nullptr || width <= 0 || height <= 0 || needed > size || needed > UINT32_MAX) {
        return false;
    }
    cache_columns     = (width + 31) / 32 + 1;
    cache_rows        = (height + 31) / 32 + 1;
    game_view_height  = height;
    tile_cache.buffer = buffer;
    tile_cache.pitch  = static_cast<uint32_t>(cache_columns * 32);
    tile_cache.size   = static_cast<uint32_t>(needed);
    fog_grids_fit_view(cache_columns, cache_rows);
    screen_position_x = x;
    screen_position_y = y;
    previous_view_x   = x;
    previous_view_y   = y;
    view_tile_x       = static_cast<uint16_t>(x / 32);
    view_tile_y       = static_cast<uint16_t>(y / 32);
    cache_tile_x      = view_tile_x;
    cache_tile_y      = view_tile_y;
    return true;
}

int full_view_rows(int width, bool under_console) {
    return under_console || width > 640 ? 480 : 400;
}

void reset_terrain_view() {
    view_live = false;
    // The console hidden or a wide screen gives the view all of the screen's rows.
    set_terrain_view_size(screen_width(), full_view_rows(screen_width(), terrain_view_record.under_console));
    reset_scroll_animation();
}

void init_view_limits() {
    bind_cache_buffer();
    view_live = true;
    // A map lower than the view keeps its origin at 0 rather than wrapping the limit to a huge value.
    view_limit_x      = static_cast<uint32_t>(std::max(0, map_width() * 32 - screen_width()));
    view_limit_y      = static_cast<uint32_t>(std::max(0, map_height() * 32 - kVerticalViewRows));
    screen_position_x = view_tile_x * 32u;
    screen_position_y = view_tile_y * 32u;
    previous_view_x   = screen_position_x;
    previous_view_y   = screen_position_y;
    // The cache's window starts on the view with its tiles drawn: a view that never moves (a watcher's at the
    // map's corner) would otherwise show only the tiles that came into sight with another picture.
    cache_tile_x = view_tile_x;
    cache_tile_y = view_tile_y;
    refill_tile_cache();
}

void set_screen_position(int32_t x, int32_t y) {
    // The camera trace names the routine that moved the view and the position it asked for, before the clamp.
    view_move_asked.raise({__builtin_return_address(0), x, y});
    if (scroll_animation_active()) {
        return;
    }
    const uint32_t nx = (x < 0 ? 0u : std::min(static_cast<uint32_t>(x), view_limit_x)) & ~7u;
    const uint32_t ny = (y < 0 ? 0u : std::min(static_cast<uint32_t>(y), view_limit_y)) & ~7u;
    view_tile_x       = static_cast<uint16_t>(nx / 32);
    view_tile_y       = static_cast<uint16_t>(ny / 32);
    if (nx == previous_view_x && ny == previous_view_y) {
        return;
    }
    move_star_field(static_cast<int32_t>(nx - previous_view_x), static_cast<int32_t>(ny - previous_view_y),
                    true);
    screen_position_x = nx;
    screen_position_y = ny;
    previous_view_x   = nx;
    previous_view_y   = ny;
    if (view_tile_x != cache_tile_x || view_tile_y != cache_tile_y) {
        cache_tile_x = view_tile_x;
        cache_tile_y = view_tile_y;
        refill_tile_cache();
    }
    mark_game_view_dirty();
}

void refill_tile_cache() {
    for (int r = 0; r < cache_rows; ++r) {
        fill_cache_row(view_tile_x, view_tile_y + r);
    }
}

void fill_cache_row(int tx, int ty) {
    if (tile_cache.size == 0) {
        return;
    }
    uint32_t position = tile_position(tx, ty);
    if (ty >= map_height()) {
        for (int c = 0; c < cache_columns; ++c, position = advance(position, 32)) {
            draw_tile_to_cache(0, position, tx + c, ty);
        }
        return;
    }
    const int count = std::min(cache_columns, map_width() - tx);
    for (int c = 0; c < count; ++c, position = advance(position, 32)) {
        draw_tile_to_cache(shown_megatile(tx + c, ty), position, tx + c, ty);
    }
}

void fill_cache_column(int tx, int ty) {
    if (tile_cache.size == 0 || tx < 0 || tx >= map_width()) {
        return;
    }
    uint32_t  position = tile_position(tx, ty);
    const int count    = std::min(cache_rows, map_height() - ty + 1);
    for (int r = 0; r < count; ++r, position = advance(position, 32 * tile_cache.pitch)) {
        draw_tile_to_cache(ty + r < map_height() ? shown_megatile(tx, ty + r) : 0, position, tx, ty + r);
    }
}

void redraw_map_rect(int tile_x, int tile_y, int width, int height) {
    const int left   = std::max({tile_x, 0, static_cast<int>(cache_tile_x)});
    const int top    = std::max({tile_y, 0, static_cast<int>(cache_tile_y)});
    const int right  = std::min({tile_x + width, map_width(), cache_tile_x + cache_columns});
    const int bottom = std::min({tile_y + height, map_height(), cache_tile_y + cache_rows});
    for (int ty = top; ty < bottom; ++ty) {
        for (int tx = left; tx < right; ++tx) {
            draw_tile_to_cache(shown_megatile(tx, ty), tile_position(tx, ty), tx, ty);
        }
    }
}

void draw_tile_to_cache(uint16_t value, uint32_t position, int tile_x, int tile_y) {
    // The cache is drawn even while the GPU draws the terrain from the recorded ring: the rows of the view
    // under a cover shape (the console's see-through parts) are copied from it onto the screen.
    ++view_tiles_drawn;
    view_tile_drawn.raise({value, tile_x, tile_y});
    if (tile_cache.buffer == nullptr) {
        return;
    }
    const uint32_t  megatile = value & 0x7FFF;
    const uint32_t* refs     = static_cast<const uint32_t*>(tileset.picture_refs);
    // A megatile past the tileset's references (a damaged ".vx4") draws nothing rather than reading beyond.
    if (refs != nullptr && (megatile + 1) * 64 <= kovel_block_size(tileset.picture_refs)) {
        refs += 16 * megatile;
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                draw_minitile_to_cache(refs[4 * r + c], advance(position, 8 * r * tile_cache.pitch + 8 * c));
            }
        }
    }
    if ((value & 0x8000) != 0) {
        draw_creep_edge_to_cache(tile_x, tile_y, position);
    }
}

namespace {

// Moves the cache window one tile at a time after the tile origin, drawing what each step exposes.
void follow_tile_origin() {
    while (cache_tile_x < view_tile_x) {
        ++cache_tile_x;
        fill_cache_column(cache_tile_x + cache_columns - 1, cache_tile_y);
    }
    while (cache_tile_x > view_tile_x) {
        --cache_tile_x;
        fill_cache_column(cache_tile_x, cache_tile_y);
    }
    while (cache_tile_y < view_tile_y) {
        ++cache_tile_y;
        fill_cache_row(cache_tile_x, cache_tile_y + cache_rows - 1);
    }
    while (cache_tile_y > view_tile_y) {
        --cache_tile_y;
        fill_cache_row(cache_tile_x, cache_tile_y);
    }
}

int scroll_to(int64_t x, int64_t y) {
    const uint32_t nx = static_cast<uint32_t>(std::clamp<int64_t>(x, 0, view_limit_x));
    const uint32_t ny = static_cast<uint32_t>(std::clamp<int64_t>(y, 0, view_limit_y));
    if (nx == screen_position_x && ny == screen_position_y) {
        return 0;
    }
    move_star_field(static_cast<int32_t>(nx - screen_position_x),
                    static_cast<int32_t>(ny - screen_position_y), false);
    screen_position_x = nx;
    screen_position_y = ny;
    // A scroll is a completed move too: a later jump measures the star field's move from here, and a jump
    // back to where the last jump went is not mistaken for no move.
    previous_view_x = nx;
    previous_view_y = ny;
    view_tile_x     = static_cast<uint16_t>(nx / 32);
    view_tile_y     = static_cast<uint16_t>(ny / 32);
    follow_tile_origin();
    return 1;
}

}  // namespace

int scroll_view_right(int n) {
    return scroll_to(static_cast<int64_t>(screen_position_x) + n, screen_position_y);
}
int scroll_view_left(int n) {
    return scroll_to(static_cast<int64_t>(screen_position_x) - n, screen_position_y);
}
int scroll_view_down(int n) {
    return scroll_to(screen_position_x, static_cast<int64_t>(screen_position_y) + n);
}
int scroll_view_up(int n) {
    return scroll_to(screen_position_x, static_cast<int64_t>(screen_position_y) - n);
}

bool tile_in_view_window(int column, int row) {
    return view_live && tile_cache.size != 0 && column >= view_tile_x &&
           column < view_tile_x + cache_columns && row >= view_tile_y && row < view_tile_y + cache_rows;
}

void refresh_view_tiles() {
    const int right  = std::min(view_tile_x + cache_columns, map_width());
    const int bottom = std::min(view_tile_y + cache_rows, map_height());
    for (int ty = view_tile_y; ty < bottom; ++ty) {
        bool changed = false;
        for (int tx = view_tile_x; tx < right; ++tx) {
            const size_t   i    = static_cast<size_t>(ty) * map_width() + tx;
            const uint32_t word = map_tile_flags[i];
            if (!viewer_sees_tile(static_cast<int>(i), word)) {
                continue;
            }
            if (!take_live_megatile(static_cast<int>(i), tx, ty)) {
                continue;
            }
            draw_tile_to_cache(map_megatile_grid[i], tile_position(tx, ty), tx, ty);
            changed = true;
        }
        if (changed) {
            mark_minimap_dirty();
        }
    }
}

void mark_game_view_dirty() {
    mark_screen_dirty(0, 0, screen_width() - 1, game_view_height - 1);
    // The view's redraw paints over the console's pieces that reach up into it: they are drawn again too.
    game_view_area_redrawn.raise({0, 0, screen_width() - 1, game_view_height - 1});
}

void toggle_terrain_view() {
    tile_cache.hidden = !tile_cache.hidden;
    mark_game_view_dirty();
}
