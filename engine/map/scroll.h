// Scrolling of the game view and the star field behind space terrain.
//
// The star field is five layers that move slower than the terrain (parallax): each follows every move of
// the view origin at speed / 256 of it, its offsets kept in 8.8 fixed point within a period a little larger
// than the classic screen, so that stars leaving one edge come back at the other.
#pragma once

#include <cstdint>

inline constexpr int     kStarLayers                  = 5;
inline constexpr int32_t kStarPeriodX                 = 648 * 256;
inline constexpr int32_t kStarPeriodY                 = 488 * 256;
inline constexpr int32_t kStarLayerSpeed[kStarLayers] = {36, 31, 26, 21, 16};  // layer 1 fastest

struct StarLayerOffset {
    int32_t x;  // 8.8 fixed point
    int32_t y;
};
extern StarLayerOffset star_layer_offsets[kStarLayers];

// move_star_field: the origin moved by (dx, dy): each layer's offsets move back by d x speed. The scroll
// steps bring an offset into its period by adding or taking one period; set_screen_position (a jump) takes
// the remainder of the division instead.
void move_star_field(int32_t dx, int32_t dy, bool wrap_by_remainder);

// The scroll animation that a trigger starts: a target origin (multiples of 8) and a callback when reached.
using ScrollDoneFn = void (*)();
void start_scroll_animation(int32_t x, int32_t y, ScrollDoneFn callback);
void cancel_scroll_animation();
void reset_scroll_animation();
bool scroll_animation_active();
bool get_scroll_animation_target(int32_t* x, int32_t* y);
