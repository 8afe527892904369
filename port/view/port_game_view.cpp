/*
 * Chooses the screen's width, keeps a zoom that glides towards its target, and draws the zoomed
 * game view through an off-screen buffer. A width asked for during a game waits in pending_width
 * until update_view_pass applies it, moving the cursor, the dialogs and the scroll along. The zoom
 * is a pair, target and current, and zoom_step brings the second to the first. For each zoomed
 * drawing prepare_render_view saves the classic screen, terrain view and image view and installs
 * larger ones, and restore_render_view puts them back and resamples the result to screen size. The
 * two must run as a pair, and the listeners registered near the end call them at the drawing's
 * stages.
 */
#include "port/view/port_game_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/base/input_handlers.h"
#include "engine/base/local_player.h"
#include "engine/base/program_state.h"
#include "engine/console/StatLB.h"
#include "engine/console/console_state_record.h"
#include "engine/console/minimap_panel.h"
#include "engine/console/placebox.h"
#include "engine/console/statcmd.h"
#include "engine/console/statdata.h"
#include "engine/console/statport.h"
#include "engine/console/statres.h"
#include "engine/console/status.h"
#include "engine/console/textbox.h"
#include "engine/dialogs/dialog_open_events.h"
#include "engine/dialogs/dlg.h"
#include "engine/game/game_events.h"
#include "engine/game/game_loop.h"
#include "engine/map/fog_shade.h"
#include "engine/map/scroll.h"
#include "engine/map/terrain_view.h"
#include "engine/map/view_services.h"
#include "engine/sprites/CImage.h"
#include "engine/svc/svc_missing.h"
#include "engine/video/cacheblit.h"
#include "engine/video/game_view.h"
#include "engine/video/game_view_record.h"
#include "engine/video/vidblit.h"
#include "engine/video/view_draw_events.h"
#include "engine/world/map_state.h"
#include "platform/folders.h"
#include "platform/memory.h"
#include "port/base/port_json.h"
#include "port/base/port_launch_record.h"
#include "port/base/port_settings.h"
#include "port/base/port_string.h"
#include "port/scene/port_gpu_scene.h"
#include "port/scene/port_scene_recorder.h"
#include "port/scene/port_terrain_rings.h"
#include "port/svc/svc_control.h"
#include "port/svc/svc_presenter.h"
#include "port/view/port_camera.h"
#include "port/view/port_camera_trace.h"
#include "port/view/port_frame_clock.h"
#include "port/view/port_tv_mode.h"
#include "port/window/port_present.h"
#include "port/window/port_video.h"
#include "port/window/port_view_record.h"

namespace {

constexpr const char* kSection         = "vantrell";
constexpr int         kNarrowWide      = 848;
constexpr int32_t     kSoftwareLimit   = 8192;
// Both limits are multiples of 16 (32752 is 2047 times 16), so a buffer width cut to one of them
// still consists of whole 16-pixel steps.
constexpr int32_t     kGpuLimit        = 32752;
constexpr double      kSoftwareMaxZoom = 4;

// Returns the fallback itself when the read fails, whatever the call left in `value`.
double setting_number(const char* key, double fallback) {
    double value = fallback;
    return settings_get_number(kSection, key, value) ? value : fallback;
}

// --- the view width ---
int run_width      = 0;
// 0 means that no change is waiting; otherwise it is the width for the next update_view_pass in a
// game.
int pending_width  = 0;
int display_width  = 0;
int display_height = 0;

// --- the zoom ---
double      target          = 1;
// What the view shows now. It differs from the target only while a glide is under way.
double      current         = 1;
// The setting the zoom is saved under; load_zoom_setting switches it between played games and
// replays, so that each keeps its own zoom.
const char* zoom_key        = "zoom";
bool        glide_slow      = false;
uint64_t    last_step       = 0;  // counter; 0 before the first step
bool        zoom_set_up     = false;
// While set, load_zoom_setting leaves the zoom alone, so the environment's value outlives the
// start of a game.
bool        zoom_from_env   = false;
bool        force_zoom      = false;
int         smooth_override = -1;  // -1 none, else 0 or 1 for this run
// The tunables' variables: the target zoom and the camera's last choice of gliding, kept as they change.
float zoom_tunable   = 1;
float smooth_tunable = 1;

// Changes to the target go through here, because a direct write would leave the tunable showing an
// old zoom.
void set_target(double zoom) {
    target       = zoom;
    zoom_tunable = static_cast<float>(zoom);
}

// The zoom the view shows now; the map's scroll follows it through its record, in 2^-32 steps of one.
void set_current(double zoom) {
    current            = zoom;
    scroll_record.zoom = std::llround(zoom * static_cast<double>(kScrollZoomOne));
}

void set_up_zoom() {
    if (zoom_set_up) {
        return;
    }
    // Set before the work, so that a call back into the zoom functions from the registration below
    // finds the set-up done instead of starting it again.
    zoom_set_up   = true;
    zoom_from_env = false;
    if (auto text = plat::get_env("VANTRELL_ZOOM")) {
        char*        end   = nullptr;
        const double value = std::strtod(text->c_str(), &end);
        // Text after the number is ignored, and a NaN fails both comparisons. The value is not
        // clamped to the current limits here; zoom_step does that, so 0.5 becomes 1 outside a
        // replay.
        if (end != text->c_str() && value >= 0.5 && value <= 32) {
            set_target(value);
            set_current(value);
            zoom_from_env = true;
        }
    }
    auto forced = plat::get_env("VANTRELL_ZOOM_FORCE");
    force_zoom  = forced && !forced->empty() && (*forced)[0] == '1';
    register_view_tunables();
}

bool in_game() {
    return game_in_progress();
}

// Replays and cutscenes may zoom out further than a played game, and fit the whole map.
bool watching() {
    return in_game() && replay_playing;
}

// A tile is 32 pixels on a side, so a map 128 tiles wide is 4096 pixels wide.
int32_t map_pixels_wide() {
    return static_cast<int32_t>(map_size.width_tiles) * 32;
}
int32_t map_pixels_high() {
    return static_cast<int32_t>(map_size.height_tiles) * 32;
}

// Before the screen has a size its width is 0, and the classic width stands in. The console counts
// as shown here, whatever the terrain view's record says.
ScreenGeometry current_geometry() {
    return screen_geometry_for(screen_bitmap.width != 0 ? screen_bitmap.width : kClassicViewWidth, false);
}

double clamp_zoom(double zoom) {
    // std::clamp requires its lower bound not to exceed its upper one, hence the inner max.
    return std::clamp(zoom, least_zoom(), std::max(least_zoom(), max_zoom()));
}

// A tool's write of the zoom goes through the view's own clamp; a write of the smoothing overrides the
// setting for this run only, the setting left as it is.
void hear_tunable_written(const TunableWritten& written, void*) {
    // The tunable is recognised by the address of its variable. set_zoom_target then writes the
    // clamped value back into that variable, so the tool reads what really took effect.
    if (written.tunable.value == &zoom_tunable) {
        set_zoom_target(written.value);
    } else if (written.tunable.value == &smooth_tunable) {
        // Anything from 0.5 up counts as on, and the variable is rewritten to exactly 0 or 1.
        smooth_override = written.value >= 0.5 ? 1 : 0;
        smooth_tunable  = static_cast<float>(smooth_override);
    }
}

}  // namespace

// --- the screen geometry ---------------------------------------------------------------------------------

int snap16(int value) {
    // Rounds to the nearest multiple of 16, a half going up: 853 becomes 848 and 856 becomes 864.
    return (value + 8) / 16 * 16;
}

// All sizes follow from the snapped and clamped width. For 848 there are 27 tile columns, 28 with
// the spare one, and a stride of 896 bytes. With 400 view rows there are 14 tile rows, and the
// cache takes 14 * 28672 = 401408 bytes, which is the stride times 448 lines.
ScreenGeometry screen_geometry_for(int width, bool console_hidden) {
    const int      w = std::clamp(snap16(width), kClassicViewWidth, kWidestView);
    ScreenGeometry g{};
    g.screen_width     = w;
    g.buffer_height    = 480;
    g.full_view_height = full_view_rows(w, console_hidden);
    g.game_view_height = 400;
    g.wide_shift       = (w - kClassicViewWidth) / 2;
    const int columns  = (w + 31) / 32;
    g.tile_columns_1   = columns + 1;
    g.tile_rows_1      = (g.full_view_height + 31) / 32 + 1;
    g.tile_stride      = columns * 32 + 32;
    g.tile_cache_size  = g.tile_rows_1 * (columns * 1024 + 1024);
    g.dirty_columns    = (w + 15) / 16;
    g.dirty_rows       = 30;
    return g;
}

// --- the view width --------------------------------------------------------------------------------------

int view_option_width(const std::string& text) {
    // Accepts a width ("848") or an aspect ("16:9", which is 16 * 480 / 9 = 853 and snaps to 848).
    // 0 means the text gives no width, so that the caller falls back to the setting, whereas a
    // zero or negative number asks for the classic width.
    if (text.empty()) {
        return 0;
    }
    char*      end   = nullptr;
    const long width = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str()) {
        return 0;
    }
    long wanted = width;
    if (*end == ':') {
        const char* rest   = end + 1;
        const long  height = std::strtol(rest, &end, 10);
        if (end == rest) {
            return 0;
        }
        wanted = width <= 0 || height <= 0 ? kClassicViewWidth : width * 480 / height;
    } else if (*end != '\0') {
        return 0;
    } else if (width <= 0) {
        wanted = kClassicViewWidth;
    }
    // Brings the long into a range where neither the cast to int nor the addition in snap16 can
    // overflow.
    wanted = std::min<long>(wanted, 1 << 20);
    return std::clamp(snap16(static_cast<int>(wanted)), kClassicViewWidth, kWidestView);
}

int launch_view_width() {
    return view_option_width(get_launch_options().view);
}

// The width that gives 480 lines the display's shape: 1920 by 1080 gives 853, snapped to 848, and
// 2560 by 1080 gives 1137, snapped to 1136. An unknown display gives 0. The product is taken in 64
// bits so that large sizes do not overflow.
int display_view_width(int width, int height) {
    if (width <= 0 || height <= 0) {
        return 0;
    }
    return snap16(static_cast<int>(static_cast<int64_t>(width) * 480 / height));
}

// Setting 0 is the classic width, 2 the fixed 848, and any other value follows the display. A
// derived width below 656, including the 0 of an unknown display, falls back to 848.
int view_width_for_setting(int view, int derived) {
    if (view == 0) {
        return kClassicViewWidth;
    }
    if (view == 2) {
        return kNarrowWide;
    }
    if (derived > kWidestView) {
        return kWidestView;
    }
    return derived >= 656 ? derived : kNarrowWide;
}

// Takes effect only when both numbers are positive; otherwise derived_view_width goes back to the
// window's own aspect.
void set_view_display_size(int width, int height) {
    display_width  = width;
    display_height = height;
}

namespace {

// The display-derived width: the display a test or the settings screen gave, else the game window's own.
int derived_view_width() {
    if (display_width > 0 && display_height > 0) {
        return display_view_width(display_width, display_height);
    }
    const int aspect = display_aspect_width();
    return aspect > 0 ? snap16(aspect) : 0;
}

}  // namespace

int current_view_width() {
    // Worked out once and kept for the run, a launch option winning over the setting.
    // forget_view_width clears it, and set_view_setting replaces it.
    if (run_width == 0) {
        const int launched = launch_view_width();
        run_width          = launched > 0 ? launched
                                          : view_width_for_setting(static_cast<int>(setting_number("view", 1)),
                                                                   derived_view_width());
    }
    return run_width;
}

int set_view_setting(int view) {
    settings_set_number(kSection, "view", view);
    // The last wide choice is kept apart from the current one, so that toggling back from the
    // classic width finds it again.
    if (view != 0) {
        settings_set_number(kSection, "viewWide", view);
    }
    // A width from the launch options stays in force: the setting is stored but run_width is not
    // changed.
    if (const int launched = launch_view_width(); launched > 0) {
        return launched;
    }
    run_width = view_width_for_setting(view, derived_view_width());
    return run_width;
}

int view_setting() {
    const int view = static_cast<int>(setting_number("view", 1));
    // Folds every stored value other than 0 and 2 into 1, the display-derived width.
    return view == 0 || view == 2 ? view : 1;
}

// Only leaves a request in pending_width and returns whether it is for a wide view. The screen is
// laid out again later, by update_view_pass.
bool toggle_wide_view() {
    if (current_geometry().screen_width > kClassicViewWidth) {
        pending_width = kClassicViewWidth;
        return false;
    }
    int wanted = launch_view_width();
    // This covers a launch width that is not wide as well as none at all (0). Taking it would make
    // the toggle change nothing.
    if (wanted <= kClassicViewWidth) {
        const int derived = derived_view_width();
        // A derived width of 0, from an unknown display, also lands here and gives 848.
        if (static_cast<int>(setting_number("viewWide", 1)) == 2 || derived < kClassicViewWidth) {
            wanted = kNarrowWide;
        } else if (derived >= 1728) {
            wanted = kWidestView;
        } else if (derived == kClassicViewWidth) {
            // The display itself has the classic shape, so its own width would leave the toggle
            // without effect.
            wanted = kNarrowWide;
        } else {
            wanted = derived;
        }
    }
    pending_width = std::clamp(snap16(wanted), kClassicViewWidth, kWidestView);
    return true;
}

// Unlike qm_view_toggle, this also stores the choice, so it holds for later runs.
void toggle_view_setting() {
    if (!in_game()) {
        return;
    }
    if (toggle_wide_view()) {
        settings_set_number(kSection, "view", static_cast<int>(setting_number("viewWide", 1)) == 2 ? 2 : 1);
    } else {
        settings_set_number(kSection, "view", 0);
    }
}

extern "C" void qm_view_toggle() {
    if (program_state == 3) {
        toggle_wide_view();
    }
}

int pending_view_width() {
    return pending_width;
}

// Reading clears the request, so one toggle is applied once.
int take_pending_view_width() {
    const int width = pending_width;
    pending_width   = 0;
    return width;
}

void forget_view_width() {
    run_width     = 0;
    pending_width = 0;
}

// When the classic area moves right by the growth of the shift, the scroll moves left by as much,
// and the map under that area stays put: from 500 with shifts 0 and 104 it becomes 396. Near the
// map's left edge it stops at 0.
int32_t scroll_x_after_width_change(int32_t screen_x, int old_shift, int new_shift) {
    return std::max(0, screen_x - (new_shift - old_shift));
}

// --- the zoom --------------------------------------------------------------------------------------------

bool full_gpu_path() {
    // The map's scene composed on the GPU and shown by the GPU presenter, a zoomed view through the scene's
    // HUD pass. With GPU drawing off (the check) the engine draws the same frames as well.
    return gpu_scene_mode() == kSceneModeScreen && gpu_presenter_active() && gpu_scene_hud_ready();
}

// Constantly true, so zoom_available is true on either path. The GPU path makes a difference only
// to the limits below.
bool software_zoom_path() {
    return true;
}

bool zoom_available() {
    return full_gpu_path() || software_zoom_path();
}

int32_t zoom_buffer_limit() {
    return full_gpu_path() ? kGpuLimit : kSoftwareLimit;
}

// Below 1 the view magnifies: at 0.5 the screen shows half as much map across and down.
double least_zoom() {
    return watching() ? 0.5 : 1;
}

double fit_zoom() {
    if (!watching()) {
        return 0;
    }
    const ScreenGeometry g        = current_geometry();
    const double         limit    = zoom_buffer_limit();
    const double         height   = map_pixels_high() + 24.0;
    const double         vertical = limit < height ? limit / g.full_view_height : height / g.game_view_height;
    const double         horizontal = map_pixels_wide() > limit
                                          ? limit / g.screen_width
                                          : static_cast<double>(map_pixels_wide()) / g.screen_width;
    return std::max(vertical, horizontal);
}

// The player's limit (1 to 8, by default 2) is raised to the fitting zoom when that is larger, up
// to 32. Without the full GPU path 4 is the last word, so the fit of 10.3 above ends at 4.
double max_zoom() {
    double most = std::clamp(setting_number("zoomMax", 2), 1.0, 8.0);
    if (const double fit = fit_zoom(); fit > most) {
        most = std::min(fit, 32.0);
    }
    if (software_zoom_path() && !full_gpu_path()) {
        most = std::min(most, kSoftwareMaxZoom);
    }
    return most;
}

double current_zoom() {
    set_up_zoom();
    return current;
}

double target_zoom() {
    set_up_zoom();
    return target;
}

void set_zoom_target(double zoom) {
    set_up_zoom();
    set_target(clamp_zoom(zoom));
}

// Moves target and current together, so no glide follows.
void set_zoom_now(double zoom) {
    set_up_zoom();
    set_target(clamp_zoom(zoom));
    set_current(target);
}

double zoom_step() {
    set_up_zoom();
    const uint64_t now = clock_counter();
    // The first step has no earlier time to measure from and counts as 0 seconds.
    const double   dt  = last_step == 0 ? 0 : static_cast<double>(now - last_step) / clock_frequency();
    last_step          = now;
    const double most  = max_zoom();
    const double least = least_zoom();
    // Both values are clamped again on each step, because the limits move with the state of the
    // game: a zoom of 0.5 from a replay must return to 1 in a played game.
    set_target(std::clamp(target, least, std::max(least, most)));
    set_current(std::clamp(current, least, std::max(least, most)));
    if (current != target) {
        const double tau = glide_slow ? 0.5 : 0.06;
        // An exponential approach that does not depend on the frame rate. A step of 16 ms with tau
        // 0.06 covers k = 0.23 of the way, and capping dt at 0.1 s keeps a long stall from
        // finishing the glide in one jump. Without smoothing k is 1.
        const double k   = smooth_camera_on() ? 1 - std::exp(-std::min(dt, 0.1) / tau) : 1;
        // Interpolates the logarithms, so equal steps change the zoom by equal ratios: with k =
        // 0.23, going from 1 to 2 reaches about 1.18.
        set_current(std::exp(std::log(current) + (std::log(target) - std::log(current)) * k));
        // The approach would only creep closer, and rounding in exp and log can miss the target
        // even when k is 1. zoom_still_moving compares for equality and needs this exact end.
        if (std::fabs(current - target) < 0.002) {
            set_current(target);
        }
    }
    // The front end's screen transitions would divide the zoom here; the classic screens have none.
    return current;
}

// Asking also advances the glide, since the step is taken before the comparison.
bool zoom_still_moving() {
    zoom_step();
    return current != target;
}

void zoom_by_steps(double steps) {
    // Four steps double the zoom, so one multiplies it by about 1.19. It starts from the target,
    // not the current zoom, so that quick steps add up while a glide is still running.
    set_zoom_target(target_zoom() * std::exp2(steps / 4));
    save_zoom_setting();
}

// Sets target and current alike, so a game opens at its zoom without gliding. A stored value of 0
// or less reads as 1, and one beyond the limits is brought in by the next zoom_step.
void load_zoom_setting(bool replay) {
    set_up_zoom();
    zoom_key = replay ? "replayZoom" : "zoom";
    if (zoom_from_env) {
        return;
    }
    const double stored = setting_number(zoom_key, 1);
    set_target(stored > 0 ? stored : 1);
    set_current(target);
}

void save_zoom_setting() {
    // Saves the target, so a save in the middle of a glide keeps the zoom the player asked for.
    settings_set_number(kSection, zoom_key, target);
}

bool smooth_camera_on() {
    // An override from the tunable wins over the stored setting. The answer is also copied to the
    // tunable's variable, so calling this keeps the value shown to tools up to date.
    const bool on  = smooth_override >= 0 ? smooth_override == 1 : setting_number("smoothCamera", 1) != 0;
    smooth_tunable = on ? 1.0f : 0.0f;
    return on;
}

bool zoom_glide_slow() {
    return glide_slow;
}

void set_zoom_glide_slow(bool slow) {
    glide_slow = slow;
}

bool zoom_forced() {
    set_up_zoom();
    return force_zoom;
}

// A positive direction raises the zoom and shows more of the map. zoom_by_steps has already saved
// the new target when the view is marked for redrawing.
void zoom_key_step(int direction) {
    camera_end_anchor();
    tv_hold();
    zoom_by_steps(direction);
    mark_game_view_dirty();
}

void zoom_reset() {
    camera_end_anchor();
    tv_hold();
    set_zoom_target(1);
    save_zoom_setting();
    mark_game_view_dirty();
}

void zoom_to_fit() {
    camera_end_anchor();
    tv_hold();
    // Outside a replay max_zoom knows no fit, so this goes to the player's limit and leaves the
    // view where it is.
    set_zoom_target(max_zoom());
    save_zoom_setting();
    if (watching()) {
        follow_off();
        // Half of 32 pixels a tile gives the map's middle, and 12 is half of the 24 extra rows
        // that fit_zoom adds to the height.
        centre_view_on(map_size.width_tiles * 16.0, map_size.height_tiles * 16.0 + 12);
    }
    mark_game_view_dirty();
}

// Returns false when the wheel was not used here, because the cursor is off the view or over the
// console or a dialog.
bool zoom_at_cursor(int wheel, int cursor_x, int cursor_y) {
    const ScreenGeometry g = current_geometry();
    if (!in_game() || !zoom_available() || cursor_x < 0 || cursor_y < 0 || cursor_x >= g.screen_width ||
        cursor_y >= g.full_view_height) {
        return false;
    }
    // The console strip under the game view belongs to the console's own controls.
    if (cursor_y >= g.game_view_height && cursor_x >= g.wide_shift &&
        cursor_x < g.wide_shift + kClassicViewWidth) {
        return false;
    }
    if (view_point_over_dialog(cursor_x, cursor_y)) {
        return false;
    }
    double ox = 0, oy = 0, scale = 1;
    camera_view(&ox, &oy, &scale);
    // Aims at the cursor pixel's centre and turns it into a map point with the scale from before
    // the zoom changes: cursor 99, scale 2 and origin 1000 give 99.5 * 2 + 1000 = 1199. The anchor
    // ties that map point to that screen point.
    const double sx = cursor_x + 0.5, sy = cursor_y + 0.5;
    camera_set_anchor(sx, sy, sx * scale + ox, sy * scale + oy);
    tv_hold();
    // One notch of the wheel is 120, so a turn of 120 is one step in, and -120 is one step out.
    zoom_by_steps(-wheel / 120.0);
    mark_game_view_dirty();
    return true;
}

// zoom_from_env and force_zoom are not cleared here: with zoom_set_up false, the next use reads
// the environment again and sets both.
void forget_zoom() {
    set_target(1);
    set_current(1);
    zoom_key        = "zoom";
    glide_slow      = false;
    last_step       = 0;
    zoom_set_up     = false;
    smooth_override = -1;
}

void register_view_tunables() {
    register_tunable({"zoom", 0.5, 32, 0,
                      "how far the map is zoomed out: 1 the game's own view, 2 twice the map across "
                      "and down",
                      &zoom_tunable});
    register_tunable({"camera.smooth", 0, 1, 1,
                      "the camera glides between game frames (1), or moves with the game's view in its "
                      "steps as 1.17's does (0); for this run, the smoothCamera setting left as it is",
                      &smooth_tunable});
    // Called for its side effect: it fills smooth_tunable from the setting, so that a tool does
    // not read the initial 1.
    smooth_camera_on();
    tunable_written().listen(TunableWrittenPlace::kView, hear_tunable_written);
}

// The width comes from the geometry, but the height is the global game_view_height, the same one
// prepare_render_view uses for the rows of the view.
void view_size(double* width, double* height) {
    const ScreenGeometry g = current_geometry();
    *width                 = g.screen_width;
    *height                = game_view_height;
}

bool view_point_over_dialog(int x, int y) {
    for (const DialogControl* dialog = first_open_dialog(); dialog != nullptr;
         dialog                      = next_open_dialog(dialog)) {
        // The right and bottom edges belong to the dialog, so one from 0 to 9 covers ten pixels.
        // Hidden dialogs do not count.
        if ((dialog->flags & kCtrlVisible) != 0 && x >= dialog->rect.left && x <= dialog->rect.right &&
            y >= dialog->rect.top && y <= dialog->rect.bottom) {
            return true;
        }
    }
    return false;
}

namespace {

// The console's dialogs by name; other dialogs have none.
const char* console_dialog_name(const DialogControl* dialog) {
    // apply_view_width compares these names to decide how far a dialog moves, so "statres" and
    // "statlb" must change in both places or not at all.
    if (dialog == nullptr) {
        return "";
    }
    if (dialog == minimap_panel) {
        return "minimap";
    }
    if (dialog == data_panel_dialog()) {
        return "statdata";
    }
    if (dialog->handler == &console_portrait_proc) {
        return "statport";
    }
    if (dialog == command_card_dialog()) {
        return "statcmd";
    }
    if (dialog == text_box_dialog()) {
        return "textbox";
    }
    if (dialog == resources_dialog()) {
        return "statres";
    }
    if (dialog == status_list_box) {
        return "statlb";
    }
    return "";
}

// A dialog's text as the list shows it: up to its first byte outside printable ASCII, a quote or a backslash,
// at most 31 bytes, so that the JSON needs no escapes.
std::string plain_dialog_text(const char* text) {
    std::string out;
    for (const char* c = text; c != nullptr && *c != '\0' && out.size() < 31; ++c) {
        // Where char is signed, bytes from 0x80 up are negative and stop at the first test; where
        // it is unsigned, the second test catches them.
        if (*c < 0x20 || *c > 0x7E || *c == '"' || *c == '\\') {
            break;
        }
        out += *c;
    }
    return out;
}

bool dialogs_command(const ControlRequest&, std::string& reply) {
    std::string list(64 * 1024, '\0');
    // The scratch string is cut to the length really written. The brackets are added here because
    // classic_dialogs_json writes the bare entries.
    list.resize(classic_dialogs_json(list.data(), list.size()));
    reply = "\"dialogs\":[" + list + "]";
    return true;
}

}  // namespace

// Returns the length without the terminator, or 0 for a null or empty buffer.
size_t classic_dialogs_json(char* buffer, size_t size) {
    if (buffer == nullptr || size == 0) {
        return 0;
    }
    size_t length = 0;
    buffer[0]     = '\0';
    for (const DialogControl* dialog = first_open_dialog(); dialog != nullptr;
         dialog                      = next_open_dialog(dialog)) {
        const std::string entry = string_printf("%s{\"name\":\"%s\",\"text\":\"%s\",\"rect\":[%d,%d,%d,%d]}",
                                                length == 0 ? "" : ",", console_dialog_name(dialog),
                                                plain_dialog_text(dialog->text).c_str(), dialog->rect.left,
                                                dialog->rect.top, dialog->rect.right, dialog->rect.bottom);
        // The 1 is for the terminating zero. An entry that does not fit ends the list before it is
        // copied, so the text never breaks off inside an entry.
        if (length + entry.size() + 1 > size) {
            break;
        }
        std::memcpy(buffer + length, entry.c_str(), entry.size() + 1);
        length += entry.size();
    }
    return length;
}

// --- laying the screen out for a width ---------------------------------------------------------------------

namespace {

// Declared ahead of its definition because lay_out_screen needs it.
void publish_zoom_view();

int screen_width_now() {
    return screen_bitmap.width != 0 ? screen_bitmap.width : kClassicViewWidth;
}

int wide_shift_of(int width) {
    return (width - kClassicViewWidth) / 2;
}

// The screen's size, the terrain view's window and the layers that cover the whole screen; a terrain view
// that does not fit yet (no tileset loaded) is laid out by the tileset's load from the screen's size.
void lay_out_screen(int width) {
    // The hook runs while the old width is still in place, and only if the snapped width really
    // differs from it.
    if (view_width_changing_hook != nullptr &&
        screen_geometry_for(width, terrain_view_record.under_console).screen_width != screen_width_now()) {
        view_width_changing_hook();
    }
    // Must be read before set_screen_size, since the layers and the cover shapes below are
    // compared with the old width.
    const int            old_width = screen_width_now();
    const ScreenGeometry g         = screen_geometry_for(width, terrain_view_record.under_console);
    set_screen_size(g.screen_width, g.buffer_height);
    // A zoom view's rectangle reaches the new screen's far corner.
    publish_zoom_view();
    set_terrain_view_size(g.screen_width, g.full_view_height);
    for (ScreenLayer& layer : screen_layers) {
        // A layer counts as covering the screen when it starts at 0 and is exactly as wide as the
        // old screen; others keep their width.
        if (layer.x == 0 && layer.width == old_width) {
            layer.width = static_cast<uint16_t>(g.screen_width);
        }
    }
    // The console's cover shape moves with the classic area; the masks are made for the new width (and for a
    // console hidden or shown).
    shift_cover_shapes(wide_shift_of(g.screen_width) - wide_shift_of(old_width));
    console_follow_layout();
    mark_whole_screen_dirty();
}

}  // namespace

void (*view_width_changing_hook)() = nullptr;

int standard_console_shift() {
    return dialog_wide_shift();
}

int laid_out_screen_width() {
    return screen_width_now();
}

// Unlike current_geometry, this follows whether the console is hidden, so the rows grow when the
// view runs under it.
int full_view_height() {
    return screen_geometry_for(screen_width_now(), terrain_view_record.under_console).full_view_height;
}

bool view_under_console() {
    return terrain_view_record.under_console;
}

// Lays out the screen alone; the cursor, the dialogs and the scroll are moved only by
// apply_view_width.
void set_initial_view_width(int width) {
    lay_out_screen(width);
}

// Changes the width during a game. The old shift and scroll are read first because lay_out_screen
// overwrites the width they depend on.
void apply_view_width(int width) {
    const int old_shift = wide_shift_of(screen_width_now());
    const int old_x     = static_cast<int>(screen_position_x);
    lay_out_screen(width);
    // Read back rather than taken from the argument, since the layout snaps and clamps it. Going
    // from 848 to 1136 makes e 144.
    const int w = screen_width_now();
    const int e = wide_shift_of(w) - old_shift;
    // The cursor moves with the classic area, from where the mouse messages left it (not from the last place
    // the game put it, which the player's hand has long left); with no shift it stays under the hand.
    if (e != 0) {
        int cx = 0, cy = 0;
        last_mouse_position(&cx, &cy);
        set_mouse_position(std::clamp(cx + e, 0, w - 1), cy);
    }
    invalidate_cursor_layer();
    for (DialogControl* dialog = first_open_dialog(); dialog != nullptr; dialog = next_open_dialog(dialog)) {
        // The classic area moves by e, so most dialogs do too. The resources stay with the right
        // edge, which moves by twice that (288 for an e of 144), and the status list keeps its
        // place at the left.
        const int by       = std::strcmp(console_dialog_name(dialog), "statres") == 0  ? 2 * e
                             : std::strcmp(console_dialog_name(dialog), "statlb") == 0 ? 0
                                                                                       : e;
        dialog->rect.left  = static_cast<int16_t>(dialog->rect.left + by);
        dialog->rect.right = static_cast<int16_t>(dialog->rect.right + by);
    }
    dialogs_invalidate_all();
    // The scroll limit follows the width; the map under the classic area stays where it was on the screen.
    view_limit_x = static_cast<uint32_t>(std::max(0, map_pixels_wide() - w));
    set_screen_position(scroll_x_after_width_change(old_x, old_shift, wide_shift_of(w)),
                        static_cast<int32_t>(screen_position_y));
    // The tiles are refilled only after the width and the scroll position are final.
    refill_tile_cache();
    forget_view_fog_grid();
    invalidate_game_view();
}

void set_console_hidden(bool hidden, bool relayout) {
    if (hidden == terrain_view_record.under_console) {
        return;
    }
    // Written before the layout, because lay_out_screen reads it to find the number of view rows.
    terrain_view_record.under_console = hidden;
    if (relayout && in_game()) {
        // The width is the same, so e is 0 and the dialogs stay, but the scroll limit, the tile
        // cache and the fog grid are brought up to date for the new rows.
        apply_view_width(screen_width_now());
    } else {
        lay_out_screen(screen_width_now());
    }
}

// Null until something sets them; game_view_width then uses the whole screen width.
void (*view_hud_side_insets)(double& left, double& right) = nullptr;
double (*view_hud_map_raise)()                            = nullptr;

namespace {
// The HUD measures in 1080ths of the screen's height; the game's frame fills that height with 480 lines.
constexpr double kHudUnitsHigh = 1080;
constexpr double kFrameLines   = 480;
}  // namespace

int game_view_width() {
    const int width = current_geometry().screen_width;
    if (view_hud_side_insets == nullptr) {
        return width;
    }
    double left  = 0;
    double right = 0;
    view_hud_side_insets(left, right);
    // The insets are in 1080ths of the screen's height, which the frame's 480 lines fill.
    const double per_unit = kFrameLines / kHudUnitsHigh;
    // Insets of 180 and 90 units are 80 and 40 pixels, which leaves 728 of an 848 screen. Adding
    // 0.5 before the floor rounds to the nearest pixel.
    return static_cast<int>(std::floor(width - left * per_unit - right * per_unit + 0.5));
}

void update_view_pass() {
    // A waiting width is applied before the camera is updated, so that the camera works with the
    // new layout. A request that equals the present width is simply dropped.
    if (pending_width != 0 && in_game()) {
        const int width = take_pending_view_width();
        if (width != current_geometry().screen_width) {
            apply_view_width(width);
        }
    }
    if (!in_game()) {
        return;
    }
    set_camera_owns_scroll(zoom_available());
    double ox = 0, oy = 0, scale = 1;
    // A zoom set at once (a cutscene's, the live channel's) changes the picture as much as a glide does.
    static double last_scale = 1;
    // The tests run left to right and stop at the first that holds, so zoom_still_moving takes its
    // step here only when update_camera reports no change.
    if (update_camera(&ox, &oy, &scale) || zoom_still_moving() || scale != last_scale) {
        mark_game_view_dirty();
    }
    last_scale = scale;
    trace_tick();
}

namespace {

bool camera_command(const ControlRequest& request, std::string& reply) {
    const PortJson& x    = json_member(request, "x");
    const PortJson& y    = json_member(request, "y");
    const PortJson& zoom = json_member(request, "zoom");
    // The position needs both numbers or neither. The checks come before the changes, so a refused
    // request leaves the camera and the zoom as they were.
    if ((x.kind != kJsonAbsent || y.kind != kJsonAbsent) &&
        (x.kind != kJsonNumber || y.kind != kJsonNumber)) {
        reply = "\"x\" and \"y\" are map pixels, both given";
        return false;
    }
    if (zoom.kind != kJsonAbsent && zoom.kind != kJsonNumber) {
        reply = "\"zoom\" is a number";
        return false;
    }
    // The check above has already made sure that y is a number too.
    if (x.kind == kJsonNumber) {
        if (!in_game()) {
            reply = "no game runs";
            return false;
        }
        centre_view_on(x.number, y.number);
    }
    if (zoom.kind == kJsonNumber) {
        set_zoom_target(zoom.number);
    }
    double cx = 0, cy = 0;
    camera_centre(&cx, &cy);
    char text[256];
    std::snprintf(text, sizeof text,
                  "\"x\":%.1f,\"y\":%.1f,\"zoom\":%.3f,\"zoom_target\":%.3f,\"mode\":\"%s\",\"tv\":%s,"
                  "\"follow\":%s",
                  cx, cy, current_zoom(), target_zoom(), camera_mode(), tv_mode_on() ? "true" : "false",
                  following() ? "true" : "false");
    reply = text;
    return true;
}

}  // namespace

void register_view_commands() {
    register_clock_command();
    register_trace_commands();
    register_control_command("camera", &camera_command);
    register_control_command("dialogs", &dialogs_command);
    register_view_tunables();
}

// --- the zoomed render view ------------------------------------------------------------------------------

ZoomBuffer compute_zoom_buffer(double scale, double x, double y, const ViewFrame& f) {
    // A zoomed buffer gets a margin of one 32-pixel tile times the scale on each side; at scale 1
    // there is none. With scale 2, x 1000 and an 848 screen the margin is 64, the left edge 936,
    // the right edge 2760 and the width 1824.
    const double m = scale != 1 ? 32 * scale : 0;
    ZoomBuffer   b{};
    b.x               = std::max(0, static_cast<int32_t>(std::floor((x - m) / 8)) * 8);
    b.y               = std::max(0, static_cast<int32_t>(std::floor((y - m) / 8)) * 8);
    const auto right  = static_cast<int32_t>(std::ceil(f.screen_width * scale + x + m));
    const auto bottom = static_cast<int32_t>(std::ceil(f.full_view_height * scale + y + m));
    // Rounded up to whole 16-pixel steps and cut at the map's right edge.
    b.width           = 16 * std::min((right - b.x + 15) / 16, (f.map_width - b.x + 15) / 16);
    // A small map must still fill the screen, so the view's own size is the least. The limit is
    // applied after this and wins if the two disagree.
    b.width           = std::max(b.width, f.screen_width);
    // The 39 is 15 for rounding up plus the 24 rows below the map that fit_zoom also counts.
    b.height          = std::min((bottom - b.y + 15) & ~15, (f.map_height - b.y + 39) & ~15);
    b.height          = std::max(b.height, f.full_view_height);
    b.width           = std::min(b.width, f.limit);
    // The last bound keeps the height plus the screen rows below the view within 32767: with 400
    // of 480 rows it is 32672, and 32752 with the 80 rows added.
    b.height          = std::min({b.height, f.limit, (f.full_view_height - f.buffer_height + 32767) & ~15});
    return b;
}

void zoomed_screen_to_map(int sx, int sy, double scale, double ox, double oy, int32_t* mx, int32_t* my) {
    *mx = static_cast<int32_t>(std::floor((sx + 0.5) * scale + ox));
    *my = static_cast<int32_t>(std::floor((sy + 0.5) * scale + oy));
}

PortGrowingBuffer::PortGrowingBuffer(size_t reserve_bytes) {
    const size_t page = plat::page_size();
    // Reserves a range of addresses, rounded up to whole pages, and leaves the memory to grow. The
    // start therefore never moves, and pointers into the buffer stay valid as it grows.
    reserved_         = (reserve_bytes + page - 1) / page * page;
    start_            = static_cast<uint8_t*>(plat::reserve_pages(reserved_));
    if (start_ == nullptr) {
        // With nothing reserved, grow refuses every size above 0.
        reserved_ = 0;
    }
}

PortGrowingBuffer::~PortGrowingBuffer() {
    if (start_ != nullptr) {
        plat::release_pages(start_, reserved_);
    }
}

// Commits only the pages not yet held and never shrinks: with pages of 4096 bytes a wish for 5000
// commits 8192. On failure committed_ is unchanged and what was there remains usable.
bool PortGrowingBuffer::grow(size_t bytes) {
    if (bytes <= committed_) {
        return true;
    }
    const size_t page   = plat::page_size();
    const size_t wanted = (bytes + page - 1) / page * page;
    if (start_ == nullptr || wanted > reserved_ ||
        !plat::commit_pages(start_ + committed_, wanted - committed_)) {
        return false;
    }
    committed_ = wanted;
    return true;
}

void resample_zoom_buffer(const uint8_t* buffer, const ZoomBuffer& z, double scale, double ox, double oy,
                          uint8_t* out, int width, int rows, int pitch, int32_t* columns) {
    // The source column is the same for every row, so it is worked out once. `columns` must have
    // room for `width` entries.
    for (int c = 0; c < width; ++c) {
        columns[c] = render_view_source(c, scale, ox, z.x, z.width);
    }
    for (int r = 0; r < rows; ++r) {
        const uint8_t* from =
            buffer + static_cast<size_t>(render_view_source(r, scale, oy, z.y, z.height)) * z.width;
        uint8_t* to = out + static_cast<size_t>(r) * pitch;
        for (int c = 0; c < width; ++c) {
            // Takes one source byte for each screen pixel and blends nothing. Source rows are
            // z.width bytes apart, output rows `pitch` bytes.
            to[c] = from[columns[c]];
        }
    }
}

// --- the render view -------------------------------------------------------------------------------------

namespace {

// The largest off-screen view: the software path's buffer limit across and down, plus the rows below the
// view that the screen buffer keeps.
constexpr size_t kZoomFrameReserve = static_cast<size_t>(kSoftwareLimit) * (kSoftwareLimit + 80);
// The tile cache gets 64 pixels more each way than the largest view. This is address space only,
// since pages are committed as a view needs them.
constexpr size_t kZoomCacheReserve = static_cast<size_t>(kSoftwareLimit + 64) * (kSoftwareLimit + 64);

struct RenderView {
    bool             on_before   = false;  // the zoom view was on for the frame before this one
    // Set once a drawing has been resampled; the readers of the picture refuse until then.
    bool             picture_ok  = false;
    // Goes up with every resampled drawing and is handed out with the picture, so that a reader
    // can tell a new one from the last.
    uint64_t         resampled   = 0;
    ZoomBuffer       buffer      = {};
    double           origin_x    = 0;
    double           origin_y    = 0;
    double           scale       = 1;
    int32_t          full_height = 400;  // the classic full view height the resample fills
    // The three saved classic states mean something only while zoom_installed is set;
    // restore_render_view puts them back.
    CBitmap          classic_screen{};
    TerrainViewState classic_terrain{};
    ImageView        classic_image_view{};
};
RenderView render;

// The resampled view as it went into the screen (screen width x full view height), so that what was drawn
// over it later can be told apart.
struct ResampledCopy {
    std::vector<uint8_t> pixels;
    int                  width  = 0;
    int                  height = 0;
};
ResampledCopy& resampled_copy() {
    static ResampledCopy copy;
    return copy;
}

// Built at the first call, so a run that never draws a zoomed view reserves nothing.
PortGrowingBuffer& zoom_frame() {
    static PortGrowingBuffer buffer(kZoomFrameReserve);
    return buffer;
}
PortGrowingBuffer& zoom_cache() {
    static PortGrowingBuffer buffer(kZoomCacheReserve);
    return buffer;
}
// Kept between frames so that the lookup table is not allocated anew for each one.
std::vector<int32_t>& resample_columns() {
    static std::vector<int32_t> columns;
    return columns;
}

}  // namespace

namespace {

// The map's zoom view record follows the zoom view's picture on the screen: whether one is shown (the zoomed
// view drawn and resampled, not while the off-screen view is in place) and the map rectangle it shows.
void publish_zoom_view() {
    ZoomViewRecord& z = zoom_view_record;
    // Between prepare and restore the zoom is on but its picture is not on the screen yet, so the
    // record says it is not shown.
    z.shown           = game_view_record.zoom_on && !game_view_record.zoom_installed;
    if (!z.shown) {
        z = {};
        return;
    }
    const ScreenGeometry g = current_geometry();
    // The left and top round down and the right and bottom up, so the rectangle takes in map
    // pixels that are only partly visible: origin 100.5, scale 2 and width 848 give 100 to 1797.
    z.left                 = static_cast<int32_t>(std::floor(render.origin_x));
    z.top                  = static_cast<int32_t>(std::floor(render.origin_y));
    z.right                = static_cast<int32_t>(std::ceil(g.screen_width * render.scale + render.origin_x));
    z.bottom = static_cast<int32_t>(std::ceil(g.game_view_height * render.scale + render.origin_y));
    for (int s = 0; s < kMaxScreenWidth; ++s) {
        int32_t map_y = 0;
        // One call serves both tables, s standing for the column and for the row; the row's result
        // is kept only for the screen's height.
        zoomed_screen_to_map(s, s, render.scale, render.origin_x, render.origin_y, &z.map_x[s], &map_y);
        if (s < kScreenHeight) {
            z.map_y[s] = map_y;
        }
    }
}

}  // namespace

void prepare_render_view() {
    // A second call would save the installed zoom buffer as the classic screen and lose the real
    // one.
    if (game_view_record.zoom_installed) {
        return;
    }
    // Remembers the last frame before the flag is cleared, because the returns below leave zoom_on
    // false and with it the classic view.
    render.on_before         = game_view_record.zoom_on;
    game_view_record.zoom_on = false;
    publish_zoom_view();
    // Until this drawing is resampled the window has no zoomed picture to show.
    present_view_record().picture = {};
    // Only the software path draws a zoomed view here; on any other path the zoom goes back to 1.
    const bool allowed = software_zoom_path() && !zoom_forced();
    if (!allowed && !zoom_forced() && current_zoom() != 1) {
        set_zoom_target(1);
    }
    double ox = screen_position_x, oy = screen_position_y, scale = 1;
    if (allowed) {
        camera_view(&ox, &oy, &scale);
    }
    // At zoom 1 the buffer is still needed when the camera stands half a pixel or more from the
    // game's own scroll, as in a glide.
    const bool moved =
        allowed && (std::fabs(ox - screen_position_x) >= 0.5 || std::fabs(oy - screen_position_y) >= 0.5);
    if (!allowed) {
        scale = 1;
        clamp_view_origin(1, screen_position_x, screen_position_y, &ox, &oy);
    }
    if (!in_game() || screen_bitmap.data == nullptr || (scale == 1 && !moved && !zoom_forced())) {
        if (render.on_before) {
            // The classic cache missed what changed while the zoomed one was drawn.
            refill_tile_cache();
            mark_game_view_dirty();
        }
        return;
    }
    // The rows the classic terrain view draws are the full view's (400 above the console, 480 without it).
    ScreenGeometry g   = screen_geometry_for(screen_bitmap.width, false);
    g.full_view_height = game_view_height;
    const ViewFrame  frame{g.screen_width,    g.buffer_height,   g.full_view_height, g.game_view_height,
                          map_pixels_wide(), map_pixels_high(), zoom_buffer_limit()};
    const ZoomBuffer z = compute_zoom_buffer(scale, ox, oy, frame);
    // The buffer would be exactly the classic view, so the classic drawing does the job.
    if (!allowed && z.x == static_cast<int32_t>(screen_position_x) &&
        z.y == static_cast<int32_t>(screen_position_y) && z.width == g.screen_width &&
        z.height == g.full_view_height) {
        return;
    }
    // The off-screen bitmap keeps the screen rows that lie under the view, 80 of them when the
    // view has 400.
    const int      below  = g.buffer_height - g.full_view_height;
    const size_t   pixels = static_cast<size_t>(z.width) * static_cast<size_t>(z.height + below);
    const uint64_t cache  = terrain_cache_bytes_for(z.width, z.height);
    // A refused allocation leaves this frame unzoomed; the next redraw tries again.
    if (!zoom_frame().grow(pixels) || !zoom_cache().grow(cache)) {
        return;
    }
    // Saved before install_terrain_view changes anything, so that either a failure or
    // restore_render_view can go back.
    render.classic_screen     = screen_bitmap;
    render.classic_terrain    = save_terrain_view();
    render.classic_image_view = image_view;
    render.full_height        = g.full_view_height;
    if (!install_terrain_view(zoom_cache().data(), zoom_cache().committed(), z.width, z.height,
                              static_cast<uint32_t>(z.x), static_cast<uint32_t>(z.y))) {
        // The screen bitmap has not been swapped yet, so the terrain view is all there is to undo.
        restore_terrain_view(render.classic_terrain);
        return;
    }
    screen_bitmap.data   = zoom_frame().data();
    screen_bitmap.width  = static_cast<uint16_t>(z.width);
    screen_bitmap.height = static_cast<uint16_t>(z.height + below);
    image_view           = {z.x, z.y, z.width, z.height};
    set_surface_all_dirty(true);
    // The scene recorder fills the render view's tiles itself when the GPU scene draws them.
    set_render_view_tiles(z.x, z.y, cache_columns, cache_rows);
    set_render_view_camera(ox, oy, scale);
    begin_render_view_scene();
    // A full refill of the tiles is needed only when the ring cannot be refreshed.
    if (!refresh_render_view_ring()) {
        refill_tile_cache();
    }
    // Set once everything is in place, since restore_render_view trusts this flag before it puts
    // the saved state back.
    game_view_record.zoom_installed = true;
    game_view_record.zoom_on        = true;
    // Kept as they were for this drawing, so that the resample uses the same origin and scale even
    // if the camera moves on.
    render.buffer                   = z;
    render.origin_x                 = ox;
    render.origin_y                 = oy;
    render.scale                    = scale;
}

void restore_render_view() {
    if (!game_view_record.zoom_installed) {
        return;
    }
    end_render_view_scene();
    set_surface_all_dirty(false);
    // Taken before the classic bitmap returns; the zoomed picture itself stays in zoom_frame.
    const uint8_t* drawn = screen_bitmap.data;
    restore_terrain_view(render.classic_terrain);
    screen_bitmap                   = render.classic_screen;
    image_view                      = render.classic_image_view;
    game_view_record.zoom_installed = false;
    // With zoom_installed cleared the record now turns to shown, using the origin and scale kept
    // in `render`.
    publish_zoom_view();
    std::vector<int32_t>& columns = resample_columns();
    columns.resize(screen_bitmap.width);
    ResampledCopy& copy = resampled_copy();
    copy.width          = screen_bitmap.width;
    copy.height         = render.full_height;
    copy.pixels.resize(static_cast<size_t>(copy.width) * copy.height);
    // Resampled into the copy first and then put on the screen, because narrow_scene_mask_for_zoom
    // later compares the screen with this copy.
    resample_zoom_buffer(drawn, render.buffer, render.scale, render.origin_x, render.origin_y,
                         copy.pixels.data(), copy.width, copy.height, copy.width, columns.data());
    for (int row = 0; row < copy.height; ++row) {
        std::memcpy(screen_bitmap.data + static_cast<size_t>(row) * screen_bitmap.width,
                    copy.pixels.data() + static_cast<size_t>(row) * copy.width,
                    static_cast<size_t>(copy.width));
    }
    mark_screen_dirty(0, 0, screen_bitmap.width - 1, render.full_height - 1);
    render.picture_ok = true;
    ++render.resampled;
    // Placed as it was resampled, so that the map and the frame over it always agree.
    present_view_record().picture = {zoom_frame().data(),
                                     render.buffer.width,
                                     render.buffer.height,
                                     render.resampled,
                                     static_cast<double>(render.buffer.x),
                                     static_cast<double>(render.buffer.y),
                                     render.origin_x,
                                     render.origin_y,
                                     render.scale,
                                     render.full_height};
}

bool zoom_cpu_active() {
    return game_view_record.zoom_installed;
}

// Runs between prepare and restore, so the box is resampled with the map and matches its zoom.
void draw_placebox_into_zoom() {
    if (!game_view_record.zoom_installed) {
        return;
    }
    // The box's layers stand at classic screen positions; the off-screen view starts at the buffer's origin.
    const int dx = static_cast<int>(render.classic_terrain.screen_position_x) - render.buffer.x;
    const int dy = static_cast<int>(render.classic_terrain.screen_position_y) - render.buffer.y;
    for (const int index : {kPlacementLayer, kAddonBuilderLayer}) {
        ScreenLayer& layer = screen_layers[index];
        if (!layer.on || layer.draw == nullptr) {
            continue;
        }
        layer.x              = static_cast<int16_t>(layer.x + dx);
        layer.y              = static_cast<int16_t>(layer.y + dy);
        // The area is taken after the move, and the layer goes back to its screen position below,
        // so that other code finds it unchanged.
        const LayerArea area = screen_layer_area(layer);
        layer.draw(layer.user, &area);
        layer.x                             = static_cast<int16_t>(layer.x - dx);
        layer.y                             = static_cast<int16_t>(layer.y - dy);
        game_view_record.layer_drawn[index] = true;
    }
}

// Reading clears the mark: a second call returns false until the layer is drawn into the zoom
// again. An index out of range gives false.
bool take_layer_drawn(int layer) {
    if (layer < 0 || layer >= kScreenLayerCount) {
        return false;
    }
    const bool drawn                    = game_view_record.layer_drawn[layer];
    game_view_record.layer_drawn[layer] = false;
    return drawn;
}

bool narrow_scene_mask_for_zoom(const uint8_t* mask, int width, int height) {
    // The copy must match the present screen width and the mask must be at least as high; after a
    // change of width nothing is compared until a new drawing is resampled.
    const ResampledCopy& copy = resampled_copy();
    if (mask == nullptr || !render.picture_ok || !in_game() || screen_bitmap.data == nullptr ||
        copy.width != screen_bitmap.width || width != screen_bitmap.width || height < copy.height) {
        return false;
    }
    // The scene's mask already covered its pixels: those drawn over since (the dialogs, the console's parts,
    // a layer) are uncovered again, or the scene's view would hide them on the screen; the rest stay covered.
    std::vector<uint8_t> kept(static_cast<size_t>(width) * height, 0);
    std::vector<uint8_t> drawn_over(static_cast<size_t>(width) * height, 0);
    for (int row = 0; row < copy.height; ++row) {
        const size_t at = static_cast<size_t>(row) * width;
        for (int x = 0; x < width; ++x) {
            // Pixels outside the scene's mask stay 0 in both lists. A pixel drawn over with the
            // same value counts as untouched, since it looks the same either way.
            const bool scene   = mask[at + x] != 0;
            const bool same    = copy.pixels[at + x] == screen_bitmap.data[at + x];
            kept[at + x]       = scene && same ? 1 : 0;
            drawn_over[at + x] = scene && !same ? 1 : 0;
        }
    }
    // Both results are stored before they are combined, so that || cannot skip the second call.
    const bool uncovered = cover_from_bitmap(drawn_over.data(), copy.height, false);
    const bool covered   = cover_from_bitmap(kept.data(), copy.height, true);
    return uncovered || covered;
}

bool zoom_view_on() {
    return game_view_record.zoom_on;
}

namespace {

// The zoomed view is "on" from one frame's drawing to the next; a game that ends leaves no frame to come,
// so that the next game, until its first frame is drawn, places and points through the classic view.
void leave_game_view(const GameEnding& event, void*) {
    if (event.stage == GameEnding::Stage::view_freed) {
        forget_render_view();
    }
}

// The game view's drawing puts the zoomed view in place, draws the placement box into it and resamples it.
void follow_view_drawing(const GameViewDrawStep& drawing, void*) {
    // The order matters: the box is drawn after the sprites and before the fog, and the resample
    // comes when the fog is done.
    switch (drawing.stage) {
        case GameViewDrawStep::Stage::begun:
            prepare_render_view();
            break;
        case GameViewDrawStep::Stage::terrain_copied:
            break;
        case GameViewDrawStep::Stage::sprites_drawn:
            draw_placebox_into_zoom();
            break;
        case GameViewDrawStep::Stage::fog_drawn:
            restore_render_view();
            break;
    }
}

// The initialiser registers the listeners before main starts or at the latest before this file's
// code is first used; the comma expressions end in true only to give the constant a value.
[[maybe_unused]] const bool kViewEndingHeard =
    (game_ending.listen(GameEndingPlace::view, leave_game_view),
     game_view_draw_step.listen(GameViewDrawStepPlace::view, follow_view_drawing),
     shown_pass_began.listen(ShownPassBeganPlace::view,
                             [](const ShownPassBegan&, void*) { update_view_pass(); }),
     game_setting_up.listen(GameSettingUpPlace::view,
                            [](const GameSettingUp& set_up, void*) {
                                // The width for the run is settled once the map is chosen.
                                if (set_up.stage == GameSettingUp::Stage::map_chosen) {
                                    terrain_view_record.run_screen_width = current_view_width();
                                }
                            }),
     true);

}  // namespace

// The picture points into zoom_frame, which the next zoomed drawing overwrites. It is refused
// while a drawing is under way, and after a frame drawn without zoom.
bool zoom_cpu_picture(ZoomPicture* picture) {
    if (!render.picture_ok || !game_view_record.zoom_on || game_view_record.zoom_installed || !in_game()) {
        return false;
    }
    *picture = {zoom_frame().data(), render.buffer,   render.resampled, render.full_height,
                render.origin_x,     render.origin_y, render.scale};
    return true;
}

void forget_render_view() {
    // An installed zoom view must be undone first: clearing `render` would otherwise lose the
    // saved classic screen.
    if (game_view_record.zoom_installed) {
        restore_render_view();
    }
    render                          = RenderView{};
    present_view_record().picture   = {};
    game_view_record.zoom_installed = false;
    game_view_record.zoom_on        = false;
    publish_zoom_view();
    for (bool& drawn : game_view_record.layer_drawn) {
        drawn = false;
    }
    // Zero sizes no longer match any screen, so the mask is not narrowed by an old picture.
    resampled_copy().width  = 0;
    resampled_copy().height = 0;
}
