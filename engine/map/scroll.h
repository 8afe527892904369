// Scrolling of the game view and the star field behind space terrain.
//
// The scroll step runs once per pass of the game loop: keys, the mouse at the screen's edges, a middle-button
// drag or a trigger's scroll animation move the view origin, faster the longer the input is held (a table of
// pixels per pass for each speed setting and acceleration step). The star field is five layers that move
// slower than the terrain (parallax): each follows every move of the view origin at speed / 256 of it, its
// offsets kept in 8.8 fixed point within a period a little larger than the classic screen, so that stars
// leaving one edge come back at the other. Stars are drawn only into the terrain's black (index 0) pixels.
#pragma once

#include <cstdint>

inline constexpr int     kStarLayers                  = 5;
inline constexpr int32_t kStarPeriodX                 = 648 * 256;
inline constexpr int32_t kStarPeriodY                 = 488 * 256;
inline constexpr int32_t kStarLayerSpeed[kStarLayers] = {36, 31, 26, 21, 16};  // layer 1 fastest

// Pixels per pass by speed setting (row) and acceleration step (column). A scroll animation uses row 6.
inline constexpr int    kScrollSpeeds                                        = 7;
inline constexpr int    kMaxScrollStep                                       = 6;
inline constexpr int8_t kScrollSpeedTable[kScrollSpeeds][kMaxScrollStep + 1] = {
    {0, 0, 8, 8, 16, 16, 16},   {0, 0, 8, 8, 16, 16, 24},   {0, 8, 8, 16, 16, 24, 24},
    {0, 8, 8, 16, 24, 24, 32},  {0, 8, 16, 16, 24, 32, 40}, {0, 8, 16, 24, 32, 40, 48},
    {0, 8, 24, 32, 40, 56, 64},
};

// The scroll's record, as the folders above set it: the view's zoom in 2^-32 steps of one (kScrollZoomOne is
// zoom 1), which the modern view sets as it changes and the distance of a key, edge or drag scroll is
// multiplied by, so that a zoomed view scrolls as far on the screen as an unzoomed one; and the middle-button
// drag of the window's mouse, which the window writes each pass of the game loop as it has pumped the
// messages: whether a drag goes on, and the view movement it asks for (game pixels, the map following the
// hand) gathered since the scroll step last took it, which the step takes whole. Zoom 1 and no drag until
// they are set: a test of the map alone.
inline constexpr int64_t kScrollZoomOne = int64_t{1} << 32;
struct ScrollRecord {
    int64_t zoom     = kScrollZoomOne;
    bool    dragging = false;
    int32_t drag_x   = 0;
    int32_t drag_y   = 0;
};
extern ScrollRecord scroll_record;
// scale_by_zoom: a scroll distance times the record's zoom, to the nearest pixel (a half rounds up), the
// distance itself at zoom 1.
int32_t scale_by_zoom(int32_t pixels);

struct StarLayerOffset {
    int32_t x;  // 8.8 fixed point
    int32_t y;
};
extern StarLayerOffset star_layer_offsets[kStarLayers];

// move_star_field: the origin moved by (dx, dy): each layer's offsets move back by d x speed. The scroll
// steps bring an offset into its period by adding or taking one period; set_screen_position (a jump) takes
// the remainder of the division instead.
void move_star_field(int32_t dx, int32_t dy, bool wrap_by_remainder);

// load_star_field: "parallax\star.spk" whole, each star's picture offset turned into a reference; false when
// the file is missing or empty (the tileset loader then fails naming it). A star whose picture lies outside
// the file keeps its place in the order but is never drawn.
bool load_star_field();
// load_star_field_bytes: the same over a file's bytes already read (a kovel block; the star field owns it).
void load_star_field_bytes(void* block);
void free_star_field();
// star_field_star_count: the stars of layer 1..5 as the file gives them (0 without a star file).
int star_field_star_count(int layer);
// draw_star_field: every star of layers 5 down to 1 over the game view of the current surface, each pixel
// only where the terrain's pixel is 0; with dirty_only, only stars with a corner on a dirty cell.
void draw_star_field(bool dirty_only);

// The scroll animation that a trigger starts: a target origin (multiples of 8) and a callback when reached.
using ScrollDoneFn = void (*)();
void start_scroll_animation(int32_t x, int32_t y, ScrollDoneFn callback);
void cancel_scroll_animation();
void reset_scroll_animation();
bool scroll_animation_active();
bool get_scroll_animation_target(int32_t* x, int32_t* y);

// scroll_step: once per pass of the game loop: the animation, the drag, the keys or the screen's edges move
// the view (nothing without the window's focus, unless an animation runs in a game that keeps running
// unfocused, and nothing while a single-player game is paused).
void scroll_step();
// The acceleration step (0..6) that the next pass continues from; 0 when nothing scrolls.
int scroll_acceleration_step();
// reset_scroll_state: no acceleration, no remembered key scroll, no drag movement left over (at a game's
// start).
void reset_scroll_state();
// edge_scroll_direction: -1 with the mouse within 1 pixel of the left (top) edge and the view not at 0, +1
// within 2 pixels of the right (bottom) edge and the view not at its limit, else 0. After a key scroll both
// stay 0 until the mouse moves. True when either is not 0.
bool edge_scroll_direction(int* x, int* y);
