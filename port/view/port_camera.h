// The camera: a continuous view position in map pixels that follows the classic view and glides between its
// 8-pixel steps, eases to far places instead of cutting, zooms around an anchor point, and takes aims from
// Follow and TV mode.
//
// The classic engine moves its view only in whole steps, when the logic or the player moves it. Each redraw
// of the game view runs update_camera, which yields the view's top-left map pixel, the scale and whether the
// camera still moves; the glide offset from the last scroll samples makes the picture trail the classic view
// by about one scroll interval, so an 8-pixel step reaches the screen as a smooth movement. The camera never
// changes game state: it only reads the screen position, and sets it only where the classic view must follow
// the camera (an aim, an anchor, a replay's free camera).
#pragma once

#include <cstdint>

// update_camera: one camera update; the view's origin (map pixels), scale, and whether it still moves.
bool update_camera(double* origin_x, double* origin_y, double* scale);
// camera_view: the last update's values while the camera runs in a game, else a fresh update.
bool camera_view(double* origin_x, double* origin_y, double* scale);
void camera_centre(double* x, double* y);
// centre_view_on: the camera eases to the map point (the classic view is moved there unless a replay plays).
void centre_view_on(double x, double y);
// set_scroll_target_centre: a scripted scroll's target, which a zoomed view aims at (a trigger's centring,
// heard at start).
void set_scroll_target_centre(int32_t x, int32_t y);
// record_scroll_sample: the classic scroll step changed the screen position from (old x, old y).
void record_scroll_sample(int32_t old_x, int32_t old_y);
void scroll_glide_offset(double* x, double* y);
// The minimap's press and its move of the view.
void minimap_input_pressed();
void minimap_input_moved();
// The zoom anchor: a screen point (+ 0.5) and the map point under it; the zoom handlers end it.
void camera_set_anchor(double screen_x, double screen_y, double map_x, double map_y);
void camera_end_anchor();
// set_camera_owns_scroll: the redraw that runs the camera lets it set the classic screen position.
void set_camera_owns_scroll(bool owns);
// clamp_view_origin: the view's origin at scale a for a camera whose unclamped origin is (b, c).
void clamp_view_origin(double a, double b, double c, double* x, double* y);
// The mode of the last update ("new", "rest", "ease", "scroll", "jump", "aim", "anchor", "minimap-press",
// "minimap-drag"), and the ease factor it used (0 when it did not ease).
const char* camera_mode();
double      camera_ease_factor();
// reset_camera: stopped, no samples, no anchor (tests; a new run).
void reset_camera();
