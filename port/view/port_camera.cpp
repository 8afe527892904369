/*
 * Turns the classic view's whole-step position into a continuous map position, origin and scale.
 * update_camera works in a fixed order: it measures how far the classic centre moved since the
 * last update, picks a mode, lets a scripted scroll, the zoom anchor, follow or TV supply an aim,
 * eases, subtracts the glide offset, clamps, and caches the result that camera_view hands out. The
 * state sits in one file-wide object, cam, which listeners and setters write between updates and
 * the next update reads. The update moves the classic view only after set_camera_owns_scroll has
 * allowed it.
 */
#include "port/view/port_camera.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine/base/local_player.h"
#include "engine/console/console_events.h"
#include "engine/game/game_events.h"
#include "engine/game/game_loop.h"
#include "engine/map/map_events.h"
#include "engine/map/scroll.h"
#include "engine/map/terrain_view.h"
#include "engine/video/cacheblit.h"
#include "engine/video/vidblit.h"
#include "engine/world/map_state.h"
#include "port/base/port_settings.h"
#include "port/view/port_camera_trace.h"
#include "port/view/port_frame_clock.h"
#include "port/view/port_frame_rate.h"
#include "port/view/port_game_view.h"
#include "port/view/port_tv_mode.h"
#include "port/window/port_view_record.h"

namespace {

constexpr int    kSamples          = 16;
constexpr double kStartingInterval = 15.6;

struct Sample {
    double time;
    double x;
    double y;
};

// Positions are map pixels; x and y are the view's centre, before the glide offset and the clamp.
struct Camera {
    bool        running    = false;
    uint32_t    last_frame = 0;
    double      x = 0, y = 0;
    // The ease target relative to the classic centre: the camera heads for that centre plus this
    // offset.
    double      offset_x = 0, offset_y = 0;
    // The classic centre as the last update left it; the difference to the present one is read as
    // a scroll, a jump or a minimap move.
    double      last_cx = 0, last_cy = 0;
    uint64_t    last_time = 0;
    bool        anchor    = false;
    double      anchor_sx = 0, anchor_sy = 0, anchor_mx = 0, anchor_my = 0;
    bool        slow_drag  = false;
    double      inset_left = 0, inset_right = 0;
    bool        had_insets    = false;
    // Screen lines by which the last update raised the map; the anchor step needs it to match a
    // screen point to the picture.
    double      lift          = 0;
    bool        owns_scroll   = false;
    // 0 for none, 1 for a press, 2 for a drag; consumed by the next update of a running camera.
    int         minimap_event = 0;
    bool        press_pending = false;
    bool        scripted      = false;
    int32_t     scripted_x = 0, scripted_y = 0;
    Sample      samples[kSamples]{};
    int         sample_count  = 0;
    double      interval      = kStartingInterval;
    bool        cache_running = false;
    double      cache_scale = 1, cache_x = 0, cache_y = 0;
    bool        cache_moving = false;
    // Must point at a string literal: trace rows keep the pointer, so a temporary string would
    // dangle.
    const char* mode         = "new";
    double      ease_k       = 0;
};
Camera cam;

// The HUD measures in 1080ths of the screen's height, which the classic screen buffer's 480 lines fill.
constexpr double kHudUnitsHigh = 1080;
constexpr double kBufferLines  = 480;

double now_ms() {
    return static_cast<double>(clock_counter()) * 1000.0 / static_cast<double>(clock_frequency());
}

int32_t screen_w() {
    return screen_bitmap.width != 0 ? screen_bitmap.width : 640;
}
double view_h() {
    return game_view_height;
}
double insets() {
    return cam.inset_left + cam.inset_right;
}
bool in_game() {
    return game_in_progress();
}
bool scripted_scroll_runs() {
    return scroll_animation_active();
}
// The view the full-height HUD designs use when they have side insets; without them the game view's.
double side_view_height() {
    return insets() > 0 ? 480.0 : view_h();
}

// The centre of the space between the side columns, not of the whole screen: 640 wide with 60
// taken on each side and screen_position_x at 1000 gives cx = 520 / 2 + 1000 = 1260.
void classic_centre(double* cx, double* cy) {
    *cx = (screen_w() - insets()) / 2 + static_cast<double>(screen_position_x);
    *cy = static_cast<double>(screen_position_y) + view_h() / 2;
}

// The classic view follows the camera, where the camera may move it.
bool may_move_classic() {
    return !replay_playing && cam.owns_scroll && !scripted_scroll_runs();
}

// Rounds to the nearest whole pixel, then reads the position back, so that the caller can measure
// its offset from what the classic view really holds.
void recentre_classic_on_camera(double* cx, double* cy) {
    set_screen_position(static_cast<int32_t>(std::floor(cam.x - (screen_w() - insets()) / 2 + 0.5)),
                        static_cast<int32_t>(std::floor(cam.y - view_h() / 2 + 0.5)));
    classic_centre(cx, cy);
}

// A step of the classic scroll (keys, edges, a drag) rather than a jump: at most 64 pixels a pass at zoom 1.
bool small_step(double dx, double dy, double zoom) {
    const double most = 64 * std::max(zoom, 1.0);
    return (dx != 0 || dy != 0) && std::fabs(dx) <= most && std::fabs(dy) <= most;
}

}  // namespace

// The scale a is in map pixels per screen pixel, so a larger one shows more map. The first
// formulas scale around the view's centre: 640 wide and 400 high without columns, a = 2 and b = c
// = 1000 give x0 = 320 + 1000 - 640 = 680 and y0 = 200 + 1000 - 400 = 800.
void clamp_view_origin(double a, double b, double c, double* x, double* y) {
    const double hs = side_view_height();
    const double o  = screen_w() - insets();
    double       y0 = view_h() / 2 + c - hs / 2 * a;
    double       x0 = o / 2 + b - (o / 2 + cam.inset_left) * a;
    if (a != 1 || insets() > 0) {
        const double map_w     = static_cast<double>(map_size.width_tiles) * 32;
        const double map_h     = static_cast<double>(map_size.height_tiles) * 32 + (insets() > 0 ? 0 : 24);
        const double visible_w = o * a;
        const double visible_h = hs * a;
        // The map pixel at the left column's inner edge. Clamping this one lets the map run on
        // beneath the columns while the space between them stays filled.
        double       left      = x0 + cam.inset_left * a;
        // A map narrower than the view is centred: 1024 pixels in a view of 1280 gives left =
        // -128. The test also keeps std::clamp's upper bound from falling below 0.
        if (visible_w >= map_w) {
            left = (map_w - visible_w) / 2;
        } else {
            left = std::clamp(left, 0.0, map_w - visible_w);
        }
        x0 = left - cam.inset_left * a;
        if (map_h <= visible_h) {
            y0 = (map_h - visible_h) / 2;
        } else {
            y0 = std::clamp(y0, 0.0, map_h - visible_h);
        }
    }
    *x = x0;
    *y = y0;
}

bool update_camera(double* origin_x, double* origin_y, double* scale) {
    // 1. A new game, or a rewind.
    if (in_game()) {
        if (frame_counter < cam.last_frame) {
            cam.running = false;
        }
        cam.last_frame = frame_counter;
    } else {
        cam.last_frame = 0;
    }
    if (!cam.running && in_game()) {
        load_zoom_setting(replay_playing);
    }
    // 2. The shown HUD design's side columns, in the frame's pixels.
    cam.inset_left = cam.inset_right = 0;
    if (in_game() && view_hud_side_insets != nullptr) {
        double left = 0, right = 0;
        view_hud_side_insets(left, right);
        cam.inset_left  = left * kBufferLines / kHudUnitsHigh;
        cam.inset_right = right * kBufferLines / kHudUnitsHigh;
    }
    // 3. The classic scroll may run on until the map's right edge clears the columns.
    if (!zoom_view_on() && cam.owns_scroll && (insets() > 0 || cam.had_insets)) {
        cam.had_insets          = insets() > 0;
        // Rounded up to a multiple of 8: insets of 120.5 become 128, insets of exactly 120 stay
        // 120.
        const int64_t columns   = (static_cast<int64_t>(std::ceil(insets())) + 7) & ~int64_t{7};
        const int64_t largest   = std::max<int64_t>(0, map_size.width_pixels + columns - screen_w());
        const auto    new_limit = static_cast<uint32_t>(largest);
        if (new_limit != view_limit_x) {
            view_limit_x = new_limit;
            if (new_limit < screen_position_x && !scripted_scroll_runs()) {
                set_screen_position(static_cast<int32_t>(screen_position_x),
                                    static_cast<int32_t>(screen_position_y));
            }
        }
    }
    // 4.
    const double   z   = zoom_step();
    const uint64_t now = clock_counter();
    const double   dt = cam.last_time == 0 ? 0 : static_cast<double>(now - cam.last_time) / clock_frequency();
    cam.last_time     = now;
    // 5.
    double cx = 0, cy = 0;
    classic_centre(&cx, &cy);
    double dx = 0, dy = 0;
    bool   moving = false;
    bool   eased  = false;
    cam.ease_k    = 0;
    // The camera starts exactly on the classic view, with no ease from wherever it stood before.
    if (!cam.running || !in_game()) {
        // 6.
        cam.running  = in_game();
        cam.offset_x = cam.offset_y = 0;
        cam.anchor                  = false;
        cam.x = cam.last_cx = cx;
        cam.y = cam.last_cy = cy;
        cam.mode            = "new";
    } else {
        // 7.
        dx                = cx - cam.last_cx;
        dy                = cy - cam.last_cy;
        // Taken and cleared even when the view did not move, so that an old press cannot label a
        // later scroll.
        const int event   = cam.minimap_event;
        cam.minimap_event = 0;
        bool aimed        = false;
        bool cutscene     = false;  // the live channel's cutscenes are not built: NOT_BUILT(27)
        bool anchor_ran   = false;
        if (event != 0 && (dx != 0 || dy != 0)) {
            cam.offset_x = cam.offset_y = 0;
            cam.anchor                  = false;
            follow_off();
            tv_hold();
            double smooth_drag = 0;
            settings_get_number("vantrell", "minimapSmoothDrag", smooth_drag);
            // A smoothed drag leaves cam.x and cam.y behind, and the ease below draws them to the
            // new centre with the 0.05 s constant; otherwise the camera lands there at once.
            if (event == 2 && smooth_drag != 0 && smooth_camera_on()) {
                cam.slow_drag = true;
            } else {
                cam.slow_drag = false;
                cam.x         = cx;
                cam.y         = cy;
            }
            cam.mode = event == 1 ? "minimap-press" : "minimap-drag";
        } else if (std::fabs(dx) > 256 * std::max(z, 1.0) || std::fabs(dy) > 256 * std::max(z, 1.0)) {
            cam.offset_x = cam.offset_y = 0;
            cam.slow_drag               = false;
            cam.anchor                  = false;
            follow_off();
            tv_hold();
            cam.mode = "jump";
        } else {
            // Taking the same step keeps the camera's distance to its target, so an ease in
            // progress goes on undisturbed.
            cam.x += dx;
            cam.y += dy;
            if (dx == 0 && dy == 0) {
                cam.mode = "rest";
            } else {
                cam.mode = "scroll";
                follow_off();
                tv_hold();
                // In a replay the free camera can stand away from the classic view; a scroll then
                // brings the classic view to the camera and measures the offset anew.
                if (replay_playing && (std::fabs(cam.offset_x) > 8 || std::fabs(cam.offset_y) > 8) &&
                    cam.owns_scroll && !scripted_scroll_runs()) {
                    set_screen_position(
                        static_cast<int32_t>(std::floor(cam.x - (screen_w() - insets()) / 2 + 0.5)),
                        static_cast<int32_t>(std::floor(cam.y - view_h() / 2 + 0.5)));
                    classic_centre(&cx, &cy);
                    cam.offset_x = cam.x - cx;
                    cam.offset_y = cam.y - cy;
                }
            }
        }
        set_zoom_glide_slow(false);
        // e. The aim.
        double aim_x = 0, aim_y = 0, tv_zoom = 1;
        // The first source that applies wins: scripted scroll, anchor, follow, TV. At a steady
        // scale of 1 a scripted scroll needs no aim, since the camera already moved along with the
        // classic view above.
        if (scripted_scroll_runs() && cam.scripted && (z != 1 || target_zoom() != 1)) {
            aim_x = cam.scripted_x;
            aim_y = cam.scripted_y;
            aimed = true;
        } else if (cam.anchor) {
            // f. The anchor step keeps the map point under the screen point while the zoom glides.
            cam.x = cam.anchor_mx - (cam.anchor_sx - cam.inset_left - (screen_w() - insets()) / 2) * z;
            cam.y = cam.anchor_my - (cam.anchor_sy + cam.lift - side_view_height() / 2) * z;
            if (current_zoom() == target_zoom()) {
                cam.anchor = false;
            }
            cam.mode   = "anchor";
            moving     = true;
            anchor_ran = true;
            if (may_move_classic()) {
                recentre_classic_on_camera(&cx, &cy);
            }
            cam.offset_x = cam.x - cx;
            cam.offset_y = cam.y - cy;
        } else if (follow_aim(&aim_x, &aim_y)) {
            aimed = true;
        } else if (tv_aim(&aim_x, &aim_y, &tv_zoom)) {
            aimed = true;
            set_zoom_glide_slow(true);
            if (std::fabs(target_zoom() - tv_zoom) > 0.05) {
                set_zoom_target(tv_zoom);
            }
        }
        if (aimed) {
            cam.offset_x = aim_x - cx;
            cam.offset_y = aim_y - cy;
            cam.mode     = "aim";
        }
        if (!anchor_ran) {
            // 8. The ease.
            if (!aimed && !replay_playing && z == 1 && target_zoom() == 1) {
                cam.offset_x = cam.offset_y = 0;
            }
            const double px = cx + cam.offset_x, py = cy + cam.offset_y;
            if (std::fabs(px - cam.x) > 0.25 || std::fabs(py - cam.y) > 0.25) {
                double k = 1;
                if (!cutscene && smooth_camera_on()) {
                    const double tau = zoom_glide_slow() ? 0.6 : cam.slow_drag ? 0.05 : 0.08;
                    // The elapsed time sets the share covered, so the speed does not hang on the
                    // redraw rate: 16 ms with tau 0.08 gives k = 1 - exp(-0.2) = 0.18, and 100
                    // pixels shrink to 82. The cap of 0.1 s keeps a long pause from finishing the
                    // move in one leap.
                    k                = 1 - std::exp(-std::min(dt, 0.1) / tau);
                }
                cam.x += (px - cam.x) * k;
                cam.y += (py - cam.y) * k;
                cam.ease_k = k;
                eased      = true;
                moving     = true;
                if (std::string_view(cam.mode) == "rest" || std::string_view(cam.mode) == "scroll") {
                    cam.mode = "ease";
                }
            } else {
                // Within a quarter pixel the camera snaps to the target, which the ease alone
                // would only approach.
                cam.x         = px;
                cam.y         = py;
                cam.slow_drag = false;
            }
            if (aimed && may_move_classic()) {
                recentre_classic_on_camera(&cx, &cy);
                cam.offset_x = cam.x - cx;
                cam.offset_y = cam.y - cy;
            }
        }
        // Stored after any recentring, so that the camera's own moves of the classic view do not
        // come back as a scroll in the next update.
        cam.last_cx = cx;
        cam.last_cy = cy;
    }
    (void)eased;
    // 9. The glide offset.
    double                 gx = 0, gy = 0;
    const std::string_view mode(cam.mode);
    const bool             glides = (mode == "rest" || mode == "ease" || small_step(dx, dy, z)) &&
                        frame_rate_setting() != 0 && smooth_camera_on();
    if (glides) {
        scroll_glide_offset(&gx, &gy);
        if (gx != 0 || gy != 0) {
            moving = true;
        }
    } else {
        // Old samples would otherwise pull the picture back after a jump or during an aim.
        cam.sample_count = 0;
    }
    // 10.
    double ox = 0, oy = 0;
    clamp_view_origin(z, cam.x - gx - (screen_w() - insets()) / 2, cam.y - gy - view_h() / 2, &ox, &oy);
    // 11. A design without side columns may raise the map above its bottom panels; less near the map's top.
    cam.lift                = 0;
    const double raise      = view_hud_map_raise != nullptr && insets() == 0 ? view_hud_map_raise() : 0;
    const double lift_most  = raise * kBufferLines / kHudUnitsHigh;
    const double lift_reach = view_h() / 2 * z;
    if (in_game() && lift_most > 0 && lift_reach > 0) {
        // The raise fades in over half a view height: with view_h() 400 at scale 1, an origin of
        // 100 gets 100 / 200, half the lift. It is added after the clamp, so it may carry the
        // origin past the clamp's lower end.
        cam.lift = oy > 0 ? lift_most * std::clamp(oy / lift_reach, 0.0, 1.0) : 0;
        oy += cam.lift * z;
    }
    // 12.
    camera_trace_row(cx, cy, dx, dy, cam.mode, cam.x - gx, cam.y - gy, cam.offset_x, cam.offset_y, z,
                     target_zoom(), cam.ease_k);
    // 13.
    cam.cache_running = cam.running;
    cam.cache_scale   = z;
    cam.cache_x       = ox;
    cam.cache_y       = oy;
    cam.cache_moving  = moving;
    // The window's presents place the zoomed map by the camera's last update.
    PresentViewRecord& shown = present_view_record();
    shown.camera_x           = ox;
    shown.camera_y           = oy;
    shown.camera_scale       = z;
    *origin_x                = ox;
    *origin_y                = oy;
    *scale                   = z;
    return moving;
}

bool camera_view(double* origin_x, double* origin_y, double* scale) {
    if (cam.running && in_game() && cam.cache_running) {
        *origin_x = cam.cache_x;
        *origin_y = cam.cache_y;
        *scale    = cam.cache_scale;
        return cam.cache_moving;
    }
    return update_camera(origin_x, origin_y, scale);
}

void camera_centre(double* x, double* y) {
    if (cam.running) {
        *x = cam.x;
        *y = cam.y;
        return;
    }
    classic_centre(x, y);
}

void centre_view_on(double x, double y) {
    if (!in_game()) {
        return;
    }
    cam.anchor = false;
    follow_off();
    // A replay keeps its classic view, so the whole distance goes into the offset below.
    if (!replay_playing) {
        set_screen_position(static_cast<int32_t>(std::floor(x - (screen_w() - insets()) / 2 + 0.5)),
                            static_cast<int32_t>(std::floor(y - view_h() / 2 + 0.5)));
    }
    double cx = 0, cy = 0;
    classic_centre(&cx, &cy);
    // Storing the new centre hides this move from the next update, which could otherwise take it
    // for a jump and clear the offset set here.
    cam.last_cx  = cx;
    cam.last_cy  = cy;
    cam.offset_x = x - cx;
    cam.offset_y = y - cy;
    mark_game_view_dirty();
}

void set_scroll_target_centre(int32_t x, int32_t y) {
    cam.scripted   = true;
    cam.scripted_x = x;
    cam.scripted_y = y;
}

void record_scroll_sample(int32_t old_x, int32_t old_y) {
    clock_stamp_scroll();
    const double t = now_ms();
    // After a pause of more than 60 ms a new run begins with two samples: the old position dated
    // one interval back and the new one dated now. The glide therefore starts at the old position.
    if (cam.sample_count == 0 || t - cam.samples[cam.sample_count - 1].time > 60) {
        cam.interval     = kStartingInterval;
        cam.samples[0]   = {t - kStartingInterval, static_cast<double>(old_x), static_cast<double>(old_y)};
        cam.sample_count = 1;
    } else {
        const double since = t - cam.samples[cam.sample_count - 1].time;
        // Gaps outside 4 to 40 ms leave the average alone; a gap of 20.6 moves 15.6 to 0.2 * 20.6
        // + 0.8 * 15.6 = 16.6.
        if (since >= 4 && since <= 40) {
            cam.interval = 0.2 * since + 0.8 * cam.interval;
        }
        if (cam.sample_count == kSamples) {
            std::copy(cam.samples + 1, cam.samples + kSamples, cam.samples);
            --cam.sample_count;
        }
    }
    cam.samples[cam.sample_count++] = {t, static_cast<double>(screen_position_x),
                                       static_cast<double>(screen_position_y)};
}

void scroll_glide_offset(double* x, double* y) {
    *x = *y = 0;
    if (cam.sample_count < 2) {
        return;
    }
    // The picture shows where the view was one interval ago. With x 0 at 100 ms, x 8 at 115.6 ms
    // and an interval of 15.6, a call at 123.4 ms looks at 107.8, halfway, so the offset is 8 - 4
    // = 4.
    const double  e      = now_ms() - cam.interval;
    const Sample& newest = cam.samples[cam.sample_count - 1];
    if (newest.time <= e) {
        cam.sample_count = 0;
        return;
    }
    int i = cam.sample_count - 1;
    while (i > 0 && cam.samples[i - 1].time > e) {
        --i;
    }
    const Sample& after  = cam.samples[i];
    const Sample& before = cam.samples[i > 0 ? i - 1 : 0];
    // With i at 0 both references name the same sample, and the fixed 1 avoids a division by zero.
    double        f      = after.time == before.time ? 1 : (e - before.time) / (after.time - before.time);
    f                    = std::clamp(f, 0.0, 1.0);
    const double ix      = before.x + (after.x - before.x) * f;
    const double iy      = before.y + (after.y - before.y) * f;
    *x                   = newest.x - ix;
    *y                   = newest.y - iy;
}

namespace {

[[maybe_unused]] const bool kCameraHears =
    (scroll_centred.listen(
         ScrollCentredPlace::camera,
         [](const ScrollCentred& centred, void*) { set_scroll_target_centre(centred.x, centred.y); }),
     minimap_moved_view.listen(MinimapMovedViewPlace::camera,
                               [](const MinimapMovedView& moved, void*) {
                                   if (moved.stage == MinimapMovedView::Stage::pressed) {
                                       minimap_input_pressed();
                                   } else {
                                       minimap_input_moved();
                                   }
                               }),
     true);

}  // namespace

void minimap_input_pressed() {
    cam.press_pending = true;
}

void minimap_input_moved() {
    // The first move after a press counts as the press and stays one until an update takes it,
    // even if more moves follow in between. A press without a move raises no event.
    if (cam.press_pending) {
        cam.minimap_event = 1;
    } else if (cam.minimap_event != 1) {
        cam.minimap_event = 2;
    }
    cam.press_pending = false;
}

// Follow and TV are not asked while the anchor stands; a jump or a minimap move clears it.
void camera_set_anchor(double screen_x, double screen_y, double map_x, double map_y) {
    cam.anchor    = true;
    cam.anchor_sx = screen_x;
    cam.anchor_sy = screen_y;
    cam.anchor_mx = map_x;
    cam.anchor_my = map_y;
}

void camera_end_anchor() {
    cam.anchor = false;
}

void set_camera_owns_scroll(bool owns) {
    cam.owns_scroll = owns;
}

const char* camera_mode() {
    return cam.mode;
}

double camera_ease_factor() {
    return cam.ease_k;
}

void reset_camera() {
    // This also withdraws the scroll permission, so set_camera_owns_scroll has to be called again.
    // The listeners stay registered.
    cam = Camera{};
}

namespace {

// The map's scroll step below this folder tells of each scroll it made: the camera samples it.
void sample_scroll(const ViewScrolled& scrolled, void*) {
    record_scroll_sample(scrolled.old_x, scrolled.old_y);
}
[[maybe_unused]] const bool kScrollListenerPlaced =
    (view_scrolled.listen(ViewScrolledPlace::camera, sample_scroll), true);

}  // namespace
