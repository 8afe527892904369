#include "video/game_view.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/pass_keep_check.h"
#include "base/scene_marks.h"
#include "game/game_events.h"
#include "game/game_loop.h"
#include "game/game_view_calls.h"
#include "game/selection_box.h"
#include "map/Gamemap.h"
#include "map/fog_shade.h"
#include "map/map_events.h"
#include "map/scroll.h"
#include "map/terrain_view.h"
#include "sprites/CImage.h"
#include "sprites/CSprite.h"
#include "sprites/sprite_draw_events.h"
#include "video/cacheblit.h"
#include "video/game_view_record.h"
#include "video/imgrender.h"
#include "video/vidblit.h"
#include "video/vidinimo.h"
#include "video/view_draw_events.h"
#include "world/map_state.h"

namespace {

void set_up_game_view(const GameSettingUp& setting_up, void*) {
    if (setting_up.stage == GameSettingUp::Stage::view_coming) {
        init_game_view_layer();
    }
}
void leave_game_view(const GameEnding& ending, void*) {
    if (ending.stage == GameEnding::Stage::leaving) {
        free_game_view_layer();
    }
}
void fade_for_run(const GameRunAdvanced& run, void*) {
    if (run.stage == GameRunAdvanced::Stage::first_frames_ran) {
        set_palette_entries(0, static_cast<int>(std::size(tileset.palette)), tileset.palette);
        palette_fade_in(kGameFadeSteps);
    } else if (run.stage == GameRunAdvanced::Stage::loop_ended) {
        palette_fade_out(kGameFadeSteps);
    }
}
void centre_mouse_after_pause(const TriggerPauseChanged& pause, void*) {
    if (!pause.paused) {
        set_mouse_position(screen_bitmap.width / 2, screen_bitmap.height / 2);
    }
}
[[maybe_unused]] const bool kGameViewStagesHeard =
    (game_setting_up.listen(GameSettingUpPlace::screen, set_up_game_view),
     game_ending.listen(GameEndingPlace::screen, leave_game_view),
     game_run_advanced.listen(GameRunAdvancedPlace::screen, fade_for_run),
     trigger_pause_changed.listen(TriggerPauseChangedPlace::screen, centre_mouse_after_pause), true);

// The sprites' frames are painted as the sprites tell that each is due.
[[maybe_unused]] const bool kSpriteFramesHeard =
    (image_frame_drawn.listen(
         ImageFrameDrawnPlace::screen,
         [](const ImageFrameDrawn& drawn, void*) { blit_image_frame(drawn.image, drawn.frame); }),
     true);

// Sprites are listed by the map row (32 pixels) of their position; a picture reaches up to this many rows
// beyond its sprite's row, so the rows around the view are collected too.
constexpr int kSpriteRowMargin = 4;

int view_width() {
    return screen_bitmap.width;
}

// The terrain of the dirty cells of the game view, row by row of cells, each run of dirty cells one copy.
void copy_dirty_terrain() {
    const int columns = view_width() / kDirtyCellSize;
    const int rows    = game_view_height / kDirtyCellSize;
    for (int row = 0; row < rows; ++row) {
        const int y = row * kDirtyCellSize;
        for (int column = 0; column < columns;) {
            if (!screen_area_dirty(column * kDirtyCellSize, y, kDirtyCellSize, kDirtyCellSize)) {
                ++column;
                continue;
            }
            const int first = column;
            while (column < columns &&
                   screen_area_dirty(column * kDirtyCellSize, y, kDirtyCellSize, kDirtyCellSize)) {
                ++column;
            }
            const int x     = first * kDirtyCellSize;
            const int width = (column - first) * kDirtyCellSize;
            // The run's terrain paints over the console's pieces that reach into it: they are drawn again.
            game_view_area_redrawn.raise({x, y, x + width - 1, y + kDirtyCellSize - 1});
            if (tile_cache.hidden) {
                for (int r = 0; r < kDirtyCellSize; ++r) {
                    std::memset(screen_bitmap.data + static_cast<size_t>(y + r) * screen_bitmap.width + x, 0,
                                static_cast<size_t>(width));
                }
                continue;
            }
            copy_tile_cache_strip(y, x, width,
                                  tile_cache_position(screen_position_x + static_cast<uint32_t>(x),
                                                      screen_position_y + static_cast<uint32_t>(y)));
        }
    }
}

}  // namespace

namespace {

// The view the images' screen places are computed against between two drawings of the game view. Each game
// starts and ends on the program's first one, so that no view an earlier game drew leaks into the places a
// later game's images take.
constexpr ImageView kStartImageView = {0, 0, 640, 480};

}  // namespace

void init_game_view_layer() {
    image_view         = kStartImageView;
    ScreenLayer& layer = screen_layers[kGameViewLayer];
    layer.on           = 1;
    layer.flags        = 0;
    layer.x            = 0;
    layer.y            = 0;
    layer.width        = screen_bitmap.width;
    layer.height       = static_cast<uint16_t>(game_view_height);
    layer.draw         = &cell_refresh;
    layer.user         = nullptr;
    invalidate_game_view();
}

void free_game_view_layer() {
    screen_layers[kGameViewLayer] = ScreenLayer{};
    image_view                    = kStartImageView;
}

void invalidate_game_view() {
    ScreenLayer& layer = screen_layers[kGameViewLayer];
    layer.width        = screen_bitmap.width;
    layer.height       = static_cast<uint16_t>(game_view_height);
    invalidate_screen_layer(kGameViewLayer);
}

void cell_refresh(void*, const LayerArea*) {
    if (screen_bitmap.data == nullptr || !game_in_progress()) {
        return;
    }
    // The scene recorder hears the drawing begin and notes whether it began a recording of the view.
    game_view_draw_step.raise({GameViewDrawStep::Stage::begun});
    // A scene recording (the GPU scene) takes the whole view, as the zoomed view does.
    const bool recording = scene_marks.view_recording_begun;
    if (recording) {
        mark_game_view_dirty();
    }
    const bool whole = recording || game_view_record.zoom_installed ||
                       screen_area_all_dirty(0, 0, view_width(), game_view_height);
    if (whole && !recording) {
        // The whole view's terrain paints over every dialog that reaches into it (the console's minimap and
        // card, a menu over the game): each is drawn again over it, as the recording's redraw has them.
        game_view_area_redrawn.raise({0, 0, view_width() - 1, game_view_height - 1});
    }
    // Seen tiles whose terrain changed are drawn into the cache (and marked) before anything is copied; the
    // GPU scene keeps its own tiles while the view did not change, the pass-keep check redraws them anyway.
    const bool kept_terrain = scene_marks.view_as_kept_terrain;
    if (!kept_terrain || pass_keep_check_on()) {
        const uint32_t before = view_tiles_drawn;
        refresh_view_tiles();
        if (kept_terrain) {
            log_pass_keep_check("cell_refresh", view_tiles_drawn - before);
        }
    }
    if (whole) {
        update_view_fog_grid();
    } else {
        mark_changed_fog_cells();
    }
    image_view          = {static_cast<int32_t>(screen_position_x), static_cast<int32_t>(screen_position_y),
                           view_width(), game_view_height};
    const int first_row = static_cast<int>(screen_position_y / 32) - kSpriteRowMargin;
    const int last_row =
        static_cast<int>((screen_position_y + static_cast<uint32_t>(game_view_height)) / 32) +
        kSpriteRowMargin;
    sprite_update_rows_screen_positions(first_row, last_row);
    collect_visible_sprites(first_row, last_row);
    if (whole) {
        copy_tile_cache_view();
    } else {
        copy_dirty_terrain();
    }
    game_view_draw_step.raise({GameViewDrawStep::Stage::terrain_copied});
    draw_all_sprites();
    // The building placement box lies over the units; zoomed, it goes into the off-screen view with them.
    game_view_draw_step.raise({GameViewDrawStep::Stage::sprites_drawn});
    // The space tileset's stars show only where the terrain is empty; the fog shades all of it last.
    if (map_tileset_index == 1) {
        draw_star_field(!whole);
    }
    prepare_fine_fog_grid();
    draw_view_fog(whole);
    game_view_draw_step.raise({GameViewDrawStep::Stage::fog_drawn});
    // The drag box lies over everything of the view, at the screen's own places: after a zoomed view is
    // put back, and before a GPU scene's recording ends, so that it takes the outline's lines too.
    draw_selection_box();
    // The message lines lie over the whole view at their screen places, unshaded by the fog; their cells
    // were marked when a line came or went, so the terrain under a gone line is copied again. Drawn before
    // the recording ends, the GPU scene takes their letters as it takes the drag box's lines.
    game_view_drawn.raise({});
}

bool screen_changed() {
    return screen_area_dirty(0, 0, screen_bitmap.width, screen_bitmap.height);
}

void draw_paced_game_screen() {
    // An image that moved marks the screen only while the view is drawn (its old and new places, as the
    // draw recomputes them), and nothing else marks the view between two vision frames: a paced present
    // draws the whole view, or moving units would stay where an earlier drawing left them.
    invalidate_game_view();
    screen_stale.raise({ScreenStale::When::now});
}

bool redraw_game_screen() {
    if (game_clock_record.frame_rate_limit != 0) {
        if (!game_view_calls.present_due()) {
            return false;
        }
        draw_paced_game_screen();
        return true;
    }
    if (!screen_changed()) {
        return false;
    }
    screen_stale.raise({ScreenStale::When::now});
    return true;
}
