/*
 * Keeps the mouse between two sets of coordinates, the window's pixels and the game frame's, and
 * decides where the cursor may go, how fast it moves and which shape it has. Confinement is
 * recomputed from scratch whenever its rectangle, its setting or the released flag changes, and
 * the speed scaling runs only while that result says the mouse is confined. Incoming mouse
 * positions are mapped into the frame and remembered, so there is an answer when the cursor is off
 * the picture. Middle-button drags are measured once per game loop pass and added to the map's
 * scroll record.
 */
#include "port/window/port_mouse.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/game/game_events.h"
#include "engine/map/scroll.h"
#include "engine/video/vidblit.h"
#include "platform/window.h"
#include "port/base/port_layer_record.h"
#include "port/window/port_colour_cursor.h"
#include "port/window/port_gpu_presenter.h"
#include "port/window/port_present.h"
#include "port/window/port_video.h"

namespace {

// In frame pixels, and meaningful only while confine_set is true.
ConfineRect confine{};
bool        confine_set     = false;
bool        confine_setting = true;
// The outcome of the last update_mouse_confine, not a request; apply_mouse_sensitivity depends on
// it.
bool        confining       = false;
bool        released        = false;
// The message number of the button release still to be swallowed, 0 for none.
uint32_t    swallow_release = 0;
// The last known position in frame pixels, the fallback when the live cursor cannot be used.
int         stored_x        = 320;
int         stored_y        = 240;
// In window pixels, unlike confine; valid only while clipped is true.
ConfineRect clip{};
bool        clipped = false;

bool  sensitivity_on   = false;
float multiplier       = 1.0f;
// False means speed_prev_x and speed_prev_y are stale, so the next step only takes a new starting
// point.
bool  speed_previous   = false;
int   speed_prev_x     = 0;
int   speed_prev_y     = 0;
float speed_fraction_x = 0.0f;
float speed_fraction_y = 0.0f;

bool  drag_on         = true;
float drag_speed      = 0.3f;
bool  dragging        = false;
int   drag_prev_x     = 0;
int   drag_prev_y     = 0;
float drag_fraction_x = 0.0f;
float drag_fraction_y = 0.0f;

bool        arrow_shown   = false;
SDL_Cursor* game_cursor   = nullptr;
// How many times the cursor count was raised here, so that hiding can lower it by the same number.
int         cursor_raises = 0;

// The cursor in client pixels, as the host's events left it: false while it is off the game window.
bool read_pointer(int* x, int* y) {
    const plat::PointerRecord& p = plat::pointer_record();
    if (!p.over_window) {
        return false;
    }
    *x = p.x;
    *y = p.y;
    return true;
}

bool window_in_front() {
    return plat::pointer_record().window_in_front;
}

// The high bit of the key state is the one that says the button is down now.
bool middle_held() {
    return (plat::key_state(plat::kKeyMiddleButton) & 0x8000) != 0;
}

bool normal_mode() {
    return !video_hidden() && !video_background();
}

// A rectangle reaching past the frame's edges counts as covering it.
bool covers_frame(const ConfineRect& r) {
    int w = 0, h = 0;
    frame_size(&w, &h);
    return r.left <= 0 && r.top <= 0 && r.right >= w && r.bottom >= h;
}

// Takes window pixels, null for no clip. The record is written before the window is looked up, so
// mouse_clip_rect reports the clip even while there is no window.
void apply_clip(const ConfineRect* rect) {
    clipped = rect != nullptr;
    if (rect != nullptr) {
        clip = *rect;
    }
    SDL_Window* w = static_cast<SDL_Window*>(plat::main_window_handle());
    if (w == nullptr) {
        return;
    }
    if (rect == nullptr) {
        SDL_SetWindowMouseRect(w, nullptr);
        return;
    }
    // SDL's clip is in window points.
    const float    density = plat::window_pixel_density();
    // The size is converted from the difference of the edges: at density 2, left 100 and right 300
    // become x 50 and width 100.
    const SDL_Rect points  = {static_cast<int>(static_cast<float>(rect->left) / density),
                              static_cast<int>(static_cast<float>(rect->top) / density),
                              static_cast<int>(static_cast<float>(rect->right - rect->left) / density),
                              static_cast<int>(static_cast<float>(rect->bottom - rect->top) / density)};
    SDL_SetWindowMouseRect(w, &points);
}

// Halves go up on both sides of zero: 2.5 gives 3 and -2.5 gives -2.
int nearest(float v) {
    return static_cast<int>(std::floor(v + 0.5f));
}

// The frame's corners in window pixels.
void game_area(float* left, float* top, float* right, float* bottom) {
    int w = 0, h = 0;
    frame_size(&w, &h);
    screen_to_window(0, 0, left, top);
    screen_to_window(static_cast<float>(w), static_cast<float>(h), right, bottom);
}

// Right and bottom are exclusive, so a point on them already belongs to the bars.
bool inside_game_area(int x, int y) {
    float l = 0, t = 0, r = 0, b = 0;
    game_area(&l, &t, &r, &b);
    return static_cast<float>(x) >= l && static_cast<float>(y) >= t && static_cast<float>(x) < r &&
           static_cast<float>(y) < b;
}

}  // namespace

void set_confine_rect(const ConfineRect* rect) {
    confine_set = rect != nullptr;
    if (rect != nullptr) {
        confine = *rect;
    }
    update_mouse_confine();
}

void set_confine_mouse(bool on) {
    confine_setting = on;
    update_mouse_confine();
}

void set_mouse_released(bool value) {
    released = value;
    update_mouse_confine();
}

bool mouse_released() {
    return released;
}

bool mouse_confining() {
    return confining;
}

// Outside normal mode the confinement is left as it stood. Otherwise the flags are cleared first,
// so an early exit means unconfined, and the speed step must take a new starting point because the
// cursor may be moved by a new clip.
void update_mouse_confine() {
    if (!normal_mode()) {
        return;
    }
    confining      = false;
    speed_previous = false;
    if (!confine_set || video_front_running() || released || !window_in_front()) {
        apply_clip(nullptr);
        return;
    }
    // The setting governs only a rectangle that covers the whole frame; a smaller one confines the
    // mouse even with the setting off.
    if (!confine_setting && covers_frame(confine)) {
        apply_clip(nullptr);
        return;
    }
    confining = true;
    // With this layer flag active, a full-frame confinement widens to the whole client area, so
    // the cursor can also reach the bars around the picture.
    if (layer_flag_active(1) && covers_frame(confine)) {
        int w = 0, h = 0;
        client_size(&w, &h);
        const ConfineRect whole = {0, 0, w, h};
        apply_clip(&whole);
        return;
    }
    float l = 0, t = 0, r = 0, b = 0;
    screen_to_window(static_cast<float>(confine.left), static_cast<float>(confine.top), &l, &t);
    screen_to_window(static_cast<float>(confine.right), static_cast<float>(confine.bottom), &r, &b);
    const ConfineRect window_rect = {nearest(l), nearest(t), nearest(r), nearest(b)};
    apply_clip(&window_rect);
}

// Leaves *rect untouched when it returns false.
bool mouse_clip_rect(ConfineRect* rect) {
    if (clipped) {
        *rect = clip;
    }
    return clipped;
}

// Clears the running state only; the player's settings for confinement, sensitivity and drag
// scrolling stay.
void reset_mouse_state() {
    confine_set     = false;
    confining       = false;
    released        = false;
    swallow_release = 0;
    stored_x        = 320;
    stored_y        = 240;
    clipped         = false;
    speed_previous  = false;
    dragging        = false;
    arrow_shown     = false;
}

float set_mouse_sensitivity(bool on, float speed) {
    sensitivity_on = on;
    // The exponent runs from -0.5 to 0.5, so speed 0 halves the movement, 0.5 leaves it alone and
    // 1 doubles it.
    multiplier     = std::pow(4.0f, std::clamp(speed, 0.0f, 1.0f) - 0.5f);
    speed_previous = false;
    return multiplier;
}

// Replaces the system's movement since the last call with a scaled one by moving the cursor
// itself. It returns true with the new window position in *x and *y, or false with both untouched
// when scaling is off or this call only set the starting point.
bool apply_mouse_sensitivity(int* x, int* y) {
    int cx = 0, cy = 0;
    if (!sensitivity_on || !confining || video_front_running() || released || !window_in_front() ||
        !read_pointer(&cx, &cy)) {
        speed_previous = false;
        return false;
    }
    if (!speed_previous) {
        speed_previous   = true;
        speed_prev_x     = cx;
        speed_prev_y     = cy;
        speed_fraction_x = speed_fraction_y = 0.0f;
        return false;
    }
    const float dx     = static_cast<float>(cx - speed_prev_x) * multiplier + speed_fraction_x;
    const float dy     = static_cast<float>(cy - speed_prev_y) * multiplier + speed_fraction_y;
    // Floor keeps the remainder in [0, 1) in both directions. At multiplier 1.5 a move of 3 gives
    // 4.5: 4 pixels now and 0.5 carried, so a following move of 1 gives 2.0 and nothing is lost.
    const float step_x = std::floor(dx), step_y = std::floor(dy);
    speed_fraction_x   = dx - step_x;
    speed_fraction_y   = dy - step_y;
    const int target_x = speed_prev_x + static_cast<int>(step_x);
    const int target_y = speed_prev_y + static_cast<int>(step_y);
    if (target_x != cx || target_y != cy) {
        plat::place_pointer(target_x, target_y);
        int ax = target_x, ay = target_y;
        // The cursor is read back because the clip may have stopped it short. A failed read leaves
        // the target values in place, since read_pointer writes nothing then.
        read_pointer(&ax, &ay);
        // An axis the clip held back starts afresh rather than pushing against the edge.
        if (ax != target_x) {
            speed_fraction_x = 0.0f;
        }
        if (ay != target_y) {
            speed_fraction_y = 0.0f;
        }
        cx = ax;
        cy = ay;
    }
    // The next movement is measured from where the cursor ended up, so the correction made here is
    // not scaled again.
    speed_prev_x = cx;
    speed_prev_y = cy;
    *x           = cx;
    *y           = cy;
    return true;
}

void set_drag_scroll(bool on, float speed) {
    drag_on = on;
    // A speed out of range keeps the former one, unlike set_mouse_sensitivity, which clamps.
    if (speed >= 0.0f && speed <= 1.0f) {
        drag_speed = speed;
    }
}

// True for as long as a drag lasts, including its first pass, which only notes the start and
// reports no movement.
bool drag_scroll_step(int32_t* dx, int32_t* dy) {
    *dx    = 0;
    *dy    = 0;
    int cx = 0, cy = 0;
    if (!drag_on || !normal_mode() || video_front_running() || !window_in_front() || !middle_held() ||
        !read_pointer(&cx, &cy)) {
        dragging = false;
        return false;
    }
    if (!dragging) {
        dragging        = true;
        drag_prev_x     = cx;
        drag_prev_y     = cy;
        drag_fraction_x = drag_fraction_y = 0.0f;
        return true;
    }
    float scale_x = 1.0f, scale_y = 1.0f;
    if (SDL_Renderer* r = presenter_renderer()) {
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        // Subtracting two converted points cancels the letterbox offset and leaves frame pixels
        // per window point; dividing by the density turns that into frame pixels per window pixel.
        SDL_RenderWindowToLogical(r, 0, 0, &x0, &y0);
        SDL_RenderWindowToLogical(r, 100, 100, &x1, &y1);
        const float density = plat::window_pixel_density();
        scale_x             = (x1 - x0) / 100.0f / density;
        scale_y             = (y1 - y0) / 100.0f / density;
    } else if (gpu_presenter_running()) {
        int fw = 0, fh = 0, cw = 0, ch = 0;
        frame_size(&fw, &fh);
        client_size(&cw, &ch);
        const GpuRect rect = letterbox_rect(float(cw), float(ch), float(fw), float(fh));
        if (rect.w > 0 && rect.h > 0) {
            scale_x = static_cast<float>(fw) / rect.w;
            scale_y = static_cast<float>(fh) / rect.h;
        }
    }
    const float speed = drag_speed * 1.4f + 0.1f;
    // Previous minus current, so the scroll runs against the hand. At speed setting 0.3 the factor
    // is 0.52: a move of 10 pixels left at scale 1 gives 5.2, which scrolls 5 and carries 0.2.
    // Truncation lets the carried part keep its sign.
    const float mx    = static_cast<float>(drag_prev_x - cx) * scale_x * speed + drag_fraction_x;
    const float my    = static_cast<float>(drag_prev_y - cy) * scale_y * speed + drag_fraction_y;
    *dx               = static_cast<int32_t>(std::trunc(mx));
    *dy               = static_cast<int32_t>(std::trunc(my));
    drag_fraction_x   = mx - static_cast<float>(*dx);
    drag_fraction_y   = my - static_cast<float>(*dy);
    drag_prev_x       = cx;
    drag_prev_y       = cy;
    return true;
}

// With remote input the point is taken as a frame position already and is only floored and
// clamped. The clamp needs a frame of at least one pixel each way.
void window_to_screen(float x, float y, int* out_x, int* out_y) {
    int w = 0, h = 0;
    frame_size(&w, &h);
    float sx = x, sy = y;
    if (!remote_input_on()) {
        if (SDL_Renderer* r = presenter_renderer()) {
            float density = plat::window_pixel_density();
            if (density <= 0.0f) {
                density = 1.0f;
            }
            SDL_RenderWindowToLogical(r, static_cast<int>(x / density), static_cast<int>(y / density), &sx,
                                      &sy);
        } else if (gpu_presenter_running()) {
            int cw = 0, ch = 0;
            client_size(&cw, &ch);
            if (cw > 0 && ch > 0) {
                const GpuRect rect = letterbox_rect(float(cw), float(ch), float(w), float(h));
                if (rect.w > 0 && rect.h > 0) {
                    // For a picture starting at x 100 and 1600 wide, showing a frame 800 wide,
                    // window x 900 becomes (900 - 100) * 800 / 1600 = 400.
                    sx = (x - rect.x) * static_cast<float>(w) / rect.w;
                    sy = (y - rect.y) * static_cast<float>(h) / rect.h;
                }
            }
        }
    }
    *out_x = std::clamp(static_cast<int>(std::floor(sx)), 0, w - 1);
    *out_y = std::clamp(static_cast<int>(std::floor(sy)), 0, h - 1);
}

// Holds the remembered position at least 4 pixels inside the frame's edges, which needs a frame of
// at least 9 pixels each way.
void clamped_mouse_position(int* x, int* y) {
    int w = 0, h = 0;
    frame_size(&w, &h);
    *x = std::clamp(stored_x, 4, w - 5);
    *y = std::clamp(stored_y, 4, h - 5);
}

// Uses the live cursor when it is over the picture, the remembered position as it is when there is
// no usable cursor, and the clamped one when the cursor is over the bars. The remembered position
// is not updated here.
void get_game_mouse_position(int* x, int* y) {
    int cx = 0, cy = 0;
    if (!normal_mode() || plat::main_window_handle() == nullptr || !read_pointer(&cx, &cy)) {
        *x = stored_x;
        *y = stored_y;
        return;
    }
    if (!inside_game_area(cx, cy)) {
        clamped_mouse_position(x, y);
        return;
    }
    window_to_screen(static_cast<float>(cx), static_cast<float>(cy), x, y);
}

void set_game_mouse_position(int x, int y) {
    stored_x = x;
    stored_y = y;
    if (!normal_mode() || plat::main_window_handle() == nullptr) {
        return;
    }
    float wx = 0, wy = 0;
    // Aiming at the pixel's centre makes the trip back land on the same pixel. At scale 1.5
    // without an offset, x 1 goes to 2.25, floored to 2, which maps back to 1.33 and so 1; aiming
    // at the corner would give 1 and map back to 0.
    screen_to_window(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, &wx, &wy);
    plat::place_pointer(static_cast<int>(std::floor(wx)), static_cast<int>(std::floor(wy)));
    // Otherwise this jump would be taken for movement of the hand and scaled.
    speed_previous = false;
}

int64_t mouse_to_game(int64_t lparam) {
    // The halves are read as signed 16-bit values, since a position left of or above the window is
    // negative: 0xFFFF is -1.
    const int x  = static_cast<int16_t>(lparam & 0xFFFF);
    const int y  = static_cast<int16_t>((lparam >> 16) & 0xFFFF);
    int       gx = 0, gy = 0;
    // Without a presenter nothing is letterboxed: the window's point is the screen's, clamped into it.
    if (remote_input_on() || !presenter_exists() || inside_game_area(x, y)) {
        window_to_screen(static_cast<float>(x), static_cast<float>(y), &gx, &gy);
        stored_x = gx;
        stored_y = gy;
    } else {
        // Over the bars the remembered position is kept, so the game goes on seeing the last point
        // on the picture.
        clamped_mouse_position(&gx, &gy);
    }
    return plat::pack_position(gx, gy);
}

// The layers are offered the point first, whether or not the mouse is released; the bars count as
// outside only while it is.
bool outside_game_area(int x, int y) {
    if (offer_game_pointer_to_layers(static_cast<float>(x), static_cast<float>(y))) {
        return true;
    }
    if (!released) {
        return false;
    }
    return !inside_game_area(x, y);
}

// The synthetic mark is removed from the caller's value in any case, so later code sees plain
// button flags. Such a message gets through even outside normal mode when test or remote input is
// on.
bool ignore_mouse_message(uint64_t* wparam) {
    if ((*wparam & plat::kMouseFlagSynthetic) != 0) {
        *wparam &= ~plat::kMouseFlagSynthetic;
        if (video_test_mouse() || remote_input_on()) {
            return false;
        }
    }
    return !normal_mode();
}

// Takes the mouse back on a click in the picture, returning true for that press and again for its
// release, so that the pair can be withheld together.
bool recapture_click(uint32_t message, int64_t lparam) {
    if (swallow_release != 0 && message == swallow_release) {
        swallow_release = 0;
        return true;
    }
    if (!released || (message != plat::kMsgLeftDown && message != plat::kMsgRightDown &&
                      message != plat::kMsgMiddleDown)) {
        return false;
    }
    const int x = static_cast<int16_t>(lparam & 0xFFFF);
    const int y = static_cast<int16_t>((lparam >> 16) & 0xFFFF);
    if (!inside_game_area(x, y)) {
        return false;
    }
    // Must be cleared before the confinement is recomputed, which would otherwise lift the clip
    // again.
    released        = false;
    // A button's release is numbered one above its press.
    swallow_release = message + 1;
    update_mouse_confine();
    return true;
}

void update_system_arrow(int64_t lparam) {
    const int  x    = static_cast<int16_t>(lparam & 0xFFFF);
    const int  y    = static_cast<int16_t>((lparam >> 16) & 0xFFFF);
    const bool show = !video_front_running() && outside_game_area(x, y);
    // The cursor is touched only when the answer changes, so repeated mouse moves leave a cursor
    // set elsewhere alone.
    if (show == arrow_shown) {
        return;
    }
    arrow_shown = show;
    set_game_cursor(show ? SDL_GetDefaultCursor() : nullptr);
}

void refresh_system_arrow() {
    int cx = 0, cy = 0;
    if (read_pointer(&cx, &cy)) {
        update_system_arrow(plat::pack_position(cx, cy));
    }
}

bool system_arrow_shown() {
    return arrow_shown;
}

bool layer_takes_mouse(int x, int y) {
    float wx = 0, wy = 0;
    screen_to_window(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, &wx, &wy);
    return offer_pointer_to_layers(wx, wy);
}

// Null hides the system cursor. Cursors are compared by pointer and not freed here, so whoever
// made one keeps it.
void set_game_cursor(SDL_Cursor* chosen) {
    if (chosen == game_cursor) {
        return;
    }
    if (chosen != nullptr) {
        SDL_SetCursor(chosen);
        // Only the change from no cursor to some cursor raises the count; swapping one for another
        // must not raise it again.
        if (game_cursor == nullptr) {
            SDL_ShowCursor(SDL_ENABLE);
            // The classic count must reach 0 for a cursor to show; at most 32 raises, as the classic did.
            while (cursor_raises < 32) {
                ++cursor_raises;
                if (plat::show_cursor_count(true) >= 0) {
                    break;
                }
            }
        }
    } else {
        // Undoes exactly the raises made when showing, returning the count to its earlier value.
        for (; cursor_raises > 0; --cursor_raises) {
            plat::show_cursor_count(false);
        }
        SDL_ShowCursor(SDL_DISABLE);
        SDL_SetCursor(SDL_GetDefaultCursor());
    }
    game_cursor = chosen;
    // A cursor of our own (not SDL's arrow) stands for the game's: the engine stops drawing its own, and
    // its layer is drawn again (away or back) at the change.
    const bool colour = chosen != nullptr && chosen != SDL_GetDefaultCursor();
    // Acting only on a change avoids redrawing the cursor layer when one custom cursor replaces
    // another.
    if (colour != hardware_cursor_in_use()) {
        set_hardware_cursor_in_use(colour);
        invalidate_cursor_layer();
    }
}

namespace {

// Each pass of the game loop, once its messages are pumped and before its scroll step, the drag's movement
// since the last pass joins what the map's scroll has not yet taken; a drag that ends leaves nothing behind.
void note_drag_scroll(const GameLoopPassPumped&, void*) {
    int32_t dx = 0, dy = 0;
    if (!drag_scroll_step(&dx, &dy)) {
        scroll_record.dragging = false;
        scroll_record.drag_x   = 0;
        scroll_record.drag_y   = 0;
        return;
    }
    scroll_record.dragging = true;
    // Added rather than assigned, so movement from a pass whose scroll was not yet taken is kept.
    scroll_record.drag_x += dx;
    scroll_record.drag_y += dy;
}

// The comma expression registers the listener during static initialisation and then yields true;
// the constant exists only for that effect.
[[maybe_unused]] const bool kDragScrollHeard =
    (game_loop_pass_pumped.listen(GameLoopPassPumpedPlace::window, note_drag_scroll), true);

}  // namespace
