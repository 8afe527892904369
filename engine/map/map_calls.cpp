#include "map/map_calls.h"

#include "map/Gamemap.h"
#include "map/tile_cache.h"

namespace {

// The entries before a folder above fills them. The table starts with these as a constant, before any
// filler of another file runs at start-up, so a filled entry is never overwritten by these.
int keeps_no_trigger(const uint8_t*) {
    return 0;
}
void nothing_for_colour(int, uint8_t) {}
bool no() {
    return false;
}
bool sends_nothing(int32_t, int32_t) {
    return false;
}
bool no_drag(int32_t*, int32_t*) {
    return false;
}
void    nothing_dirty(int, int, int, int) {}
void    no_sample(int32_t, int32_t) {}
int32_t unzoomed(int32_t pixels) {
    return pixels;
}
int classic_screen_width() {
    return 640;
}
int classic_view_rows() {
    return 400;
}
// The classic view: the map from the screen position at zoom 1.
void classic_screen_point(int sx, int sy, int32_t* mx, int32_t* my) {
    *mx = static_cast<int32_t>(screen_position_x) + sx;
    *my = static_cast<int32_t>(screen_position_y) + sy;
}
bool no_zoom_view(int32_t*, int32_t*, int32_t*, int32_t*) {
    return false;
}
void no_trace(const void*, int32_t, int32_t) {}
void no_panel() {}
void no_panel_to_place(int, int) {}
bool uncovered(int) {
    return false;
}
void                     mouse_stays(int, int) {}
const KovelPaletteEntry* tileset_palette() {
    return tileset.palette;
}
void no_colours(int, int, const KovelPaletteEntry*) {}
void no_cycles() {}
void no_cycle_range(int, int, int, int, const KovelPaletteEntry*, int) {}
void no_cycle_on(int) {}

constexpr MapCalls kSilentCalls = {
    .add_briefing_trigger      = keeps_no_trigger,
    .set_score_colour_remap    = nothing_for_colour,
    .network_game_in_progress  = no,
    .send_minimap_ping         = sends_nothing,
    .drag_scroll_step          = no_drag,
    .dialog_input_held         = no,
    .mark_dialogs_dirty        = nothing_dirty,
    .record_scroll_sample      = no_sample,
    .scale_by_zoom             = unzoomed,
    .full_view_height          = classic_view_rows,
    .game_screen_width         = classic_screen_width,
    .view_screen_to_map_point  = classic_screen_point,
    .zoomed_view_map_rect      = no_zoom_view,
    .trace_mark_view_set       = no_trace,
    .minimap_picture_changed   = no_panel,
    .place_minimap_picture     = no_panel_to_place,
    .screen_row_covered        = uncovered,
    .set_mouse_position        = mouse_stays,
    .fade_target_palette       = tileset_palette,
    .set_palette_entries       = no_colours,
    .clear_colour_cycling      = no_cycles,
    .set_colour_cycle_range    = no_cycle_range,
    .enable_colour_cycle_range = no_cycle_on,
};

}  // namespace

constinit MapCalls map_calls = kSilentCalls;
